#include "platform/backends/window/sdl_backend.h"

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/backends/window/sdl_keys.h"
#include "platform/backends/window/sdl_x11.h"
#include "platform/keys/keyboard_feed.h"
#include "platform/screen/present.h"
#include "platform/screen/scaling.h"
#include "platform/screen/screen.h"
#include "platform/time/clock.h"
#include "platform/time/pacer.h"

namespace {
constexpr int64_t NsPerMs = 1'000'000;

// The real clock in nanoseconds: the steady clock, which is CLOCK_MONOTONIC on Linux.
int64_t RealNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sleeps until the real clock reads at: one absolute timer, woken once.
void SleepUntilReal(int64_t at) {
#ifdef __linux__
    timespec t{static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
#else
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::nanoseconds(at))));
#endif
}

[[noreturn]] void Quit(int code) {
    std::fflush(stdout);
    X11Ending(code);
    SDL_Quit();
    std::exit(code);
}

// A window destroyed under the game ends it as its close button does (onClose first); a request
// the display refused ends it with a line that says which.
void EndIfWindowLost(const std::function<void()>* onClose) {
    switch (X11WindowFate()) {
    case WindowFate::Open:
        return;
    case WindowFate::Closed:
        if (onClose && *onClose) (*onClose)();
        Quit(0);
    case WindowFate::Broken:
        std::fprintf(stderr, "%s\n", X11Fault().c_str());
        Quit(1);
    }
}

// The window's first size: the largest whole multiple of 640 x 480 the desktop holds.
int DesktopScale() {
    SDL_Rect area;
    if (SDL_GetDisplayUsableBounds(0, &area) != 0) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 1;
        area.w = mode.w;
        area.h = mode.h;
    }
    return std::max(1, std::min(area.w / ScreenWidth, area.h / ScreenHeight));
}

// False for SDL's video drivers that show nothing.
bool ShownDriver(const char* name) {
    std::string_view driver = name ? name : "";
    return !driver.empty() && driver != "offscreen" && driver != "dummy" && driver != "evdev";
}

} // namespace

