#include "platform/backends/window/sdl_backend.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "platform/backends/window/sdl_window.h"
#include "platform/backends/window/sdl_x11.h"
#include "platform/keys/keyboard_feed.h"
#include "platform/program.h"
#include "platform/screen/screen.h"

namespace {
// A signal that would end the game closes the window instead. Its handler only writes a byte
// into a pipe; a thread of its own reads it and puts SDL's quit event into the queue, which
// wakes the window from any wait. One that comes before the window's events are there is seen
// when they are taken.
int SignalPipe[2] = {-1, -1};
volatile sig_atomic_t EndingSignal = 0;
void OnEndingSignal(int signal) {
    // A second one while the first is being handled: the game ends as the signal says.
    if (EndingSignal) return EndAsSignalled(signal);
    EndingSignal = 1;
    int saved = errno;
    char byte = 1;
    [[maybe_unused]] ssize_t written = write(SignalPipe[1], &byte, 1);
    errno = saved;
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

void SdlBackend::Window::Quit(int code) {
    std::fflush(stdout);
    X11Ending(code);
    SDL_Quit();
    std::exit(code);
}

SdlBackend::SdlBackend() = default;

SdlBackend::~SdlBackend() {
    if (!window) return;
    X11Ending(0);
    SDL_Quit();
}

bool SdlBackend::Window::SignalCame() {
    return EndingSignal != 0;
}

void SdlBackend::CloseOnSignals() {
    if (SignalPipe[0] >= 0 || pipe2(SignalPipe, O_CLOEXEC) != 0) return;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::thread([] {
        char byte;
        while (read(SignalPipe[0], &byte, 1) < 0 && errno == EINTR) {
        }
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }).detach();
    CatchEndingSignals(OnEndingSignal);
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
        if (f) w.Colours = Window::ColoursIn(f);
        SDL_FreeFormat(f);
    }
    w.Pacing.SetClock(clockSpeed, false);
    w.Watching = watching;
    w.WholeOnly = wholePixelsOnly;
    w.OnClose = &OnClose;
    w.ArrowsWalk = arrowsWalk;
    w.StartPads();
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
    w.Show(false);
    w.WaitForEvent(Pacer::Never);
    w.TakeEvents();
    w.Show(false);
    w.Pacing.Returned(Pacer::Call::Other);
}

void SdlBackend::Delay(int ms) {
    if (!window) return;
    Window& w = *window;
    w.Await(w.Pacing.DelayWait(ms), false);
    w.Pacing.Returned(Pacer::Call::Delay);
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
    w.Await(w.Pacing.FrameWait(mayRest), true);
    w.Pacing.Returned(Pacer::Call::Frame);
}

void SdlBackend::End(int code) {
    Window::Quit(code);
}

void SdlBackend::SetClockSpeed(double speed) {
    clockSpeed = speed;
    if (window) window->Pacing.SetClock(speed, window->Pacing.Paused());
}

void SdlBackend::SetWatching(bool on) {
    watching = on;
    if (window) window->Watching = on;
}

KeyScreen SdlBackend::ScreenNow() const {
    return window ? window->Screen() : KeyScreen::Title;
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
