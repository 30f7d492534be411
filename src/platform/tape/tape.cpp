/*
 * Reads a tape file into steps, writes steps back as tape lines and words the warnings about a
 * tape that can be played but may go differently. ReadTapeFile loads the text and hands it to
 * ParseTape, which resets the tape, takes the levels size and CRC from the first line through
 * ReadHeading and then reads step by step. A malformed line fails the parse, except an
 * unterminated last one, which is noted in CutLine and CutWhy. After a successful parse,
 * CutLineWarning and LevelsWarning turn those fields into a message or an empty string.
 */
#include "platform/tape/tape.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <iterator>

#include "platform/files/files.h"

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
            if (i + 2 >= in.size()) return false;
            int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            // \x41 gives 4 * 16 + 1 = 65, the letter A; the cast keeps values above 127 as the
            // same byte.
            out += static_cast<char>(hi * 16 + lo);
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
    // a and b close in on the digits from both ends; if they meet, there were only blanks or
    // nothing.
    size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && IsBlank(s[b - 1])) --b;
    if (a == b) return "expected a whole number";
    n = 0;
    for (size_t i = a; i < b; ++i) {
        if (s[i] < '0' || s[i] > '9') return "expected a whole number";
        // n was at most MaxTapeNumber before this line, so the result stays near ten billion, far
        // inside int64_t, before the check below stops it.
        n = n * 10 + (s[i] - '0');
        if (n > MaxTapeNumber) return "the number is larger than 1000000000";
    }
    return nullptr;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A recording's first line: "# Recorded by lairs ... (N bytes, CRC-32 XXXXXXXX)".
void ReadHeading(std::string_view line, Tape& tape) {
    if (line.substr(0, 20) != "# Recorded by lairs " || line.empty() || line.back() != ')') return;
    // The last bracket counts, so a file name holding one of its own, as in "my (old) set", does
    // not mislead the search.
    size_t open = line.rfind(" (");
    if (open == std::string_view::npos) return;
    // "N bytes, CRC-32 XXXXXXXX": the size in digits, the CRC in eight lower-case hex digits.
    // (Read by hand: sscanf would bring the whole of scanf, floating point too, to the page.)
    std::string_view sum = line.substr(open + 2, line.size() - open - 3);
    unsigned long long bytes = 0;
    // from_chars takes the leading digits and no sign or blank; end points at the first character
    // after them, and a number too large for bytes is reported in problem.
    auto [end, problem] = std::from_chars(sum.data(), sum.data() + sum.size(), bytes);
    if (problem != std::errc() || end == sum.data()) return;
    std::string_view rest = sum.substr(static_cast<size_t>(end - sum.data()));
    constexpr std::string_view Middle = " bytes, CRC-32 ";
    // The length must match exactly, so a CRC of seven or nine digits is refused as well as other
    // words.
    if (rest.substr(0, Middle.size()) != Middle || rest.size() != Middle.size() + 8) return;
    uint32_t crc = 0;
    for (char c : rest.substr(Middle.size())) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return;
        // Each digit shifts in four bits, so eight fill the 32 bits exactly and none are lost.
        crc = crc << 4 | static_cast<uint32_t>(digit);
    }
    // Set only once the whole line has passed; a heading that does not fit is no error and leaves
    // these fields untouched.
    tape.HasLevels = true;
    tape.LevelsBytes = bytes;
    tape.LevelsCrc = crc;
}

} // namespace

std::string KeyName(const std::string& key) {
    std::string name;
    char buf[8];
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

// Each branch yields text that Unescape turns back into the same byte; a blank is written \x20, so
// it stays visible at a line's end.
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
    for (size_t i = 0; i < text.size(); i += KeyLength(text, i))
        keys.emplace_back(text.substr(i, KeyLength(text, i)));
    return keys;
}