struct SdlBackend::Window {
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
    // What the game is doing while the window takes events, and the last delay or frame end.
    KeyMoment Moment = KeyMoment::Waiting, LastTimed = KeyMoment::Waiting;
    std::function<KeyScreen(KeyMoment, KeyMoment)>* ScreenOfKeys = nullptr;
    KeyScreen Screen() const {
        return ScreenOfKeys && *ScreenOfKeys ? (*ScreenOfKeys)(Moment, LastTimed)
                                             : KeyScreen::Title;
    }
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

namespace {
// A box in which this many pixels or fewer changed at the end of a frame waits for the
// window's next look (the minimap dot, put out before the frame's move, is lit again when the
// next frame reads the keyboard: the window shows it lit, the move at once).
constexpr int SmallChange = 4;

std::array<uint32_t, 16> ColoursIn(const SDL_PixelFormat* format) {
    std::array<uint32_t, 16> colours{};
    for (size_t i = 0; i < Palette.size(); ++i)
        colours[i] =
            SDL_MapRGB(format, static_cast<Uint8>(Palette[i] >> 16),
                       static_cast<Uint8>(Palette[i] >> 8), static_cast<Uint8>(Palette[i]));
    return colours;
}

// Where the picture goes in an output of width x height, centred on black (scaling.h).
PicturePlace PlaceIn(int width, int height, bool wholeOnly) {
    // Where SDL's idea of the window is larger than the window (a fullscreen request nobody
    // granted), the picture goes in the part that shows.
    int shownWidth = 0, shownHeight = 0;
    if (X11WindowSize(shownWidth, shownHeight)) {
        width = std::min(width, shownWidth);
        height = std::min(height, shownHeight);
    }
    return PlacePicture(width, height, wholeOnly);
}

// The part of box that lands inside an output of width x height, the picture placed at a
// whole scale as p.
PixelBox Visible(const PixelBox& box, const PicturePlace& p, int width, int height) {
    auto firstIn = [&](int offset) { return offset >= 0 ? 0 : (-offset + p.Scale - 1) / p.Scale; };
    PixelBox fits{firstIn(p.Left), firstIn(p.Top), (width - p.Left) / p.Scale,
                  (height - p.Top) / p.Scale};
    return {std::max(box.Left, fits.Left), std::max(box.Top, fits.Top),
            std::min(box.Right, fits.Right), std::min(box.Bottom, fits.Bottom)};
}
} // namespace

// Shows what the game has drawn: the boxes touched since the last showing are compared with
// what the window shows and only the pixels that differ are sent; the whole picture when the
// window lost it. At a frame's end a box with a small change waits for the next look.
void SdlBackend::Window::Show(bool frameEnd) {
    Surface& s = ScreenSurface();
    for (const PixelBox& box : SurfaceTakeChanged(s)) AddChangedBox(Pending, box);
    if (Stale) {
        if (ShowAll()) Pending = ChangedBoxes{};
        return;
    }
    if (Pending.Empty()) return;
    ChangedBoxes shown, held;
    for (const PixelBox& box : Pending) {
        int n = 0;
        PixelBox d = DifferingBox(Shown, s.Pixels, box, n);
        if (n) AddChangedBox(frameEnd && n <= SmallChange ? held : shown, d);
    }
    Pending = held;
    // Not shown (a lost framebuffer, a failed lock): the boxes stay for the next look.
    if (!shown.Empty() && !ShowBoxes(shown))
        for (const PixelBox& box : shown) AddChangedBox(Pending, box);
}

// The whole picture again, the border black. False when it could not be drawn.
bool SdlBackend::Window::ShowAll() {
    const Surface& s = ScreenSurface();
    if (Renderer) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(Texture, nullptr, &pixels, &pitch) != 0) return false;
        ConvertBox(s.Pixels, {0, 0, ScreenWidth, ScreenHeight}, Colours,
                   static_cast<uint8_t*>(pixels), pitch, 1);
        SDL_UnlockTexture(Texture);
    } else {
        // Asked anew each time: a resize or a switch to the full screen gives a new one.
        Framebuffer = SDL_GetWindowSurface(Handle);
        if (!Framebuffer || Framebuffer->format->BytesPerPixel != 4) return false;
        Colours = ColoursIn(Framebuffer->format);
        SDL_FillRect(Framebuffer, nullptr, SDL_MapRGB(Framebuffer->format, 0, 0, 0));
        PicturePlace p = PlaceIn(Framebuffer->w, Framebuffer->h, WholeOnly);
        auto* origin = static_cast<uint8_t*>(Framebuffer->pixels) +
                       static_cast<ptrdiff_t>(p.Top) * Framebuffer->pitch + p.Left * 4;
        const PixelBox all{0, 0, ScreenWidth, ScreenHeight};
        if (p.Whole) {
            PixelBox box = Visible(all, p, Framebuffer->w, Framebuffer->h);
            if (!box.Empty())
                ConvertBox(s.Pixels, box, Colours, origin, Framebuffer->pitch, p.Scale);
        } else {
            Sharp.Resize(p.Width, p.Height);
            Sharp.Convert(s.Pixels, all, Colours, origin, Framebuffer->pitch);
        }
    }
    Shown = s.Pixels;
    Stale = false;
    if (Renderer)
        RenderTexture();
    else if (SDL_UpdateWindowSurface(Handle) != 0)
        Stale = true;
    return true;
}

// The texture placed in the output, centred on black: the renderer can only present the
// whole output. A renderer that cannot draw into a texture keeps to whole multiples.
void SdlBackend::Window::RenderTexture() {
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(Renderer, &width, &height) != 0) return;
    PicturePlace p = PlaceIn(width, height, WholeOnly || !SDL_RenderTargetSupported(Renderer));
    SDL_Rect to{p.Left, p.Top, p.Width, p.Height};
    if (!p.Whole && !RenderSharp(to)) {
        p = PlaceIn(width, height, true);
        to = {p.Left, p.Top, p.Width, p.Height};
    }
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
    SDL_RenderCopy(Renderer, p.Whole ? Texture : Upscaled, nullptr, &to);
    SDL_RenderPresent(Renderer);
}

