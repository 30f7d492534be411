#include "platform/backends/web_keys.h"

namespace {
struct NamedKey {
    std::string_view Name;
    char Code;
};

// Keys with a control character of their own.
constexpr NamedKey ControlKeys[] = {
    {"Enter", '\r'},
    {"Escape", 27},
    {"Backspace", 8},
};

// Keys without a character and their scan codes, as the window types them. The function keys
// a browser uses (F1, F3, F5, F6, F7, F10, F12) are not here, nor F11, the page's fullscreen
// key.
constexpr NamedKey ScanCodeKeys[] = {
    {"ArrowUp", 72}, {"ArrowDown", 80}, {"ArrowLeft", 75}, {"ArrowRight", 77}, {"Home", 71},
    {"End", 79},     {"PageUp", 73},    {"PageDown", 81},  {"Insert", 82},     {"Delete", 83},
    {"F2", 60},      {"F4", 62},        {"F8", 66},        {"F9", 67},
};

// The key's code in the table; 0 when it is not there.
template <size_t N> char Lookup(const NamedKey (&table)[N], std::string_view key) {
    for (const NamedKey& named : table)
        if (named.Name == key) return named.Code;
    return 0;
}
} // namespace

// The key's place (code) decides nothing now: no key the game takes depends on it.
WebKeyPress TranslateWebKey(std::string_view key, [[maybe_unused]] std::string_view code,
                            unsigned modifiers) {
    WebKeyPress press;
    bool ctrl = modifiers & WebCtrl, alt = modifiers & WebAlt, meta = modifiers & WebMeta;
    if (key == "F11" || (key == "Enter" && alt)) {
        press.Fullscreen = true;
        return press;
    }
    if (meta) return press;
    // AltGr types a character: the event says so, or (as some systems report it) Ctrl and Alt
    // are held together.
    bool printable = key.size() == 1 && key[0] >= 32 && key[0] < 127;
    bool altGr = (modifiers & WebAltGraph) || (ctrl && alt);
    if (printable && altGr) {
        press.Chars = std::string(key);
        return press;
    }
    // Ctrl or Alt with any other key is a shortcut of the browser's.
    if (ctrl || alt) return press;
    if (printable) {
        press.Chars = std::string(key);
    } else if (char c = Lookup(ControlKeys, key)) {
        press.Chars = std::string(1, c);
    } else if (char scan = Lookup(ScanCodeKeys, key)) {
        press.Chars = std::string{'\0', scan};
    }
    return press;
}