bool ParseTape(std::string_view text, Tape& tape, std::string& error) {
    // A tape used before must not keep its old steps, cut line or levels, since the warnings read
    // those fields later.
    tape = Tape{};
    if (text.size() > MaxTapeBytes) {
        error = "the tape is " + std::to_string(text.size()) +
                " bytes long; a tape holds at most " + std::to_string(MaxTapeBytes);
        return false;
    }
    int lineNo = 0;
    while (!text.empty()) {
        size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        // Kept for fail, which runs after text has moved on: only a line without LF may be taken
        // as cut short.
        bool last = lf == std::string_view::npos;
        text = last ? std::string_view{} : text.substr(lf + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Must come before the skip of # lines, and after the CR is gone, since ReadHeading wants
        // a closing bracket as the last character.
        if (lineNo == 1) ReadHeading(line, tape);
        size_t start = 0;
        while (start < line.size() && IsBlank(line[start])) ++start;
        line.remove_prefix(start);
        if (line.empty() || line.front() == '#') continue;
        size_t wordEnd = 0;
        while (wordEnd < line.size() && !IsBlank(line[wordEnd])) ++wordEnd;
        std::string_view word = line.substr(0, wordEnd);
        std::string_view rest = wordEnd < line.size() ? line.substr(wordEnd + 1) : "";
        TapeStep step;
        step.Line = lineNo;
        // A last line without its line end that is no whole step was cut short in writing:
        // it is left out, and the tape is what comes before it.
        auto fail = [&](const std::string& why) {
            // Returning true here makes ParseTape itself succeed: "frames 10", LF, "fra" gives one
            // step and CutLine 2, while the same "fra" followed by LF is an error.
            if (last) {
                tape.CutLine = lineNo;
                tape.CutWhy = why;
                return true;
            }
            error = "tape line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        const StepKind* kind = std::find_if(std::begin(StepKinds), std::end(StepKinds),
                                            [&](StepKind k) { return word == StepWord(k); });
        if (kind == std::end(StepKinds)) {
            std::string name = KeyName(std::string(word.substr(0, 40)));
            if (word.size() > 40) name += "...";
            std::string words;
            for (StepKind k : StepKinds)
                words += (words.empty() ? "" : ", ") + std::string(StepWord(k));
            return fail("unknown step \"" + name + "\" (the steps: " + words + ")");
        }
        step.Kind = *kind;
        switch (step.Kind) {
        case StepKind::Type:
            // A type text begins after exactly one space.
            if (wordEnd < line.size() && line[wordEnd] != ' ')
                return fail("type is followed by a space");
            if (!Unescape(rest, step.Text)) return fail("bad escape in type text");
            break;
        case StepKind::Frames:
        case StepKind::Ms:
            // An unterminated "frames" has an empty rest here and so counts as cut, not as zero.
            if (const char* why = ParseNumber(line.substr(wordEnd), step.N)) return fail(why);
            break;
        case StepKind::Wait:
            if (!Trim(rest).empty()) return fail("wait takes nothing after it");
            break;
        case StepKind::Dump:
        case StepKind::Screen:
            step.Text = std::string(Trim(rest));
            if (step.Text.empty()) return fail("expected a file name");
            break;
        }
        tape.Steps.push_back(std::move(step));
    }
    return true;
}

std::string CutLineWarning(const Tape& tape) {
    // Lines count from 1, so 0 is free to mean that none was cut.
    if (tape.CutLine == 0) return "";
    return "tape line " + std::to_string(tape.CutLine) +
           " is cut short and left out, the tape played up to it: " + tape.CutWhy;
}

std::string LevelsWarning(const Tape& tape, const char* levelsPath) {
    uint32_t crc = 0;
    uint64_t bytes = 0;
    // HasLevels is tested first, so a tape that names no levels costs no reading of the file.
    if (!tape.HasLevels || !FileCrc32(levelsPath, crc, bytes)) return "";
    if (crc == tape.LevelsCrc && bytes == tape.LevelsBytes) return "";
    // snprintf cuts a message that a long path would push past 399 characters.
    char text[400];
    std::snprintf(text, sizeof text,
                  "the tape was recorded with other levels (%" PRIu64 " bytes, CRC-32 %08" PRIx32
                  ") than %s (%" PRIu64 " bytes, CRC-32 %08" PRIx32
                  "): the game may go otherwise than it went",
                  tape.LevelsBytes, tape.LevelsCrc, levelsPath, bytes, crc);
    return text;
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
        // No escaping here: ParseTape trims a file name but resolves no escapes in it.
        line += " " + step.Text;
        break;
    }
    return line + "\n";
}

std::string CommentLine(std::string_view text) {
    std::string line = "# ";
    // Each line-end character gives one blank, so CR LF leaves two and the length is kept.
    for (char c : text) line += c == '\n' || c == '\r' ? ' ' : c;
    return line + "\n";
}

bool ReadTapeFile(const std::string& path, Tape& tape, std::string& error) {
    std::string text, why;
    if (!ReadWholeFile(path.c_str(), text, why, MaxTapeBytes, "a tape")) {
        error = "cannot read tape " + path + ": " + why;
        return false;
    }
    // ParseTape reuses why, so the message gets the path in front of the parser's own words.
    if (!ParseTape(text, tape, why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}
