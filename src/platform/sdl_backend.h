// The window backend: SDL2 shows the shared surface scaled by a whole number, types the keys
// into the keyboard buffer and paces play to 101 frames a second on the real clock.
#pragma once
#include <functional>
#include <memory>

#include "platform/backend.h"

class SdlBackend : public Backend {
  public:
    SdlBackend();
    ~SdlBackend() override;

    // Opens the window "Lairs" at the largest whole multiple of 640 x 480 the desktop holds;
    // false when SDL gives no window or no renderer.
    bool Open() override;
    // Shows the screen if it changed (a play frame's look: the frame as it is when it reads the
    // keyboard) and handles the events already waiting (not again within a millisecond of
    // the last time); when waiting, first sleeps up to 10 ms for one.
    void KeyboardEmpty(bool waiting) override;
    // Waits ms on the real clock, handling events and showing the screen meanwhile. Delays in a
    // row count from where the one before ended, so they add up to real time.
    void Delay(int ms) override;
    // Shows the frame (a box where only a few pixels changed waits for the next look) and waits for
    // its deadline, anchor + n / 101 s. Play that resumes after
    // a delay or a key wait, or that has fallen a quarter second behind, starts a new anchor.
    void FrameDone() override;
    // Closes the window and ends the process with code.
    [[noreturn]] void End(int code) override;

    // The window's clock runs speed times as fast as the real one: frames and delays take
    // 1/speed of their time. 1 unless set.
    void SetClockSpeed(double speed);
    // Watching a tape: the keyboard types nothing into the game. Space pauses (the clock stops,
    // and the game with it), + or = doubles the speed and - halves it, Escape ends the program
    // as closing the window does.
    void SetWatching(bool watching);
    // Shows the screen and takes events until the window is closed (or, watching, Escape);
    // then returns.
    void Hold();
    // Called when the window is closed (or Escape while watching), before the program ends
    // with exit code 0.
    std::function<void()> OnClose;

  private:
    struct Window;
    std::unique_ptr<Window> window;
    double clockSpeed = 1;
    bool watching = false;
};