// The texture at no whole scale: scaled up by a whole number into Upscaled, pixel for pixel,
// for the renderer to reduce smoothly into to. False when the renderer cannot.
bool SdlBackend::Window::RenderSharp(const SDL_Rect& to) {
    int by = (to.w + ScreenWidth - 1) / ScreenWidth;
    if (Upscaled && UpscaledBy != by) {
        SDL_DestroyTexture(Upscaled);
        Upscaled = nullptr;
    }
    if (!Upscaled) {
        Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
        SDL_QueryTexture(Texture, &format, nullptr, nullptr, nullptr);
        Upscaled = SDL_CreateTexture(Renderer, format, SDL_TEXTUREACCESS_TARGET, ScreenWidth * by,
                                     ScreenHeight * by);
        if (!Upscaled) return false;
        SDL_SetTextureBlendMode(Upscaled, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(Upscaled, SDL_ScaleModeLinear);
        UpscaledBy = by;
    }
    if (SDL_SetRenderTarget(Renderer, Upscaled) != 0) return false;
    SDL_RenderCopy(Renderer, Texture, nullptr, nullptr);
    return SDL_SetRenderTarget(Renderer, nullptr) == 0;
}

// Only the boxes, converted, copied and sent. False when they could not be.
bool SdlBackend::Window::ShowBoxes(const ChangedBoxes& boxes) {
    const Surface& s = ScreenSurface();
    if (Renderer) {
        for (const PixelBox& box : boxes) {
            SDL_Rect rect{box.Left, box.Top, box.Width(), box.Height()};
            void* pixels = nullptr;
            int pitch = 0;
            if (SDL_LockTexture(Texture, &rect, &pixels, &pitch) != 0) return false;
            // The locked pointer is the box's top-left pixel.
            auto* origin = static_cast<uint8_t*>(pixels) - static_cast<ptrdiff_t>(box.Top) * pitch -
                           box.Left * 4;
            ConvertBox(s.Pixels, box, Colours, origin, pitch, 1);
            SDL_UnlockTexture(Texture);
            CopyBox(Shown, s.Pixels, box);
        }
        RenderTexture();
        return true;
    }
    SDL_Surface* framebuffer = SDL_GetWindowSurface(Handle);
    if (framebuffer != Framebuffer || !framebuffer) {
        Stale = true;
        return ShowAll();
    }
    PicturePlace p = PlaceIn(framebuffer->w, framebuffer->h, WholeOnly);
    auto* origin = static_cast<uint8_t*>(framebuffer->pixels) +
                   static_cast<ptrdiff_t>(p.Top) * framebuffer->pitch + p.Left * 4;
    std::array<SDL_Rect, MaxChangedBoxes> rects;
    int count = 0;
    if (!p.Whole) Sharp.Resize(p.Width, p.Height);
    for (const PixelBox& box : boxes) {
        if (!p.Whole) {
            PixelBox d = Sharp.Convert(s.Pixels, box, Colours, origin, framebuffer->pitch);
            if (!d.Empty())
                rects[count++] = {p.Left + d.Left, p.Top + d.Top, d.Width(), d.Height()};
            CopyBox(Shown, s.Pixels, box);
            continue;
        }
        PixelBox seen = Visible(box, p, framebuffer->w, framebuffer->h);
        if (!seen.Empty()) {
            ConvertBox(s.Pixels, seen, Colours, origin, framebuffer->pitch, p.Scale);
            rects[count++] = {p.Left + seen.Left * p.Scale, p.Top + seen.Top * p.Scale,
                              seen.Width() * p.Scale, seen.Height() * p.Scale};
        }
        CopyBox(Shown, s.Pixels, box);
    }
    if (count && SDL_UpdateWindowSurfaceRects(Handle, rects.data(), count) != 0) Stale = true;
    return true;
}

// Handles every event waiting: SDL asks the system once for all of them.
void SdlBackend::Window::TakeEvents() {
    if (HasStashed) {
        HasStashed = false;
        HandleEvent(Stashed);
    }
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        HandleEvent(event);
    EndIfWindowLost(OnClose);
    EventsTaken = RealNs();
}

// Waits until an event comes or the window's clock reads until (Pacer::Never: no limit); true
// when one came. It is kept for TakeEvents. SDL's wait counts whole milliseconds: the last
// part of the wait is one precise timer.
bool SdlBackend::Window::WaitForEvent(int64_t until) {
    while (!HasStashed) {
        int64_t left = until == Pacer::Never ? Pacer::Never : Pacing.RealUntil(until);
        if (left == 0) return false;
        if (left < NsPerMs) {
            SleepUntilReal(Pacing.RealAt(until));
            return false;
        }
        int ms = left == Pacer::Never
                     ? -1
                     : static_cast<int>(std::min<int64_t>(left / NsPerMs, 1 << 30));
        HasStashed = SDL_WaitEventTimeout(&Stashed, ms) == 1;
    }
    return true;
}

void SdlBackend::Window::HandleEvent(const SDL_Event& event) {
    if (event.type == SDL_SYSWMEVENT) {
        if (WatchX11Event(event)) Stale = true;
        return;
    }
    bool dropText = DropText;
    DropText = false;
    switch (event.type) {
    case SDL_QUIT:
        Close();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            Stale = true;
            break;
        default:
            break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        Stale = true;
        break;
    case SDL_KEYDOWN:
        if (Watching)
            WatcherKey(event.key);
        else
            KeyDown(event.key);
        break;
    case SDL_TEXTINPUT:
        if (Watching)
            WatcherText(event.text.text);
        else if (!dropText)
            TypeText(event.text.text);
        break;
    default:
        break;
    }
}

// The window is closed (or Escape while watching): the program ends, or Hold returns.
void SdlBackend::Window::Close() {
    if (Holding) {
        HoldDone = true;
        return;
    }
    if (OnClose && *OnClose) (*OnClose)();
    Quit(0);
}

// While watching: Space pauses, Escape stops, F11 and Alt+Enter still switch the full screen.
void SdlBackend::Window::WatcherKey(const SDL_KeyboardEvent& key) {
    if (key.keysym.sym == SDLK_ESCAPE) {
        Close();
    } else if (key.keysym.sym == SDLK_SPACE && !key.repeat) {
        Pacing.SetClock(Pacing.Speed(), !Pacing.Paused());
    } else if (TranslateKeyDown(key.keysym, false).Fullscreen && !key.repeat) {
        ToggleFullscreen();
    }
}

// While watching: + (or =) doubles the speed, - halves it.
void SdlBackend::Window::WatcherText(const char* text) {
    for (const char* c = text; *c; ++c) {
        if (*c == '+' || *c == '=')
            Pacing.SetClock(std::min(Pacing.Speed() * 2, 65536.0), Pacing.Paused());
        else if (*c == '-')
            Pacing.SetClock(std::max(Pacing.Speed() / 2, 1.0 / 64), Pacing.Paused());
    }
}

void SdlBackend::Window::WhilePaused() {
    while (Pacing.Paused()) {
        Show(false);
        WaitForEvent(Pacer::Never);
        TakeEvents();
    }
}

void SdlBackend::Window::KeyDown(const SDL_KeyboardEvent& key) {
    // Whether SDL sends text for this key right behind it (the keypad with NumLock on).
    SDL_Event next;
    bool textFollows =
        SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
        next.type == SDL_TEXTINPUT;
    KeyPress press = TranslateKeyDown(key.keysym, textFollows);
    if (ArrowsWalk && !press.Chars.empty()) {
        KeyScreen screen = Screen();
        if (screen == KeyScreen::Intro || screen == KeyScreen::Play)
            press.Chars = WalkingArrows(press.Chars);
    }
    if (press.Fullscreen && !key.repeat) ToggleFullscreen();
    if (!press.Chars.empty()) TypeKey(press.Chars);
    DropText = press.DropText;
}

void SdlBackend::Window::TypeText(const char* text) {
    for (char c : TranslateText(text)) TypeKey(std::string_view(&c, 1));
}

void SdlBackend::Window::ToggleFullscreen() {
    bool full = SDL_GetWindowFlags(Handle) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(Handle, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    Stale = true;
}

// Until the clock reaches deadline, with one timer; then the events that came meanwhile are
// taken, and the picture is drawn again if the window lost it. A frame already past its end
// takes the events only if they were taken a real millisecond ago or more (not a frame run
// back to back right after its wait): asking the system costs more than anything that can have come
// since. While the clock stands still (a watched tape paused) the wait is for events only.
// frameEnd: the wait ends a play frame.
void SdlBackend::Window::WaitUntil(int64_t deadline, bool frameEnd) {
    for (;;) {
        if (Pacing.Paused()) {
            Show(false);
            WaitForEvent(Pacer::Never);
            TakeEvents();
            continue;
        }
        int64_t at = Pacing.RealAt(deadline), now = RealNs();
        if (now < at) {
            SleepUntilReal(at);
            int64_t woke = RealNs();
            TakeEvents();
            NoteLags(at, woke);
        } else if (now - EventsTaken >= NsPerMs) {
            TakeEvents();
        }
        if (Stale && ShowDue()) Show(frameEnd);
        if (!Pacing.Paused()) return;
    }
}

// The sleep through quiet frames (delays): until they are over or an event comes. True when
// it ended at or past the frame's (delay's) own end, the event (which came HearingLag before
// the wake) too: those whose ends it passed then end at once, and the event waits for the
// first end it did not pass. An event within the wait's own time is taken at once, as at any
// frame or delay end; a key ends the sleep (the next frame reads it, and a recording writes
// it when the call returns), and so does a picture to draw again.
bool SdlBackend::Window::SleepAhead(const Pacer::Wait& wait) {
    for (;;) {
        bool woken = WaitForEvent(wait.SleepUntil);
        if (Pacing.Now() >= wait.Deadline && Pacing.WokeAhead(woken ? HearingLag() : 0))
            return true;
        TakeEvents();
        if (Stale || Pacing.Paused() || !KeysWaiting().empty()) return false;
    }
}

// A frame's (delay's) end as the pacer gave it: one a sleep passed ends at once; any other
// shows the picture when due, then sleeps through the quiet ones after it or waits for its
// own end. frameEnd: it ends a play frame.
void SdlBackend::Window::Await(const Pacer::Wait& wait, bool frameEnd) {
    if (wait.SleptThrough) return;
    if (ShowDue()) Show(frameEnd);
    if (!(wait.SleepUntil > wait.Deadline && SleepAhead(wait))) WaitUntil(wait.Deadline, frameEnd);
}

// A timed frame (delay) end: its timer, due at the real clock's at, woke the window at woke,
// and the events have just been taken.
void SdlBackend::Window::NoteLags(int64_t at, int64_t woke) {
    // A wait the machine held up much longer says nothing of the usual lateness.
    auto note = [](int64_t& mean, int64_t late) {
        mean += (std::clamp<int64_t>(late, 0, 2 * NsPerMs) - mean) / 8;
    };
    note(TimerLag, woke - at);
    note(LookLag, EventsTaken - at);
}

// How long before the window heard of it an event that woke a sleep came: without the sleep,
// the frame end just before it would have looked at the events LookLag after its own time
// and found it there, had it come by then; and the event took about as long to wake the window
// as a timer takes. At most a millisecond.
int64_t SdlBackend::Window::HearingLag() const {
    return std::min(TimerLag + LookLag, NsPerMs);
}

SdlBackend::SdlBackend() = default;

SdlBackend::~SdlBackend() {
    if (!window) return;
    X11Ending(0);
    SDL_Quit();
}

bool SdlBackend::Open() {
    if (window) return true;
    // The window's own framebuffer, not one emulated through OpenGL: far less time and memory.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    GuardX11();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    // With no display SDL falls back on a window nobody sees and the game would wait for keys
    // forever; that counts as no screen, unless someone asked for that driver by name.
    if (!SDL_GetHint(SDL_HINT_VIDEODRIVER) && !ShownDriver(SDL_GetCurrentVideoDriver())) {
        SDL_Quit();
        return false;
    }
    int scale = DesktopScale();
    auto create = [scale] {
        return SDL_CreateWindow("Lairs", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                ScreenWidth * scale, ScreenHeight * scale,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    };
    SDL_Window* handle = create();
    SDL_Surface* framebuffer = handle ? SDL_GetWindowSurface(handle) : nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    if (handle && (!framebuffer || framebuffer->format->BytesPerPixel != 4)) {
        // Some video drivers (Wayland, macOS) have no framebuffer of their own, and a window
        // that has been given one cannot also have a renderer: a new window then, with
        // whatever renderer SDL has, still without vsync, and a texture in the window's
        // format where it is one of four bytes a pixel.
        if (framebuffer) {
            SDL_DestroyWindow(handle);
            handle = create();
        }
        framebuffer = nullptr;
        renderer = handle ? SDL_CreateRenderer(handle, -1, 0) : nullptr;
        Uint32 format = handle ? SDL_GetWindowPixelFormat(handle) : Uint32{SDL_PIXELFORMAT_UNKNOWN};
        if (SDL_BYTESPERPIXEL(format) != 4 || SDL_ISPIXELFORMAT_FOURCC(format) ||
            SDL_ISPIXELFORMAT_ALPHA(format))
            format = SDL_PIXELFORMAT_RGB888;
        texture = renderer ? SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING,
                                               ScreenWidth, ScreenHeight)
                           : nullptr;
        if (texture) {
            // Every pixel is opaque: copied, never blended, and never smoothed when scaled.
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        }
    }
    if (!framebuffer && !texture) {
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(handle, ScreenWidth, ScreenHeight);
    // The mouse plays no part; its events would only wake the waits.
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
                        SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION})
        SDL_EventState(type, SDL_IGNORE);
    SDL_StartTextInput();
    // The X events themselves, for the window's real size and its destruction.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    WatchX11Window(handle);

    window = std::make_unique<Window>();
    Window& w = *window;
    w.Handle = handle;
    w.Framebuffer = framebuffer;
    w.Renderer = renderer;
    w.Texture = texture;
    if (texture) {
        Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
        SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr);
        SDL_PixelFormat* f = SDL_AllocFormat(format);
        if (f) w.Colours = ColoursIn(f);
        SDL_FreeFormat(f);
    }
    w.Pacing.SetClock(clockSpeed, false);
    w.Watching = watching;
    w.WholeOnly = wholePixelsOnly;
    w.OnClose = &OnClose;
    w.ArrowsWalk = arrowsWalk;
    w.ScreenOfKeys = &ScreenOfKeys;
    w.Pacing.Returned(Pacer::Call::Other);
    return true;
}

