// The window backend's state and its work, in four files: sdl_backend.cpp, the backend's calls
// (opening the window, a keyboard look, a delay, a frame's end, the end); sdl_present.cpp,
// showing the surface; sdl_events.cpp, the events and the keys; sdl_wait.cpp, waiting (the
// timers of frames and delays, the sleep through quiet frames, the waits for an event).
#pragma once
#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/backends/window/sdl_backend.h"
#include "platform/keys/key_screens.h"
#include "platform/keys/pad_keys.h"
#include "platform/screen/present.h"
#include "platform/screen/scaling.h"
#include "platform/time/pacer.h"

struct SdlBackend::Window {
    // The real clock in nanoseconds, and a sleep until it reads at.
    static constexpr int64_t NsPerMs = 1'000'000;
    static int64_t RealNs();
    static void SleepUntilReal(int64_t at);
    // Ends the process with code: X11's guard told, SDL closed.
    [[noreturn]] static void Quit(int code);
    // A window destroyed under the game ends it as its close button does (onClose first); a
    // request the display refused ends it with a line that says which.
    static void EndIfWindowLost(const std::function<void()>* onClose);
    // The palette in format's pixels.
    static std::array<uint32_t, 16> ColoursIn(const SDL_PixelFormat* format);
    // Whether a signal that would end the game has come (CloseOnSignals): the window closes.
    static bool SignalCame();

    SDL_Window* Handle = nullptr;
    // The window's own framebuffer, in the window's pixel format, where it has one: only the
    // changed boxes are converted into it and sent. Otherwise a renderer with a streaming
    // texture in the window's format, the changed boxes uploaded into it.
    SDL_Surface* Framebuffer = nullptr;
    SDL_Renderer* Renderer = nullptr;
    SDL_Texture* Texture = nullptr;
    // The colours in the format of the framebuffer or the texture.
    std::array<uint32_t, 16> Colours{};
    // Whole multiples only (--whole-pixels); else a picture of no whole scale where none fills
    // the window well, drawn sharp: by Sharp into the framebuffer, or through Upscaled, the
    // texture scaled up UpscaledBy times, reduced smoothly by the renderer.
    bool WholeOnly = false;
    SharpScaler Sharp;
    SDL_Texture* Upscaled = nullptr;
    int UpscaledBy = 0;

    // What the window shows, and the boxes touched since then that may differ from it.
    ScreenPixels Shown{};
    ChangedBoxes Pending;
    // The window lost its picture (exposed, resized, fullscreen, never drawn): all of it is
    // drawn again.
    bool Stale = true;
    // The key just handled has been typed (or was the fullscreen key): the text SDL sends
    // right after it for the same key is not typed again.
    bool DropText = false;

    // When the events were last taken from the system (real nanoseconds).
    int64_t EventsTaken = 0;
    // How long after a frame's (delay's) end its timer wakes the window, and how long after that
    // end the window has looked at the events, in real nanoseconds: running means.
    int64_t TimerLag = 0, LookLag = 0;
    void NoteLags(int64_t at, int64_t woke);
    int64_t HearingLag() const;
    // The game's keys typed so far, and their count when the wait for this frame end began.
    int64_t KeysCame = 0, KeysBeforeWait = 0;
    // A key came during the wait for this frame end, which then comes at once (the pacer
    // says when it may).
    bool KeyEndsWait() const { return KeysCame != KeysBeforeWait && Pacing.KeyEndsFrameNow(); }
    // An event the wait for one took out of SDL's queue, handled before the rest.
    SDL_Event Stashed{};
    bool HasStashed = false;

    // The window's clock (real time, as fast as the speed asks, standing still while paused)
    // and where frames and delays end on it.
    Pacer Pacing{RealNs};
    // A clock faster than the real one shows the screen at most 100 times a real second: the
    // frames between would only cost time.
    int64_t LastShown = 0;
    bool ShowDue() {
        if (Pacing.Speed() <= 1) return true;
        int64_t now = RealNs();
        if (now - LastShown < 10 * NsPerMs) return false;
        LastShown = now;
        return true;
    }
    // The frame now running has shown its look (the player's dot lit).
    bool LookShown = false;

    // Watching a tape: the keys belong to the watcher, not to the game.
    bool Watching = false;
    // The arrows walk in a level (--arrows).
    bool ArrowsWalk = false;
    // The screen the keys the window takes come to.
    std::function<KeyScreen()>* ScreenOfKeys = nullptr;
    KeyScreen Screen() const {
        return ScreenOfKeys && *ScreenOfKeys ? (*ScreenOfKeys)() : KeyScreen::Title;
    }
    // Game controllers (sdl_pads.cpp): the ones attached, the d-pad's direction held and the
    // repeat of the direction held (the d-pad's, else the left stick's). While one is
    // attached, every wait looks at them PadLookNs apart with one timer (SDL's own wait would
    // poll them every millisecond); with none, a wait for a key looks for a new one once a
    // second.
    static constexpr int64_t PadLookNs = 30 * NsPerMs, PadSearchNs = 1000 * NsPerMs;
    std::vector<SDL_GameController*> Pads;
    PadDirection DpadHeld = PadDirection::None;
    PadRepeat Repeat;
    struct TestPad;
    std::unique_ptr<TestPad> Test;
    void StartPads();
    void PadEvent(const SDL_Event& event);
    // The left stick and the repeat, looked at as the events are taken.
    void LookAtPads();
    // A direction taken, let go or due to repeat since the last look.
    bool PadsDue();
    void TypePadKey(const std::string& key);
    // The test's virtual controller (LAIRS_TEST_PAD): the lines added to its file.
    void ReadTestPad();
    Window();
    ~Window();
    // Hold() is showing the last screen; Done once it may return.
    bool Holding = false, HoldDone = false;
    std::function<void()>* OnClose = nullptr;

    void Show(bool frameEnd);
    bool ShowAll();
    bool ShowBoxes(const ChangedBoxes& boxes);
    void RenderTexture();
    bool RenderSharp(const SDL_Rect& to);
    void TakeEvents();
    bool WaitForEvent(int64_t until);
    void HandleEvent(const SDL_Event& event);
    void Close();
    void WatcherKey(const SDL_KeyboardEvent& key);
    void WatcherText(const char* text);
    void WhilePaused();
    void KeyDown(const SDL_KeyboardEvent& key);
    void TypeText(const char* text);
    void ToggleFullscreen();
    void WaitUntil(int64_t deadline, bool frameEnd);
    bool SleepAhead(const Pacer::Wait& wait);
    void Await(const Pacer::Wait& wait, bool frameEnd);
};
