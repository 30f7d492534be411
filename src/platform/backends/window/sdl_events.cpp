// The window's events: its keys typed into the keyboard buffer (or the watcher's keys), its
// picture lost and its closing.
#include <SDL.h>

#include <cstdio>
#include <functional>
#include <string_view>

#include "platform/backends/window/sdl_keys.h"
#include "platform/backends/window/sdl_window.h"
#include "platform/backends/window/sdl_x11.h"
#include "platform/keys/keyboard_feed.h"

void SdlBackend::Window::EndIfWindowLost(const std::function<void()>* onClose) {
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

// Handles every event waiting: SDL asks the system once for all of them.
void SdlBackend::Window::TakeEvents() {
    ReadTestPad();
    if (HasStashed) {
        HasStashed = false;
        HandleEvent(Stashed);
    }
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        HandleEvent(event);
    LookAtPads();
    EndIfWindowLost(OnClose);
    if (SignalCame()) Close();
    EventsTaken = RealNs();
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
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        PadEvent(event);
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
        if (*c == '+' || *c == '=' || *c == '-')
            Pacing.SetClock(NextWatchSpeed(Pacing.Speed(), *c != '-'), Pacing.Paused());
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
    if (!press.Chars.empty()) {
        TypeKey(press.Chars);
        ++KeysCame;
    }
    DropText = press.DropText;
}

void SdlBackend::Window::TypeText(const char* text) {
    for (char c : TranslateText(text)) {
        TypeKey(std::string_view(&c, 1));
        ++KeysCame;
    }
}

void SdlBackend::Window::ToggleFullscreen() {
    bool full = SDL_GetWindowFlags(Handle) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(Handle, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    Stale = true;
}
