// What the page's key presses type into the keyboard buffer: the window's characters and scan
// codes for the keys the game reads, from a browser key event's key and code names. The
// browser's own keys stay the browser's: they type nothing, and the page leaves them alone.
#pragma once
#include <string>
#include <string_view>

// The modifier keys held, as the page passes them. AltGraph is the key event's own word for
// AltGr (getModifierState("AltGraph")).
enum WebModifier : unsigned {
    WebShift = 1,
    WebCtrl = 2,
    WebAlt = 4,
    WebMeta = 8,
    WebAltGraph = 16
};

struct WebKeyPress {
    std::string Chars;       // the characters typed: one, or a 0 and a scan code; or none
    bool Fullscreen = false; // Alt+Enter or F11: the page's own key, not the game's
};

// A key press. key is the event's key name ("a", "8", "Enter", "ArrowUp", "F11"), code the
// physical key's name ("KeyA", "Numpad8"), both as UTF-8. The keypad needs nothing more: with
// NumLock on its keys are named by their digits, with NumLock off by the cursor keys they
// stand for. Printable ASCII characters type themselves (with AltGr too); Enter 13, Escape 27,
// Backspace 8; keys without a character give 0 and their scan code (Up 72, Down 80, Left 75,
// Right 77, Home 71, End 79, PgUp 73, PgDn 81, Ins 82, Del 83, F2 60, F4 62, F8 66, F9 67).
// The browser's keys type nothing: Tab, every key with Ctrl, Alt or Meta (reload, the address
// bar, find, zoom, print, save, back and forward, the developer tools), and the function keys
// a browser uses by themselves (F1 help, F3 find, F5 reload, F6 the address bar, F7 caret
// browsing, F10 the menu, F12 the developer tools). Everything else types nothing either.
WebKeyPress TranslateWebKey(std::string_view key, std::string_view code, unsigned modifiers);