void SdlBackend::KeyboardEmpty(bool waiting) {
    if (!window) return;
    Window& w = *window;
    w.WhilePaused();
    if (!waiting) {
        // A single look, a play frame's: the window shows the frame as it is when it reads the
        // keyboard (the player's dot lit on the minimap), unless the frame is one a sleep
        // passed, which draws nothing new. It takes no events: keys enter the buffer only
        // where a tape can type them, at a frame's end, a delay's end and while the game waits
        // for a key.
        if (!w.Pacing.RunningSleptThrough() && w.ShowDue()) {
            w.Show(false);
            w.LookShown = true;
        }
        return;
    }
    // Waiting for a key: asleep until an event comes.
    w.Moment = KeyMoment::Waiting;
    w.Show(false);
    w.WaitForEvent(Pacer::Never);
    w.TakeEvents();
    w.Show(false);
    w.Pacing.Returned(Pacer::Call::Other);
}

void SdlBackend::Delay(int ms) {
    if (!window) return;
    Window& w = *window;
    w.Moment = KeyMoment::Delay;
    w.Await(w.Pacing.DelayWait(ms), false);
    w.Pacing.Returned(Pacer::Call::Delay);
    w.LastTimed = KeyMoment::Delay;
}

void SdlBackend::QuietDelays(int delays) {
    if (window) window->Pacing.QuietDelaysAhead(delays);
}

