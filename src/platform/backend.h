// The seam between the services and the machine. A backend presents the shared surface,
// feeds typed keys into the keyboard buffer and owns time. Three exist: the SDL2 window, the
// headless runner with its virtual clock and scripted keys, and the web page's canvas.
#pragma once

class Backend {
  public:
    virtual ~Backend() = default;
    // Opens the screen; false when no screen can be had.
    virtual bool Open() = 0;
    // The keyboard buffer was found empty. waiting is false for a single look (a play frame's)
    // and true while the game waits for a key; then the backend may sleep briefly.
    virtual void KeyboardEmpty(bool waiting) = 0;
    // Blocks for ms milliseconds of this backend's time.
    virtual void Delay(int ms) = 0;
    // A play frame has ended: it is shown and paced on this backend's time.
    virtual void PaceFrame() = 0;
    // Before the PaceFrame to come: the frames after this one that change nothing on the
    // screen unless a key comes (ForeseeQuietFrames in clock.h). Ignored unless overridden.
    virtual void QuietFrames(int frames) { (void)frames; }
    // Before the Delay to come: the delays after it, as long as it, with nothing drawn between
    // them (ForeseeQuietDelays in clock.h). Ignored unless overridden.
    virtual void QuietDelays(int delays) { (void)delays; }
    // Ends the program with code. Never returns.
    [[noreturn]] virtual void End(int code) = 0;
    // Standard output, flushed at once.
    void Write(const char* text, unsigned long size);
};

// The backend in use; the services call it.
Backend& CurrentBackend();
void SetBackend(Backend* backend);
