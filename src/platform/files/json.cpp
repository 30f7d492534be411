/*
 * Builds the quoted string byte by byte at the end of the caller's text; the returning form does
 * so from an empty one.
 */
#include "platform/files/json.h"

#include <cstdio>

void AppendJsonText(std::string& out, std::string_view bytes) {
    out += '"';
    for (char c : bytes) {
        // Where char is signed, 0xE9 would be negative and count as below 0x20.
        unsigned char b = static_cast<unsigned char>(c);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || (b >= 0x7F && b < 0xA0)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", b);
            out += buf;
        } else if (b < 0x80) {
            out += c;
        } else {
            // Two bytes from 0xA0 up: 0xE9 gives 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    out += '"';
}

std::string JsonText(std::string_view bytes) {
    std::string out;
    AppendJsonText(out, bytes);
    return out;
}
