// What the page's keys type into the game's keyboard buffer: the same as the window's keys.
#include <gtest/gtest.h>

#include "platform/web_keys.h"

namespace {
std::string Two(int code) {
    return std::string{'\0', static_cast<char>(code)};
}

TEST(PageKeys, KeyPressesTypeTheirCodes) {
    struct Case {
        const char* key;
        const char* code;
        unsigned modifiers;
        std::string chars;
    };
    const Case cases[] = {
        // The digit row and the keypad with NumLock on: the digits themselves.
        {"8", "Digit8", 0, "8"},
        {"2", "Numpad2", 0, "2"},
        {"5", "Numpad5", 0, "5"},
        {".", "NumpadDecimal", 0, "."},
        {"+", "NumpadAdd", 0, "+"},
        // The keypad with NumLock off names the cursor keys it stands for.
        {"ArrowUp", "Numpad8", 0, Two(72)},
        {"ArrowDown", "Numpad2", 0, Two(80)},
        {"ArrowLeft", "Numpad4", 0, Two(75)},
        {"ArrowRight", "Numpad6", 0, Two(77)},
        {"Home", "Numpad7", 0, Two(71)},
        {"PageDown", "Numpad3", 0, Two(81)},
        {"Insert", "Numpad0", 0, Two(82)},
        {"Delete", "NumpadDecimal", 0, Two(83)},
        {"Clear", "Numpad5", 0, ""},
        {"Enter", "NumpadEnter", 0, "\r"},
        // Letters and punctuation, shifted or not; the blank.
        {"a", "KeyA", 0, "a"},
        {"Q", "KeyQ", 1, "Q"},
        {"!", "Digit1", 1, "!"},
        {"+", "Equal", 1, "+"},
        {" ", "Space", 0, " "},
        {"~", "Backquote", 1, "~"},
        // Control characters.
        {"Enter", "Enter", 0, "\r"},
        {"Escape", "Escape", 0, "\x1B"},
        {"Backspace", "Backspace", 0, "\b"},
        {"Tab", "Tab", 0, "\t"},
        {"a", "KeyA", 2, "\x01"},
        {"Z", "KeyZ", 3, "\x1A"},
        // A layout without Latin letters: the key's place counts.
        {"\xD1\x84", "KeyA", 2, "\x01"},
        // Cursor and function keys.
        {"ArrowUp", "ArrowUp", 0, Two(72)},
        {"End", "End", 0, Two(79)},
        {"PageUp", "PageUp", 0, Two(73)},
        {"F1", "F1", 0, Two(59)},
        {"F10", "F10", 0, Two(68)},
        {"F12", "F12", 0, Two(134)},
        {"ArrowLeft", "ArrowLeft", 2, Two(75)},
        // AltGr (Ctrl+Alt where the system says so) types its character; Alt with a letter
        // types the letter.
        {"@", "KeyQ", 6, "@"},
        {"x", "KeyX", 4, "x"},
        // Nothing: Ctrl with a character that is no letter, Meta, keys of no character the
        // game knows, characters beyond ASCII, dead keys and lone modifiers.
        {"2", "Digit2", 2, ""},
        {"a", "KeyA", 8, ""},
        {"\xC3\xA9", "Digit2", 0, ""},
        {"\xE2\x82\xAC", "KeyE", 6, ""},
        {"Dead", "BracketLeft", 0, ""},
        {"Shift", "ShiftLeft", 1, ""},
        {"Control", "ControlLeft", 2, ""},
        {"CapsLock", "CapsLock", 0, ""},
        {"Unidentified", "", 0, ""},
        {"", "", 0, ""},
    };
    for (const Case& c : cases) {
        WebKeyPress press = TranslateWebKey(c.key, c.code, c.modifiers);
        EXPECT_EQ(press.Chars, c.chars) << c.key << " " << c.code << " " << c.modifiers;
        EXPECT_FALSE(press.Fullscreen) << c.key;
    }
}

TEST(PageKeys, AltEnterAndF11BelongToThePage) {
    struct Case {
        const char* key;
        const char* code;
        unsigned modifiers;
    };
    for (Case c : {Case{"Enter", "Enter", WebAlt}, Case{"Enter", "NumpadEnter", WebAlt},
                   Case{"Enter", "Enter", WebAlt | WebCtrl}, Case{"F11", "F11", 0},
                   Case{"F11", "F11", WebShift}}) {
        WebKeyPress press = TranslateWebKey(c.key, c.code, c.modifiers);
        EXPECT_TRUE(press.Fullscreen) << c.key << " " << c.code << " " << c.modifiers;
        EXPECT_EQ(press.Chars, "") << "the game never sees it";
    }
}
} // namespace
