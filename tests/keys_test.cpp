// What the window's keys type into the game's keyboard buffer.
#include <gtest/gtest.h>

#include "platform/backends/window/sdl_keys.h"

namespace {
// Starts from a zeroed keysym, so a case names only what matters to it: with the defaults the
// scancode is unknown and no modifier is held.
SDL_Keysym Key(SDL_Keycode sym, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN, Uint16 mod = 0) {
    SDL_Keysym k{};
    k.sym = sym;
    k.scancode = scancode;
    k.mod = mod;
    return k;
}

// The two characters of a cursor or function key: a zero byte, then the code, so Two(72) is the
// bytes 0 and 72. The braces build the string from a list of characters; made from a plain C
// string it would stop at the zero and come out empty. The cast is needed because braces refuse a
// narrowing int, and it keeps the byte of a code above 127, such as 134 for F12.
std::string Two(int code) {
    return std::string{'\0', static_cast<char>(code)};
}

TEST(WindowKeys, KeyPressesTypeTheirCodes) {
    struct Case {
        const char* name;
        SDL_Keysym key;
        // Tells TranslateKeyDown whether a text event comes with this key. The two keypad 8 rows
        // turn on it: with text the press types nothing itself, without text it types the cursor
        // code 72.
        bool textFollows;
        std::string chars;
        // Expected true for Enter, Escape, Backspace, Tab, the Ctrl letters, and the cursor and
        // function keys, but false for the printable keys and the keypad's digits and point, even
        // where those type a cursor code.
        bool dropText;
    };
    // A Ctrl letter types its place in the alphabet, A as 1 and Z as 26. The codes of F1 to F10
    // span 59 to 68, but F12 is 134 and does not continue that run.
    const Case cases[] = {
        {"Enter", Key(SDLK_RETURN), false, "\r", true},
        {"keypad Enter", Key(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER), false, "\r", true},
        {"Escape", Key(SDLK_ESCAPE), false, "\x1B", true},
        {"Backspace", Key(SDLK_BACKSPACE), false, "\b", true},
        {"Tab", Key(SDLK_TAB), false, "\t", true},
        {"Ctrl+A", Key(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL), false, "\x01", true},
        {"Ctrl+Z", Key(SDLK_z, SDL_SCANCODE_Z, KMOD_RCTRL), false, "\x1A", true},
        {"Up", Key(SDLK_UP), false, Two(72), true},
        {"Down", Key(SDLK_DOWN), false, Two(80), true},
        {"Left", Key(SDLK_LEFT), false, Two(75), true},
        {"Right", Key(SDLK_RIGHT), false, Two(77), true},
        {"Home", Key(SDLK_HOME), false, Two(71), true},
        {"End", Key(SDLK_END), false, Two(79), true},
        {"PgUp", Key(SDLK_PAGEUP), false, Two(73), true},
        {"PgDn", Key(SDLK_PAGEDOWN), false, Two(81), true},
        {"Ins", Key(SDLK_INSERT), false, Two(82), true},
        {"Del", Key(SDLK_DELETE), false, Two(83), true},
        {"F1", Key(SDLK_F1), false, Two(59), true},
        {"F10", Key(SDLK_F10), false, Two(68), true},
        {"F12", Key(SDLK_F12), false, Two(134), true},
        // A printable key types through its text, not here.
        {"the letter a", Key(SDLK_a, SDL_SCANCODE_A), true, "", false},
        {"the digit 2", Key(SDLK_2, SDL_SCANCODE_2), true, "", false},
        // The keypad: digits come as text with NumLock on; without text it is the cursor pad.
        {"keypad 8 with NumLock", Key(SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM), true, "", false},
        {"keypad 8 without NumLock", Key(SDLK_KP_8, SDL_SCANCODE_KP_8), false, Two(72), false},
        {"keypad 2 without NumLock", Key(SDLK_KP_2, SDL_SCANCODE_KP_2), false, Two(80), false},
        {"keypad 5 without NumLock", Key(SDLK_KP_5, SDL_SCANCODE_KP_5), false, "", false},
        {"keypad 0 without NumLock", Key(SDLK_KP_0, SDL_SCANCODE_KP_0), false, Two(82), false},
        {"keypad point without NumLock", Key(SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD), false,
         Two(83), false},
    };
    for (const Case& c : cases) {
        KeyPress press = TranslateKeyDown(c.key, c.textFollows);
        EXPECT_EQ(press.Chars, c.chars) << c.name;
        EXPECT_EQ(press.DropText, c.dropText) << c.name;
        EXPECT_FALSE(press.Fullscreen) << c.name;
    }
}

// Enter alone types "\r", but with either Alt held it asks for Fullscreen and types nothing, as
// F11 does with no modifier. DropText stays true, so text arriving with the press is not typed
// either.
TEST(WindowKeys, AltEnterAndF11BelongToTheWindow) {
    for (SDL_Keysym key : {Key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT),
                           Key(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RALT), Key(SDLK_F11)}) {
        KeyPress press = TranslateKeyDown(key, false);
        EXPECT_TRUE(press.Fullscreen);
        EXPECT_EQ(press.Chars, "") << "the game never sees it";
        EXPECT_TRUE(press.DropText);
    }
}

