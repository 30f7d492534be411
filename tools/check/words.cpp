/*
 * Turns cell codes, characters, names, counts and ranges into short English phrases for messages.
 * Each function builds a new string from its arguments and keeps no state, so they can be called
 * in any order. LevelTitle relies on Quoted to keep odd bytes in a name readable.
 */
#include <cctype>
#include <cstdio>
#include <string>

#include "check/internal.h"
#include "data/cell_kinds.h"
#include "data/level_loader.h"

namespace levelcheck {

// A one-word name as the game's code spells the kind (Wall), a longer one as it stands.
std::string CodeName(uint8_t code) {
    const CellKind* kind = KindOfCode(code);
    if (!kind) return "code " + std::to_string(code);
    std::string name = kind->Name;
    if (name.find(' ') == std::string::npos) name[0] = static_cast<char>(std::toupper(name[0]));
    return name + " (" + std::to_string(code) + ")";
}

std::string CharName(char c) {
    unsigned char b = static_cast<unsigned char>(c);
    if (c == ' ') return "a blank";
    if (c == '\t') return "a tab";
    if (c == '\n') return "a line feed";
    if (c == '\0') return "a zero byte";
    if (b >= 33 && b < 127) return std::string("\"") + c + "\"";
    return "byte " + std::to_string(b);
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        unsigned char b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 32 || b >= 127) {
            // Through unsigned char byte 200 gives \xC8, not a sign-extended value; four
            // characters and the closing zero fit.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string LevelTitle(const Level& level) {
    // The name is cut before quoting, so the limit counts its own bytes and escapes can make the
    // title longer.
    return "level " + std::to_string(level.Number) + " " +
           Quoted(level.Name.substr(0, static_cast<size_t>(LineLimit)));
}

std::string Range(const char* one, const char* many, int from, int to) {
    // Equal or reversed ends show from alone: 3 and 5 give 3..5, 3 and 3 give 3.
    if (to > from)
        return std::string(many) + " " + std::to_string(from) + ".." + std::to_string(to);
    return std::string(one) + " " + std::to_string(from);
}

} // namespace levelcheck
