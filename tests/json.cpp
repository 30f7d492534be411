/*
 * Parses JSON text into a tree of JsonValue nodes, and compares two such trees to list their
 * differences as readable lines. ParseJson runs a recursive descent reader over the text, with one
 * offset shared by all its steps, and accepts the text only when nothing but blanks follows the
 * first value. JsonDifferences walks an expected and an actual tree side by side, growing a path
 * as it descends, and uses JsonToText to word each mismatch.
 */
#include "json.h"

#include <cstdio>
#include <cstdlib>

namespace {
// Holds the text by reference, so the string must outlive the reader. The steps return true with i
// just past what they took, or false through Fail; callers pass a false straight up.
struct Reader {
    const std::string& s;
    size_t i = 0;
    std::string error;

    void Blanks() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
    }
    // Keeps only the first reason. It returns false so that a caller can report and leave in one
    // statement.
    bool Fail(const char* why) {
        if (error.empty()) error = std::string(why) + " at offset " + std::to_string(i);
        return false;
    }
    // Writes one to three bytes by the size of cp: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82
    // AC.
    static void Utf8(std::string& out, unsigned cp) {
        if (cp < 0x80)
            out += static_cast<char>(cp);
        else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    bool Text(std::string& out) {
        if (i >= s.size() || s[i] != '"') return Fail("expected a string");
        ++i;
        while (i < s.size() && s[i] != '"') {
            if (s[i] != '\\') {
                out += s[i++];
                continue;
            }
            if (++i >= s.size()) return Fail("bad escape");
            char e = s[i++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                // i already stands past the 'u'. Four characters ending exactly at the end of the
                // text pass here, and the missing quote is then reported after the loop.
                if (i + 4 > s.size()) return Fail("bad \\u escape");
                Utf8(out, static_cast<unsigned>(std::strtoul(s.substr(i, 4).c_str(), nullptr, 16)));
                i += 4;
                break;
            }
            default:
                return Fail("bad escape");
            }
        }
        if (i >= s.size()) return Fail("unterminated string");
        ++i;
        return true;
    }
    bool Value(JsonValue& v) {
        Blanks();
        if (i >= s.size()) return Fail("unexpected end");
        char c = s[i];
        if (c == '{') {
            v.Type = JsonValue::Object;
            ++i;
            Blanks();
            // The empty object must be taken before the loop, which demands a key on each turn;
            // for that reason {"a":1,} fails with "expected a string".
            if (i < s.size() && s[i] == '}') return ++i, true;
            for (;;) {
                Blanks();
                std::string key;
                if (!Text(key)) return false;
                Blanks();
                if (i >= s.size() || s[i] != ':') return Fail("expected ':'");
                ++i;
                if (!Value(v.Fields[key])) return false;
                Blanks();
                if (i < s.size() && s[i] == ',') {
                    ++i;
                    continue;
                }
                if (i < s.size() && s[i] == '}') return ++i, true;
                return Fail("expected ',' or '}'");
            }
        }
        if (c == '[') {
            v.Type = JsonValue::Array;
            ++i;
            Blanks();
            if (i < s.size() && s[i] == ']') return ++i, true;
            for (;;) {
                // The element is appended first and filled in place, so a failed parse leaves a
                // partly filled tree behind.
                v.Items.emplace_back();
                if (!Value(v.Items.back())) return false;
                Blanks();
                if (i < s.size() && s[i] == ',') {
                    ++i;
                    continue;
                }
                if (i < s.size() && s[i] == ']') return ++i, true;
                return Fail("expected ',' or ']'");
            }
        }
        if (c == '"') {
            v.Type = JsonValue::String;
            return Text(v.Str);
        }
        // compare clamps the length to what is left, so a tail shorter than four characters simply
        // doesn't match.
        if (s.compare(i, 4, "null") == 0) {
            v.Type = JsonValue::Null;
            i += 4;
            return true;
        }
        // Whatever is left must be a number. strtod stops at the string's closing zero byte, and
        // an unmoved end means no digits were found, as with true or false.
        char* end = nullptr;
        v.Num = std::strtod(s.c_str() + i, &end);
        if (end == s.c_str() + i) return Fail("unexpected character");
        v.Type = JsonValue::Number;
        i = static_cast<size_t>(end - s.c_str());
        return true;
    }
};
} // namespace

// On success error comes back empty, replacing any earlier message.
bool ParseJson(const std::string& text, JsonValue& value, std::string& error) {
    Reader r{text, 0, {}};
    bool ok = r.Value(value);
    r.Blanks();
    if (ok && r.i != text.size()) ok = r.Fail("text after the value");
    error = r.error;
    return ok;
}

std::string JsonToText(const JsonValue& v) {
    switch (v.Type) {
    case JsonValue::Null:
        return "null";
    case JsonValue::Number: {
        char buf[32];
        // 17 significant digits tell any two different doubles apart, so 0.1 prints as
        // 0.10000000000000001; the longest result fits the buffer.
        std::snprintf(buf, sizeof buf, "%.17g", v.Num);
        return buf;
    }
    case JsonValue::String:
        // The string goes in unescaped: this text is for messages, not for parsing again.
        return "\"" + v.Str + "\"";
    case JsonValue::Array:
        return "[" + std::to_string(v.Items.size()) + " items]";
    case JsonValue::Object:
        return "{" + std::to_string(v.Fields.size()) + " fields}";
    }
    return "?";
}

// Appends to out without clearing it. Starting from an empty path, a nested mismatch is named like
// levels[0].row.
void JsonDifferences(const JsonValue& e, const JsonValue& a, const std::string& path,
                     std::vector<std::string>& out) {
    // Values of different types have no children to pair up, so one line covers the whole subtree.
    if (e.Type != a.Type) {
        out.push_back(path + ": expected " + JsonToText(e) + ", got " + JsonToText(a));
        return;
    }
    switch (e.Type) {
    case JsonValue::Null:
        return;
    case JsonValue::Number:
    case JsonValue::String:
        if (e.Num != a.Num || e.Str != a.Str)
            out.push_back(path + ": expected " + JsonToText(e) + ", got " + JsonToText(a));
        return;
    case JsonValue::Array:
        // A length mismatch is reported once, then the shared leading elements are still compared:
        // with 3 against 2 items, indexes 0 and 1.
        if (e.Items.size() != a.Items.size())
            out.push_back(path + ": expected " + JsonToText(e) + ", got " + JsonToText(a));
        for (size_t k = 0; k < e.Items.size() && k < a.Items.size(); ++k)
            JsonDifferences(e.Items[k], a.Items[k], path + "[" + std::to_string(k) + "]", out);
        return;
    case JsonValue::Object:
        for (const auto& [key, value] : e.Fields) {
            auto it = a.Fields.find(key);
            if (it == a.Fields.end())
                out.push_back(path + "." + key + ": missing");
            else
                JsonDifferences(value, it->second, path.empty() ? key : path + "." + key, out);
        }
        // The first pass handled the keys both sides have, so this one looks only for extra keys
        // and reports nothing twice.
        for (const auto& [key, value] : a.Fields)
            if (!e.Fields.count(key)) out.push_back(path + "." + key + ": not expected");
        return;
    }
}
