#include "sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "clock.h"
#include "keyboard.h"
#include "screen.h"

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

// A key without a character: a 0, then its scan code.
void TypeScanCode(char code) {
    const char key[2] = {0, code};
    TypeKey(std::string_view(key, 2));
}

void TypeChar(char c) {
    TypeKey(std::string_view(&c, 1));
}

// The keypad's digits and point with NumLock off: Home, Up, PgUp, Left, (5: nothing), Right,
// End, Down, PgDn, Ins, Del. Not a keypad key: -1.
int KeypadScanCode(SDL_Scancode key) {
    switch (key) {
    case SDL_SCANCODE_KP_7:
        return 71;
    case SDL_SCANCODE_KP_8:
        return 72;
    case SDL_SCANCODE_KP_9:
        return 73;
    case SDL_SCANCODE_KP_4:
        return 75;
    case SDL_SCANCODE_KP_5:
        return 0;
    case SDL_SCANCODE_KP_6:
        return 77;
    case SDL_SCANCODE_KP_1:
        return 79;
    case SDL_SCANCODE_KP_2:
        return 80;
    case SDL_SCANCODE_KP_3:
        return 81;
    case SDL_SCANCODE_KP_0:
        return 82;
    case SDL_SCANCODE_KP_PERIOD:
        return 83;
    default:
        return -1;
    }
}

// Keys with a control character of their own; 0 for the rest.
char ControlChar(SDL_Keycode key) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return '\r';
    case SDLK_ESCAPE:
        return 27;
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_TAB:
        return 9;
    default:
        return 0;
    }
}

// Keys without a character: their scan code; 0 for the rest. F11 is the fullscreen key.
char ScanCode(SDL_Keycode key) {
    switch (key) {
    case SDLK_UP:
        return 72;
    case SDLK_DOWN:
        return 80;
    case SDLK_LEFT:
        return 75;
    case SDLK_RIGHT:
        return 77;
    case SDLK_HOME:
        return 71;
    case SDLK_END:
        return 79;
    case SDLK_PAGEUP:
        return 73;
    case SDLK_PAGEDOWN:
        return 81;
    case SDLK_INSERT:
        return 82;
    case SDLK_DELETE:
        return 83;
    case SDLK_F12:
        return static_cast<char>(134);
    default:
        if (key >= SDLK_F1 && key <= SDLK_F10) return static_cast<char>(59 + (key - SDLK_F1));
        return 0;
    }
}

// Ctrl with a letter: 0 for a, 25 for z; -1 for anything else. The layout's letter counts; a
// layout without Latin letters falls back on the key's place.
int ControlLetter(const SDL_Keysym& key) {
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) return key.sym - SDLK_a;
    bool latin = key.sym < 128 || (key.sym & SDLK_SCANCODE_MASK);
    if (!latin && key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
        return key.scancode - SDL_SCANCODE_A;
    return -1;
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
    const SDL_Keysym& k = key.keysym;
    bool alt = k.mod & KMOD_ALT, ctrl = k.mod & KMOD_CTRL;
    bool enter = k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER;
    // Alt+Enter and F11 belong to the window, not to the game.
    if (k.sym == SDLK_F11 || (enter && alt)) {
        if (!key.repeat) ToggleFullscreen();
        DropText = true;
        return;
    }
    // The keypad: with NumLock on its digits arrive as text; with it off it is the cursor pad.
    if (int code = KeypadScanCode(k.scancode); code >= 0) {
        if (!(k.mod & KMOD_NUM)) {
            if (code > 0) TypeScanCode(static_cast<char>(code));
            DropText = true;
        }
        return;
    }
    if (ctrl && !alt) {
        if (int letter = ControlLetter(k); letter >= 0) {
            TypeChar(static_cast<char>(letter + 1));
            DropText = true;
            return;
        }
    }
    if (char c = ControlChar(k.sym)) {
        TypeChar(c);
        DropText = true;
    } else if (char code = ScanCode(k.sym)) {
        TypeScanCode(code);
        DropText = true;
    }
}

// Printable ASCII only: bytes of other characters and control characters are dropped.
void SdlBackend::Window::TypeText(const char* text) {
    for (const char* p = text; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c >= 32 && c < 127) TypeChar(static_cast<char>(c));
    }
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
        if (now >= deadline) return;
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
    int scale = DesktopScale();
    SDL_Window* handle = SDL_CreateWindow("Lairs", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          ScreenWidth * scale, ScreenHeight * scale,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer =
        handle ? SDL_CreateRenderer(handle, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, ScreenWidth, ScreenHeight)
                 : nullptr;
    if (!texture) {
        SDL_Quit();
        return false;
    }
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

void SdlBackend::Write(const char* text, unsigned long size) {
    std::fwrite(text, 1, size, stdout);
    std::fflush(stdout);
}
