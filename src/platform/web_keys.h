// What the page's key presses type into the keyboard buffer: the same characters and scan
// codes as the window's keys, from a browser key event's key and code names.
#pragma once
#include <string>
#include <string_view>

// The modifier keys held, as the page passes them.
enum WebModifier : unsigned { WebShift = 1, WebCtrl = 2, WebAlt = 4, WebMeta = 8 };

struct WebKeyPress {
    std::string Chars;       // the characters typed: one, or a 0 and a scan code; or none
    bool Fullscreen = false; // Alt+Enter or F11: the page's own key, not the game's
};

// A key press. key is the event's key name ("a", "8", "Enter", "ArrowUp", "F11"), code the
// physical key's name ("KeyA", "Numpad8"), both as UTF-8. The keypad needs nothing more: with
// NumLock on its keys are named by their digits, with NumLock off by the cursor keys they
// stand for. Printable ASCII characters type themselves (not with Ctrl alone or with Meta);
// Enter 13, Escape 27, Backspace 8, Tab 9, Ctrl+A..Z 1..26; keys without a character give 0
// and their scan code (Up 72, Down 80, Left 75, Right 77, Home 71, End 79, PgUp 73, PgDn 81,
// Ins 82, Del 83, F1..F10 59..68, F12 134). Everything else types nothing.
WebKeyPress TranslateWebKey(std::string_view key, std::string_view code, unsigned modifiers);
