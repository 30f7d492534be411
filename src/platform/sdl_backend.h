// The window backend: SDL2 shows the shared surface scaled by a whole number, types the keys
// into the keyboard buffer and paces play to 101 frames a second on the real clock.
#pragma once
#include <memory>

#include "platform/backend.h"

class SdlBackend : public Backend {
  public:
    SdlBackend();
    ~SdlBackend() override;

    // Opens the window "Lairs" at the largest whole multiple of 640 x 480 the desktop holds;
    // false when SDL gives no window or no renderer.
    bool Open() override;
    // Handles the events already waiting; when waiting, first sleeps up to 10 ms for one and
    // shows the screen if it changed.
    void KeyboardEmpty(bool waiting) override;
    // Waits ms on the real clock, handling events and showing the screen meanwhile. Delays in a
    // row count from where the one before ended, so they add up to real time.
    void Delay(int ms) override;
    // Shows the frame and waits for its deadline, anchor + n / 101 s. Play that resumes after
    // a delay or a key wait, or that has fallen a quarter second behind, starts a new anchor.
    void FrameDone() override;
    // Closes the window and ends the process with code.
    [[noreturn]] void End(int code) override;

  private:
    struct Window;
    std::unique_ptr<Window> window;
};
