#include "platform/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/clock.h"
#include "platform/keyboard_feed.h"
#include "platform/screen.h"
#include "platform/sdl_keys.h"

namespace {
uint64_t Now() {
    return SDL_GetPerformanceCounter();
}

[[noreturn]] void Quit(int code) {
    std::fflush(stdout);
    SDL_Quit();
    std::exit(code);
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
    SDL_Renderer* Renderer = nullptr;
    SDL_Texture* Texture = nullptr;

    // What the window shows: a copy of the surface as last presented, and the surface's
    // Changes when it was last compared.
    std::array<uint8_t, ScreenWidth * ScreenHeight> Shown{};
    uint64_t ShownChanges = 0;
    bool TextureFilled = false;
    // The window lost its picture (exposed, resized, fullscreen) and is presented again.
    bool Stale = true;
    // The key just handled has been typed (or was the fullscreen key): the text SDL sends
    // right after it for the same key is not typed again.
    bool DropText = false;

    std::array<uint32_t, 16> Argb{};
    uint64_t Frequency = 1;

    // Pacing. Each blocking call says what it was and when it returned.
    enum class Call { Other, Frame, Delay };
    Call Last = Call::Other;
    uint64_t Returned = 0;
    uint64_t FrameAnchor = 0;
    uint64_t FrameNumber = 0;
    uint64_t DelayEnd = 0;

    void Show();
    void Present();
    void HandleEvents(int timeoutMs);
    void HandleEvent(const SDL_Event& event);
    void KeyDown(const SDL_KeyboardEvent& key);
    void TypeText(const char* text);
    void ToggleFullscreen();
    void WaitUntil(uint64_t deadline);
    void Ended(Call call) {
        Last = call;
        Returned = Now();
    }
};

// Presents the surface when it differs from what the window shows, or when the window needs
// its picture again. Comparing is cheap; presenting is not, so it happens only then.
void SdlBackend::Window::Show() {
    const Surface& s = ScreenSurface();
    bool differs = !TextureFilled;
    if (s.Changes != ShownChanges) {
        ShownChanges = s.Changes;
        if (std::memcmp(Shown.data(), s.Pixels.data(), Shown.size()) != 0) differs = true;
    }
    if (differs) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(Texture, nullptr, &pixels, &pitch) == 0) {
            const uint8_t* from = s.Pixels.data();
            for (int y = 0; y < ScreenHeight; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
                for (int x = 0; x < ScreenWidth; ++x) row[x] = Argb[*from++ & 15];
            }
            SDL_UnlockTexture(Texture);
            Shown = s.Pixels;
            TextureFilled = true;
        } else {
            // Not filled: the next look tries again, even if nothing is drawn meanwhile.
            TextureFilled = false;
        }
    }
    if (differs || Stale) Present();
}

// The texture at the largest whole scale the output holds, centred on black.
void SdlBackend::Window::Present() {
    Stale = false;
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(Renderer, &width, &height) != 0) return;
    int scale = std::max(1, std::min(width / ScreenWidth, height / ScreenHeight));
    SDL_Rect to{(width - ScreenWidth * scale) / 2, (height - ScreenHeight * scale) / 2,
                ScreenWidth * scale, ScreenHeight * scale};
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
    SDL_RenderCopy(Renderer, Texture, nullptr, &to);
    SDL_RenderPresent(Renderer);
}

// Waits up to timeoutMs for an event (0: not at all), then handles every event waiting.
void SdlBackend::Window::HandleEvents(int timeoutMs) {
    SDL_Event event;
    if (timeoutMs > 0 ? SDL_WaitEventTimeout(&event, timeoutMs) : SDL_PollEvent(&event)) {
        do HandleEvent(event);
        while (SDL_PollEvent(&event));
    }
}

void SdlBackend::Window::HandleEvent(const SDL_Event& event) {
    bool dropText = DropText;
    DropText = false;
    switch (event.type) {
    case SDL_QUIT:
        Quit(0);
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
        TextureFilled = false;
        Stale = true;
        break;
    case SDL_KEYDOWN:
        KeyDown(event.key);
        break;
    case SDL_TEXTINPUT:
        if (!dropText) TypeText(event.text.text);
        break;
    default:
        break;
    }
}