void SdlBackend::QuietFrames(int frames) {
    if (window) window->Pacing.QuietAhead(frames);
}

void SdlBackend::PaceFrame() {
    if (!window) return;
    Window& w = *window;
    // A sleep may begin here when nothing waits to be shown but the player's dot put out for
    // the frame's move, which the next look lights again: the frame's look was shown, no key
    // waits and the picture is not to be drawn whole.
    bool mayRest = w.LookShown && KeysWaiting().empty() && !w.Stale;
    w.LookShown = false;
    w.Moment = KeyMoment::Frame;
    w.Await(w.Pacing.FrameWait(mayRest), true);
    w.Pacing.Returned(Pacer::Call::Frame);
    w.LastTimed = KeyMoment::Frame;
}

void SdlBackend::End(int code) {
    Quit(code);
}

void SdlBackend::SetClockSpeed(double speed) {
    clockSpeed = speed;
    if (window) window->Pacing.SetClock(speed, window->Pacing.Paused());
}

void SdlBackend::SetWatching(bool on) {
    watching = on;
    if (window) window->Watching = on;
}

void SdlBackend::SetArrowsWalk(bool on) {
    arrowsWalk = on;
    if (window) window->ArrowsWalk = on;
}

void SdlBackend::SetWholePixelsOnly(bool on) {
    wholePixelsOnly = on;
    if (!window) return;
    window->WholeOnly = on;
    window->Stale = true;
}

void SdlBackend::Hold() {
    if (!window) return;
    Window& w = *window;
    w.Holding = true;
    w.HoldDone = false;
    while (!w.HoldDone) {
        w.Show(false);
        w.WaitForEvent(Pacer::Never);
        w.TakeEvents();
    }
    w.Holding = false;
}
