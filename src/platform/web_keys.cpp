#include "platform/web_keys.h"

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
    {"Tab", 9},
};

// Keys without a character and their scan codes. F11 is the page's fullscreen key.
constexpr NamedKey ScanCodeKeys[] = {
    {"ArrowUp", 72},    {"ArrowDown", 80}, {"ArrowLeft", 75},
    {"ArrowRight", 77}, {"Home", 71},      {"End", 79},
    {"PageUp", 73},     {"PageDown", 81},  {"Insert", 82},
    {"Delete", 83},     {"F1", 59},        {"F2", 60},
    {"F3", 61},         {"F4", 62},        {"F5", 63},
    {"F6", 64},         {"F7", 65},        {"F8", 66},
    {"F9", 67},         {"F10", 68},       {"F12", static_cast<char>(134)},
};

// The key's code in the table; 0 when it is not there.
template <size_t N> char Lookup(const NamedKey (&table)[N], std::string_view key) {
    for (const NamedKey& named : table)
        if (named.Name == key) return named.Code;
    return 0;
}

// Ctrl with a letter: 0 for a, 25 for z; -1 for anything else. The layout's letter counts; a
// layout without Latin letters falls back on the key's place ("KeyA" .. "KeyZ").
int ControlLetter(std::string_view key, std::string_view code) {
    if (key.size() == 1) {
        char c = key[0];
        if (c >= 'a' && c <= 'z') return c - 'a';
        if (c >= 'A' && c <= 'Z') return c - 'A';
    }
    bool latin = !key.empty() && static_cast<unsigned char>(key[0]) < 128;
    if (!latin && code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' &&
        code[3] <= 'Z')
        return code[3] - 'A';
    return -1;
}
} // namespace

WebKeyPress TranslateWebKey(std::string_view key, std::string_view code, unsigned modifiers) {
    WebKeyPress press;
    bool ctrl = modifiers & WebCtrl, alt = modifiers & WebAlt, meta = modifiers & WebMeta;
    if (key == "F11" || (key == "Enter" && alt)) {
        press.Fullscreen = true;
        return press;
    }
    if (meta) return press;
    bool ctrlAlone = ctrl && !alt;
    if (ctrlAlone) {
        if (int letter = ControlLetter(key, code); letter >= 0) {
            press.Chars = std::string(1, static_cast<char>(letter + 1));
            return press;
        }
    }
    if (key.size() == 1 && key[0] >= 32 && key[0] < 127) {
        // Ctrl with a character that is no letter types nothing; with Alt (AltGr) it does.
        if (!ctrlAlone) press.Chars = std::string(key);
    } else if (char c = Lookup(ControlKeys, key)) {
        press.Chars = std::string(1, c);
    } else if (char scan = Lookup(ScanCodeKeys, key)) {
        press.Chars = std::string{'\0', scan};
    }
    return press;
}
