// The page's keys: a browser key event's key and code names, as fuzzed as the browser may send
// them, and its modifiers. What comes out must be what the keyboard buffer takes from a key
// (one character, or a 0 and a scan code the game knows); the page's full-screen keys and the
// browser's own keys (Tab, the function keys a browser uses, anything with Ctrl, Alt or Meta
// but AltGr's characters) type nothing; a printable character typed alone or with AltGr types
// itself. The input is the modifiers' byte, then the key's name and the code's, cut at a byte
// 0x1E.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/backends/web_keys.h"

namespace {
// The scan codes a key without a character may type.
bool KnownScanCode(unsigned char scan) {
    static const unsigned char known[] = {71, 72, 73, 75, 77, 79, 80, 81, 82, 83, 60, 62, 66, 67};
    return std::find(std::begin(known), std::end(known), scan) != std::end(known);
}

bool Printable(std::string_view key) {
    return key.size() == 1 && key[0] >= 32 && key[0] < 127;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    unsigned modifiers = data[0] & 31u;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string_view> parts = fuzz::SplitParts(rest, 2);
    std::string_view key = parts[0], code = parts.size() > 1 ? parts[1] : std::string_view();
    bool ctrl = modifiers & WebCtrl, alt = modifiers & WebAlt, meta = modifiers & WebMeta;
    bool altGr = (modifiers & WebAltGraph) || (ctrl && alt);

    WebKeyPress press = TranslateWebKey(key, code, modifiers);
    WebKeyPress again = TranslateWebKey(key, code, modifiers);
    if (press.Chars != again.Chars || press.Fullscreen != again.Fullscreen)
        fuzz::Fail("the same key types otherwise the second time");

    bool fullscreenKey = key == "F11" || (key == "Enter" && alt);
    if (press.Fullscreen != fullscreenKey) fuzz::Fail("the full-screen key taken or lost");
    if (press.Fullscreen && !press.Chars.empty()) fuzz::Fail("the full-screen key types keys");
    if (meta && !press.Chars.empty())
        fuzz::Fail("Meta with a key types %zu characters", press.Chars.size());
    const std::string& c = press.Chars;
    bool browsers = key == "Tab" || key == "F1" || key == "F3" || key == "F5" || key == "F6" ||
                    key == "F7" || key == "F10" || key == "F12";
    if (browsers && !c.empty()) fuzz::Fail("a key of the browser's types %zu characters", c.size());
    if ((ctrl || alt) && !(Printable(key) && altGr) && !c.empty())
        fuzz::Fail("a shortcut with Ctrl or Alt types %zu characters", c.size());
    if (c.size() > 2) fuzz::Fail("one key types %zu characters", c.size());
    if (c.size() == 2) {
        if (c[0] != 0 || !KnownScanCode(static_cast<unsigned char>(c[1])))
            fuzz::Fail("a two-character key that is no scan code: %d %d", c[0], c[1]);
        if (Printable(key)) fuzz::Fail("a printable key types a scan code");
    }
    if (c.size() == 1) {
        unsigned char typed = static_cast<unsigned char>(c[0]);
        bool itself = Printable(key) && c == key;
        bool control = (key == "Enter" && typed == 13) || (key == "Escape" && typed == 27) ||
                       (key == "Backspace" && typed == 8);
        if (!itself && !control) fuzz::Fail("the key types character %d", typed);
    }
    // A printable character alone (Shift aside) or with AltGr types itself.
    if (Printable(key) && !meta && (altGr || (!ctrl && !alt)) && c != key)
        fuzz::Fail("a printable key does not type itself");
    return 0;
}