// WalkingArrows works on the characters TranslateKeyDown has already produced, not on the key. Up
// and keypad 8 without NumLock both arrive as 0 and 72, so both become "8"; Home arrives as 0 and
// 71 and passes unchanged.
TEST(WindowKeys, ArrowsThatWalkTypeTheMovingDigits) {
    struct Case {
        const char* name;
        SDL_Keysym key;
        std::string chars;
    };
    const Case cases[] = {
        {"Up", Key(SDLK_UP), "8"},
        {"Down", Key(SDLK_DOWN), "2"},
        {"Left", Key(SDLK_LEFT), "4"},
        {"Right", Key(SDLK_RIGHT), "6"},
        {"Ctrl+Down", Key(SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_LCTRL), "2"},
        {"keypad 8 without NumLock", Key(SDLK_KP_8, SDL_SCANCODE_KP_8), "8"},
        {"keypad 2 without NumLock", Key(SDLK_KP_2, SDL_SCANCODE_KP_2), "2"},
        {"keypad 4 without NumLock", Key(SDLK_KP_4, SDL_SCANCODE_KP_4), "4"},
        {"keypad 6 without NumLock", Key(SDLK_KP_6, SDL_SCANCODE_KP_6), "6"},
        // The rest of the cursor keys and the function keys keep their two characters.
        {"Home", Key(SDLK_HOME), Two(71)},
        {"keypad 7 without NumLock", Key(SDLK_KP_7, SDL_SCANCODE_KP_7), Two(71)},
        {"PgDn", Key(SDLK_PAGEDOWN), Two(81)},
        {"F1", Key(SDLK_F1), Two(59)},
        {"F10", Key(SDLK_F10), Two(68)},
        {"Enter", Key(SDLK_RETURN), "\r"},
        // With NumLock the keypad's digits come as text, as they always do.
        {"keypad 2 with NumLock", Key(SDLK_KP_2, SDL_SCANCODE_KP_2, KMOD_NUM), ""},
    };
    for (const Case& c : cases) {
        // The modifier doubles as the text flag here: just the NumLock row sets KMOD_NUM, so its
        // Chars are empty and WalkingArrows must leave them empty.
        bool textFollows = c.key.mod & KMOD_NUM;
        EXPECT_EQ(WalkingArrows(TranslateKeyDown(c.key, textFollows).Chars), c.chars) << c.name;
    }
}

// The input is UTF-8, where one character may take several bytes. In the last string C3 A9 and E2
// 82 AC vanish along with byte 1, while the space between them stays, which leaves "caf x".
TEST(WindowKeys, TextKeepsPrintableAsciiOnly) {
    EXPECT_EQ(TranslateText("8"), "8");
    EXPECT_EQ(TranslateText("a B!~"), "a B!~");
    // e-acute and the euro sign are dropped whole; so are control characters.
    EXPECT_EQ(TranslateText("caf\xC3\xA9 \xE2\x82\xAC\x01x"), "caf x");
}
} // namespace
