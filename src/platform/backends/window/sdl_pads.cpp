// The window's game controllers, through SDL's game controller API: attached and taken away
// while the game runs, their buttons and the left stick typed by the table of pad_keys.h for
// the screen a key comes to. For the tests, LAIRS_TEST_PAD names a file of lines the window
// reads as it looks at its controllers, playing a virtual controller of SDL's own: attach,
// detach, press BUTTON, release BUTTON (SDL's names: a, b, start, dpup, ...), stick X Y.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backends/window/sdl_window.h"
#include "platform/keys/keyboard_feed.h"

struct SdlBackend::Window::TestPad {
    std::string Path;
    long Read = 0;
    int Index = -1;
    SDL_Joystick* Joystick = nullptr;

    // The lines added to the file since the last look.
    void Commands() {
        FILE* f = std::fopen(Path.c_str(), "rb");
        if (!f) return;
        std::string text;
        if (std::fseek(f, Read, SEEK_SET) == 0) {
            char buffer[512];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        }
        std::fclose(f);
        size_t done = text.rfind('\n');
        if (done == std::string::npos) return;
        Read += static_cast<long>(done + 1);
        for (size_t at = 0; at <= done;) {
            size_t end = text.find('\n', at);
            Command(text.substr(at, end - at));
            // Each line is seen: a press and its release read together are both events.
            SDL_JoystickUpdate();
            at = end + 1;
        }
    }
    void Command(const std::string& line) {
        char word[16] = "", name[32] = "";
        int x = 0, y = 0;
        if (std::sscanf(line.c_str(), "%15s", word) != 1) return;
        std::string w = word;
        if (w == "attach" && Index < 0) {
            SDL_VirtualJoystickDesc desc{};
            desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
            desc.button_mask = (1u << desc.nbuttons) - 1;
            desc.axis_mask = (1u << desc.naxes) - 1;
            desc.name = "Lairs test pad";
            Index = SDL_JoystickAttachVirtualEx(&desc);
            Joystick = Index >= 0 ? SDL_JoystickOpen(Index) : nullptr;
        } else if (w == "detach" && Index >= 0) {
            SDL_JoystickClose(Joystick);
            SDL_JoystickDetachVirtual(Index);
            Joystick = nullptr;
            Index = -1;
        } else if ((w == "press" || w == "release") && Joystick &&
                   std::sscanf(line.c_str(), "%*s %31s", name) == 1) {
            SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name);
            if (b != SDL_CONTROLLER_BUTTON_INVALID)
                SDL_JoystickSetVirtualButton(Joystick, b, w == "press" ? 1 : 0);
        } else if (w == "stick" && Joystick &&
                   std::sscanf(line.c_str(), "%*s %d %d", &x, &y) == 2) {
            SDL_JoystickSetVirtualAxis(Joystick, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x));
            SDL_JoystickSetVirtualAxis(Joystick, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(y));
        }
    }
};

SdlBackend::Window::Window() = default;
SdlBackend::Window::~Window() = default;

void SdlBackend::Window::ReadTestPad() {
    if (Test) Test->Commands();
}

namespace {
PadButton ButtonOf(Uint8 button) {
    // SDL's buttons from A to the d-pad's right are in the table's order.
    if (button > SDL_CONTROLLER_BUTTON_DPAD_RIGHT) return PadButton::Other;
    return static_cast<PadButton>(button);
}
} // namespace

void SdlBackend::Window::StartPads() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    // The stick is read as the events are taken: its motions would only wake the waits.
    for (Uint32 type : {SDL_CONTROLLERAXISMOTION, SDL_JOYAXISMOTION, SDL_JOYBALLMOTION,
                        SDL_CONTROLLERTOUCHPADDOWN, SDL_CONTROLLERTOUCHPADMOTION,
                        SDL_CONTROLLERTOUCHPADUP, SDL_CONTROLLERSENSORUPDATE})
        SDL_EventState(type, SDL_IGNORE);
    if (const char* path = std::getenv("LAIRS_TEST_PAD"); path && *path) {
        Test = std::make_unique<TestPad>();
        Test->Path = path;
    }
}

void SdlBackend::Window::PadEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which))
            Pads.push_back(pad);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        for (size_t i = 0; i < Pads.size(); ++i) {
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(Pads[i])) !=
                event.cdevice.which)
                continue;
            SDL_GameControllerClose(Pads[i]);
            Pads.erase(Pads.begin() + static_cast<ptrdiff_t>(i));
            break;
        }
        if (Pads.empty()) DpadHeld = PadDirection::None;
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        if (Watching) break;
        PadButton button = ButtonOf(event.cbutton.button);
        PadDirection direction = ButtonDirection(button);
        if (event.type == SDL_CONTROLLERBUTTONUP) {
            if (direction != PadDirection::None && direction == DpadHeld)
                DpadHeld = PadDirection::None;
            break;
        }
        // A d-pad button is typed as it comes, so that a tap quicker than a look counts; its
        // repeat counts from here.
        TypePadKey(PadButtonKey(Screen(), button));
        if (direction != PadDirection::None) {
            DpadHeld = direction;
            Repeat.Held(direction, Pacing.Now() / NsPerMs);
        }
        break;
    }
    default:
        break;
    }
}

namespace {
// The d-pad's direction held, else the first left stick out of its dead zone.
PadDirection DirectionHeld(const std::vector<SDL_GameController*>& pads, PadDirection dpad) {
    if (dpad != PadDirection::None) return dpad;
    for (SDL_GameController* pad : pads) {
        PadDirection d = StickDirection(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX),
                                        SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
        if (d != PadDirection::None) return d;
    }
    return PadDirection::None;
}
} // namespace

bool SdlBackend::Window::PadsDue() {
    if (Watching || Pads.empty()) return false;
    if (DirectionHeld(Pads, DpadHeld) != Repeat.Direction()) return true;
    int64_t next = Repeat.NextDueMs();
    return next >= 0 && Screen() == KeyScreen::Play && Pacing.Now() / NsPerMs >= next;
}

void SdlBackend::Window::LookAtPads() {
    if (Watching || Pads.empty()) return;
    KeyScreen screen = Screen();
    PadDirection direction = DirectionHeld(Pads, DpadHeld), before = Repeat.Direction();
    if (!Repeat.Held(direction, Pacing.Now() / NsPerMs)) return;
    // A new direction is typed once on any screen that takes it, a held one again in play.
    if (direction != before || screen == KeyScreen::Play)
        TypePadKey(PadDirectionKey(screen, direction));
}

void SdlBackend::Window::TypePadKey(const std::string& key) {
    if (key.empty()) return;
    TypeKey(key);
    ++KeysCame;
}
