// The page backend: shows the shared surface on the page's canvas, takes the keys the page
// hands it and paces play to 101 frames a second on the page's clock. Every blocking wait
// gives the browser back its thread (so the page paints and delivers keys), at least once.
#pragma once
#include <functional>
#include <memory>

#include "platform/backend.h"
#include "platform/keys/key_screens.h"

class WebBackend : public Backend {
  public:
    WebBackend();
    ~WebBackend() override;

    // The canvas is the page's; false only when it has no 2D drawing context.
    bool Open() override;
    // While waiting: shows the screen if it changed and sleeps until a key comes.
    void KeyboardEmpty(bool waiting) override;
    // Waits ms on the page's clock, showing the screen meanwhile. Delays in a row count from
    // where the one before ended (platform/time/pacer.h).
    void Delay(int ms) override;
    // While a delay runs (the page asks while the game sleeps): the milliseconds until its end
    // on the page's clock, less than 0 once that has passed (as it has while the page sleeps
    // through the quiet delays after it); 0 when none runs.
    double DelayEndsIn() const;
    // Before PaceFrame: the frames ahead that change nothing unless a key comes.
    void QuietFrames(int frames) override;
    // Before Delay: the delays after it with nothing drawn between them; it may sleep through
    // them as through quiet frames.
    void QuietDelays(int delays) override;
    // Shows the frame and waits for its deadline, anchor + n / 101 s (platform/time/pacer.h). After
    // frames said quiet it may sleep through them until the first that changes the screen or
    // a key; the frames it passed then end at once, and the keys that came meanwhile enter
    // at the first frame end it did not pass.
    void PaceFrame() override;
    // Shows the last picture and then sleeps for good, giving the page its thread: the page's
    // keys and timers go on, the program does nothing more until the page leaves it.
    [[noreturn]] void WaitForever();
    // Shows the last picture, tells the page how the program ended, and stops it.
    [[noreturn]] void End(int code) override;

    // Which screen a key comes to, asked as the page hands it in (key_screens.h): the page's
    // "Arrow keys walk" (the lairs_arrows_walk call) turns the arrows into 8, 2, 4 and 6 in a
    // level only. Unset: the title, always.
    std::function<KeyScreen()> ScreenOfKeys;

    struct Page;

  private:
    std::unique_ptr<Page> page;
};
