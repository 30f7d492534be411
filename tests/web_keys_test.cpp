// What the page's keys type into the game's keyboard buffer: the window's characters for the
// keys the game reads; the browser's own keys type nothing.
#include <gtest/gtest.h>

#include "platform/backends/web_keys.h"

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
        // Cursor keys and the function keys no browser uses, shifted or not.
        {"ArrowUp", "ArrowUp", 0, Two(72)},
        {"ArrowLeft", "ArrowLeft", 1, Two(75)},
        {"End", "End", 0, Two(79)},
        {"PageUp", "PageUp", 0, Two(73)},
        {"F2", "F2", 0, Two(60)},
        {"F4", "F4", 0, Two(62)},
        {"F8", "F8", 0, Two(66)},
        {"F9", "F9", 1, Two(67)},
        // AltGr types its character, whether the event names it or (as some systems report
        // it) Ctrl and Alt are held together.
        {"@", "KeyQ", WebAltGraph, "@"},
        {"@", "KeyQ", 6, "@"},
        {"{", "Digit7", WebAltGraph | WebShift, "{"},
        // Nothing: the browser's keys. Tab moves the focus; reload, the address bar, find, zoom,
        // the developer tools, back and forward, print, save, tabs; the function keys the
        // browser uses alone or with Shift.
        {"Tab", "Tab", 0, ""},
        {"Tab", "Tab", 1, ""},
        {"F5", "F5", 0, ""},
        {"r", "KeyR", 2, ""},
        {"R", "KeyR", 3, ""},
        {"l", "KeyL", 2, ""},
        {"d", "KeyD", 4, ""},
        {"f", "KeyF", 2, ""},
        {"F3", "F3", 0, ""},
        {"=", "Equal", 2, ""},
        {"-", "Minus", 2, ""},
        {"0", "Digit0", 2, ""},
        {"F12", "F12", 0, ""},
        {"I", "KeyI", 3, ""},
        {"ArrowLeft", "ArrowLeft", 4, ""},
        {"ArrowRight", "ArrowRight", 4, ""},
        {"p", "KeyP", 2, ""},
        {"s", "KeyS", 2, ""},
        {"PageDown", "PageDown", 2, ""},
        {"F1", "F1", 0, ""},
        {"F6", "F6", 0, ""},
        {"F7", "F7", 0, ""},
        {"F10", "F10", 0, ""},
        {"F5", "F5", 1, ""},
        {"Escape", "Escape", 2, ""},
        {"x", "KeyX", 4, ""},
        {"\xD1\x84", "KeyA", 2, ""},
        // Nothing either: Meta, keys of no character the game knows, characters beyond ASCII,
        // dead keys and lone modifiers.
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
