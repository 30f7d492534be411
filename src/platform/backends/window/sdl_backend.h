// The window backend: SDL2 shows the shared surface as large as the window allows (a whole
// multiple where one fills it well, else sharp at any size), types the keys into the keyboard
// buffer and paces play to 101 frames a second on the real clock.
#pragma once
#include <functional>
#include <memory>

#include "platform/backend.h"
#include "platform/keys/key_screens.h"

class SdlBackend : public Backend {
  public:
    SdlBackend();
    ~SdlBackend() override;

    // Opens the window "Lairs" at the largest whole multiple of 640 x 480 the desktop holds;
    // false when SDL gives no window or no renderer.
    bool Open() override;
    // A play frame's look: shows the screen if it changed (the frame as it is when it reads
    // the keyboard). Waiting: sleeps until an event comes, then handles every event waiting.
    void KeyboardEmpty(bool waiting) override;
    // Waits ms on the window's clock, handling the events as they come.
    // Delays in a row count from where the one before ended (platform/time/pacer.h); after delays
    // said quiet it may sleep through them until an event comes.
    void Delay(int ms) override;
    // Before Delay: the delays after it with nothing drawn between them.
    void QuietDelays(int delays) override;
    // Before PaceFrame: the frames ahead that change nothing unless a key comes.
    void QuietFrames(int frames) override;
    // Shows the frame (a box where only a few pixels changed waits for the next look) and waits
    // for its end, anchor + n / 101 s (platform/time/pacer.h), handling the events as they
    // come: a key ends the wait at once when the pacer lets it (once a frame period at most).
    // After frames said quiet it may sleep through them until the first that changes the
    // screen or an event; the frames it passed then end at once.
    void PaceFrame() override;
    // Closes the window and ends the process with code.
    [[noreturn]] void End(int code) override;

    // The window's clock runs speed times as fast as the real one: frames and delays take
    // 1/speed of their time. 1 unless set.
    void SetClockSpeed(double speed);
    // Watching a tape: the keyboard types nothing into the game. Space pauses (the clock stops,
    // and the game with it), + or = doubles the speed and - halves it, Escape ends the program
    // as closing the window does.
    void SetWatching(bool watching);
    // The picture at whole multiples of 640 x 480 only, however little of the window (or the
    // full screen) they fill. Otherwise, where no whole multiple fills it well, the largest
    // picture that fits, drawn sharp (platform/screen/scaling.h).
    void SetWholePixelsOnly(bool on);
    // The arrows that walk (lairs --arrows): in a level, its intro and play, the arrow keys and
    // the keypad without NumLock type 8, 2, 4 and 6 (WalkingArrows in sdl_keys.h); at the title
    // and the end screen they type what they always do. Off unless set.
    void SetArrowsWalk(bool on);
    // Which screen a key comes to, asked as the window takes it (key_screens.h). Unset: the
    // title, always.
    std::function<KeyScreen()> ScreenOfKeys;
    // The screen a key would come to now (the title before the window has opened).
    KeyScreen ScreenNow() const;
    // Shows the screen and takes events until the window is closed (or, watching, Escape);
    // then returns.
    void Hold();
    // Every signal that would end the program (CatchEndingSignals in program.h: the terminal
    // closed, a kill) closes the window as the window's own close does, OnClose and all; a
    // second one while it closes ends the program as the signal says.
    void CloseOnSignals();
    // Called when the window is closed (or Escape while watching), before the program ends
    // with exit code 0.
    std::function<void()> OnClose;

  private:
    struct Window;
    std::unique_ptr<Window> window;
    double clockSpeed = 1;
    bool watching = false;
    bool wholePixelsOnly = false;
    bool arrowsWalk = false;
};