void SdlBackend::Window::KeyDown(const SDL_KeyboardEvent& key) {
    // Whether SDL sends text for this key right behind it (the keypad with NumLock on).
    SDL_Event next;
    bool textFollows =
        SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
        next.type == SDL_TEXTINPUT;
    KeyPress press = TranslateKeyDown(key.keysym, textFollows);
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

// Until the clock reaches deadline: shows the screen when it needs it and handles events,
// sleeping in SDL's event wait, never longer than 10 ms at a time.
void SdlBackend::Window::WaitUntil(uint64_t deadline) {
    for (;;) {
        Show();
        uint64_t now = Now();
        if (now >= deadline) {
            // A frame that ran late still takes the events waiting, a closed window among them.
            HandleEvents(0);
            return;
        }
        uint64_t left = deadline - now;
        // Whole milliseconds, rounded up: the wait ends on or just after the deadline.
        uint64_t ms = left >= Frequency ? 10 : (left * 1000 + Frequency - 1) / Frequency;
        HandleEvents(static_cast<int>(std::clamp<uint64_t>(ms, 1, 10)));
    }
}

SdlBackend::SdlBackend() = default;

SdlBackend::~SdlBackend() {
    if (window) SDL_Quit();
}

bool SdlBackend::Open() {
    if (window) return true;
    // The window's own framebuffer, not one emulated through OpenGL: far less time and memory.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    // With no display SDL falls back on a window nobody sees and the game would wait for keys
    // forever; that counts as no screen, unless someone asked for that driver by name.
    if (!SDL_GetHint(SDL_HINT_VIDEODRIVER) && !ShownDriver(SDL_GetCurrentVideoDriver())) {
        SDL_Quit();
        return false;
    }
    int scale = DesktopScale();
    SDL_Window* handle = SDL_CreateWindow("Lairs", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          ScreenWidth * scale, ScreenHeight * scale,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer =
        handle ? SDL_CreateRenderer(handle, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    // Some video drivers (Wayland, macOS) have no framebuffer of their own; there whatever
    // renderer SDL has will do, still without vsync.
    if (handle && !renderer) renderer = SDL_CreateRenderer(handle, -1, 0);
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, ScreenWidth, ScreenHeight)
                 : nullptr;
    if (!texture) {
        SDL_Quit();
        return false;
    }
    // Every pixel is opaque: copied, never blended, and never smoothed when scaled.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    SDL_SetWindowMinimumSize(handle, ScreenWidth, ScreenHeight);
    // The mouse plays no part; its events would only wake the waits.
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
                        SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION})
        SDL_EventState(type, SDL_IGNORE);
    SDL_StartTextInput();

    window = std::make_unique<Window>();
    Window& w = *window;
    w.Handle = handle;
    w.Renderer = renderer;
    w.Texture = texture;
    w.Frequency = SDL_GetPerformanceFrequency();
    for (size_t i = 0; i < Palette.size(); ++i) w.Argb[i] = 0xFF000000u | Palette[i];
    w.Ended(Window::Call::Other);
    return true;
}

void SdlBackend::KeyboardEmpty(bool waiting) {
    if (!window) return;
    Window& w = *window;
    if (!waiting) {
        w.HandleEvents(0);
        return;
    }
    w.Show();
    w.HandleEvents(10);
    w.Show();
    w.Ended(Window::Call::Other);
}

void SdlBackend::Delay(int ms) {
    if (!window) return;
    Window& w = *window;
    uint64_t now = Now(), start = now;
    // The delay before this one ended at DelayEnd; the drawing since then is part of this one.
    if (w.Last == Window::Call::Delay && now - w.DelayEnd <= w.Frequency / 4) start = w.DelayEnd;
    uint64_t deadline = start + static_cast<uint64_t>(std::max(ms, 0)) * w.Frequency / 1000;
    w.WaitUntil(deadline);
    w.DelayEnd = deadline;
    w.Ended(Window::Call::Delay);
}

void SdlBackend::FrameDone() {
    if (!window) return;
    Window& w = *window;
    // Play resumed: its first frame began when the delay or key wait before it returned.
    if (w.Last != Window::Call::Frame) {
        w.FrameAnchor = w.Returned;
        w.FrameNumber = 0;
    }
    ++w.FrameNumber;
    uint64_t deadline = w.FrameAnchor + w.FrameNumber * w.Frequency / FramesPerSecond;
    uint64_t now = Now();
    if (now > deadline && now - deadline > w.Frequency / 4) {
        // Too far behind to catch up: the frames count on from now.
        w.FrameAnchor = deadline = now;
        w.FrameNumber = 0;
    }
    w.WaitUntil(deadline);
    w.Ended(Window::Call::Frame);
}

void SdlBackend::End(int code) {
    Quit(code);
}
