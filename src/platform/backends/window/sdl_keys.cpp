#include "platform/backends/window/sdl_keys.h"

namespace {
// The keypad with NumLock off, in SDL's order 1 .. 9, 0, point: End, Down, PgDn, Left,
// nothing, Right, Home, Up, PgUp, Ins, Del. Not a keypad key: -1.
int KeypadScanCode(SDL_Scancode key) {
    constexpr char ScanCodes[] = {79, 80, 81, 75, 0, 77, 71, 72, 73, 82, 83};
    static_assert(SDL_SCANCODE_KP_PERIOD - SDL_SCANCODE_KP_1 + 1 == sizeof ScanCodes);
    if (key < SDL_SCANCODE_KP_1 || key > SDL_SCANCODE_KP_PERIOD) return -1;
    return ScanCodes[key - SDL_SCANCODE_KP_1];
}

struct NamedKey {
    SDL_Keycode Key;
    char Code;
};

// Keys with a control character of their own.
constexpr NamedKey ControlKeys[] = {
    {SDLK_RETURN, '\r'}, {SDLK_KP_ENTER, '\r'}, {SDLK_ESCAPE, 27},
    {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9},
};

// Keys without a character and their scan ScanCodes. F11 is the window's fullscreen key.
constexpr NamedKey ScanCodeKeys[] = {
    {SDLK_UP, 72},     {SDLK_DOWN, 80},     {SDLK_LEFT, 75},
    {SDLK_RIGHT, 77},  {SDLK_HOME, 71},     {SDLK_END, 79},
    {SDLK_PAGEUP, 73}, {SDLK_PAGEDOWN, 81}, {SDLK_INSERT, 82},
    {SDLK_DELETE, 83}, {SDLK_F1, 59},       {SDLK_F2, 60},
    {SDLK_F3, 61},     {SDLK_F4, 62},       {SDLK_F5, 63},
    {SDLK_F6, 64},     {SDLK_F7, 65},       {SDLK_F8, 66},
    {SDLK_F9, 67},     {SDLK_F10, 68},      {SDLK_F12, static_cast<char>(134)},
};

// The key's code in the table; 0 when it is not there.
template <size_t N> char Lookup(const NamedKey (&table)[N], SDL_Keycode key) {
    for (const NamedKey& named : table)
        if (named.Key == key) return named.Code;
    return 0;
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

std::string ScanCodeKey(char code) {
    return std::string{'\0', code};
}
} // namespace

KeyPress TranslateKeyDown(const SDL_Keysym& k, bool textFollows) {
    KeyPress press;
    bool alt = k.mod & KMOD_ALT, ctrl = k.mod & KMOD_CTRL;
    bool enter = k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER;
    // Alt+Enter and F11 belong to the window, not to the game.
    if (k.sym == SDLK_F11 || (enter && alt)) {
        press.Fullscreen = true;
        press.DropText = true;
        return press;
    }
    // The keypad: with NumLock on its keys bring their characters as text, right behind the
    // key; a keypad key without text is the cursor pad's. Asking the text, not SDL's idea of
    // NumLock, keeps it right when NumLock was switched while another window had the keys.
    if (int code = KeypadScanCode(k.scancode); code >= 0) {
        if (!textFollows && code > 0) press.Chars = ScanCodeKey(static_cast<char>(code));
        return press;
    }
    if (ctrl && !alt) {
        if (int letter = ControlLetter(k); letter >= 0) {
            press.Chars = std::string(1, static_cast<char>(letter + 1));
            press.DropText = true;
            return press;
        }
    }
    if (char c = Lookup(ControlKeys, k.sym)) {
        press.Chars = std::string(1, c);
        press.DropText = true;
    } else if (char code = Lookup(ScanCodeKeys, k.sym)) {
        press.Chars = ScanCodeKey(code);
        press.DropText = true;
    }
    return press;
}

std::string TranslateText(const char* text) {
    std::string chars;
    for (const char* p = text; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c >= 32 && c < 127) chars += static_cast<char>(c);
    }
    return chars;
}
