/*
 * Turns a tape's text into a list of steps and steps back into tape lines. ParseTape cuts the text
 * into lines, matches each first word against StepWord, then lets Unescape, ParseNumber or Trim
 * check what follows; the first malformed line ends the parse with a message. StepLine goes the
 * other way, and TypeStepText escapes keys in forms that Unescape reads back. No state is kept
 * between calls.
 */
#include "platform/tape.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Resolves the escapes of a type text. False on an unknown escape, a lone backslash at the end or
// bad hex digits; out then holds the part read so far.
bool Unescape(std::string_view in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        if (++i >= in.size()) return false;
        switch (in[i]) {
        case '\\':
            out += '\\';
            break;
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            // Both digits must lie inside the text: for \x4, i is 1 and the size 3, so 3 >= 3
            // fails it.
            if (i + 2 >= in.size()) return false;
            int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            // Lands on the second digit, so that the loop's ++i goes on with the character after
            // it.
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// A whole number between blanks: 0 when it is one of at most MaxTapeNumber, else why not.
const char* ParseNumber(std::string_view s, int64_t& n) {
    size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && IsBlank(s[b - 1])) --b;
    if (a == b) return "expected a whole number";
    n = 0;
    for (size_t i = a; i < b; ++i) {
        if (s[i] < '0' || s[i] > '9') return "expected a whole number";
        n = n * 10 + (s[i] - '0');
        // Checked after every digit, so n stays within about ten times the limit and cannot
        // overflow however many digits come.
        if (n > MaxTapeNumber) return "the number is larger than 1000000000";
    }
    return nullptr;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

} // namespace

std::string KeyName(const std::string& key) {
    std::string name;
    char buf[8];
    // Unsigned, so that a byte above 127 prints as two hex digits, such as \xE9, instead of a
    // sign-extended value.
    for (unsigned char c : key) {
        if (c >= 33 && c < 127 && c != '\\')
            name += static_cast<char>(c);
        else {
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            name += buf;
        }
    }
    return name;
}

// A backslash is doubled and a blank becomes \x20, so blanks at either end of the keys stay
// visible on the tape line.
std::string TypeStepText(std::string_view keys) {
    std::string text;
    for (unsigned char c : keys) {
        if (c == '\\')
            text += "\\\\";
        else if (c > ' ' && c < 127)
            text += static_cast<char>(c);
        else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            text += buf;
        }
    }
    return text;
}

std::vector<std::string> SplitKeys(std::string_view text) {
    std::vector<std::string> keys;
    // KeyLength is at least 1, so the loop always advances; the bytes a, 0, H, b give three keys,
    // the middle one two bytes long.
    for (size_t i = 0; i < text.size(); i += KeyLength(text, i))
        keys.emplace_back(text.substr(i, KeyLength(text, i)));
    return keys;
}

bool ParseTape(std::string_view text, Tape& tape, std::string& error) {
    tape.Steps.clear();
    int lineNo = 0;
    while (!text.empty()) {
        size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        // Without a line end the text must be emptied here: npos + 1 wraps to 0 and would hand the
        // same text back for ever.
        text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t start = 0;
        while (start < line.size() && IsBlank(line[start])) ++start;
        line.remove_prefix(start);
        if (line.empty() || line.front() == '#') continue;
        size_t wordEnd = 0;
        while (wordEnd < line.size() && !IsBlank(line[wordEnd])) ++wordEnd;
        std::string_view word = line.substr(0, wordEnd);
        // Drops only one blank after the word, so a second blank in a type line is itself a key.
        std::string_view rest = wordEnd < line.size() ? line.substr(wordEnd + 1) : "";
        TapeStep step;
        step.Line = lineNo;
        auto fail = [&](const char* why) {
            error = "tape line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        const StepKind* kind = std::find_if(std::begin(StepKinds), std::end(StepKinds),
                                            [&](StepKind k) { return word == StepWord(k); });
        if (kind == std::end(StepKinds)) {
            // At most 40 characters are quoted, with control bytes made visible by KeyName, so a
            // garbled line still gives a readable message.
            std::string name = KeyName(std::string(word.substr(0, 40)));
            if (word.size() > 40) name += "...";
            std::string words;
            for (StepKind k : StepKinds)
                words += (words.empty() ? "" : ", ") + std::string(StepWord(k));
            error = "tape line " + std::to_string(lineNo) + ": unknown step \"" + name +
                    "\" (the steps: " + words + ")";
            return false;
        }
        step.Kind = *kind;
        switch (step.Kind) {
        case StepKind::Type:
            // A type text begins after exactly one space.
            if (wordEnd < line.size() && line[wordEnd] != ' ') {
                error = "tape line " + std::to_string(lineNo) + ": type is followed by a space";
                return false;
            }
            if (!Unescape(rest, step.Text)) return fail("bad escape in type text");
            break;
        case StepKind::Frames:
        case StepKind::Ms:
            // Takes everything from wordEnd on: ParseNumber skips the blanks itself and rejects an
            // empty rest.
            if (const char* why = ParseNumber(line.substr(wordEnd), step.N)) return fail(why);
            break;
        case StepKind::Wait:
            if (!Trim(rest).empty()) return fail("wait takes nothing after it");
            break;
        case StepKind::Dump:
        case StepKind::Screen:
            // Blanks at the ends go, those inside a file name stay.
            step.Text = std::string(Trim(rest));
            if (step.Text.empty()) return fail("expected a file name");
            break;
        }
        // Steps read before a malformed line stay in the tape when the parse fails.
        tape.Steps.push_back(std::move(step));
    }
    return true;
}

const char* StepWord(StepKind kind) {
    switch (kind) {
    case StepKind::Type:
        return "type";
    case StepKind::Frames:
        return "frames";
    case StepKind::Wait:
        return "wait";
    case StepKind::Ms:
        return "ms";
    case StepKind::Dump:
        return "dump";
    case StepKind::Screen:
        return "screen";
    }
    return "?";
}

const char* RunEndName(RunEnd end) {
    switch (end) {
    case RunEnd::Tape:
        return "tape";
    case RunEnd::Exit:
        return "exit";
    case RunEnd::Blocked:
        return "blocked";
    case RunEnd::Limit:
        return "limit";
    case RunEnd::Output:
        return "output";
    case RunEnd::Closed:
        return "closed";
    }
    return "";
}

// A type step without keys gives the word and one blank, which ParseTape reads back as an empty
// text.
std::string StepLine(const TapeStep& step) {
    std::string line = StepWord(step.Kind);
    switch (step.Kind) {
    case StepKind::Type:
        line += " " + TypeStepText(step.Text);
        break;
    case StepKind::Frames:
    case StepKind::Ms:
        line += " " + std::to_string(step.N);
        break;
    case StepKind::Wait:
        break;
    case StepKind::Dump:
    case StepKind::Screen:
        line += " " + step.Text;
        break;
    }
    return line + "\n";
}

std::string CommentLine(std::string_view text) {
    std::string line = "# ";
    for (char c : text) line += c == '\n' || c == '\r' ? ' ' : c;
    return line + "\n";
}
