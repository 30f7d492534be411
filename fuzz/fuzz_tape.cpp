// The tape reader. A tape it takes is written out again in a plain form and must read back as
// the same steps; a tape it refuses names a line of the tape.
#include <cstdio>
#include <string>

#include "harness.h"
#include "platform/backends/headless_backend.h"

namespace {
std::string Plain(const Tape& tape) {
    std::string out;
    // The longest content is four characters, as in \x1f, and the closing zero.
    char hex[8];
    for (const TapeStep& s : tape.Steps) {
        switch (s.Kind) {
        case StepKind::Type:
            out += "type ";
            // Read as unsigned, byte 0x80 prints as \x80; a negative char would widen to an int
            // and print as \xffffff80, cut short by the buffer.
            for (unsigned char c : s.Text) {
                if (c == '\\') {
                    out += "\\\\";
                } else if (c >= 32 && c < 127) {
                    out += static_cast<char>(c);
                } else {
                    std::snprintf(hex, sizeof hex, "\\x%02x", c);
                    out += hex;
                }
            }
            break;
        case StepKind::Frames:
            out += "frames " + std::to_string(s.N);
            break;
        case StepKind::Ms:
            out += "ms " + std::to_string(s.N);
            break;
        case StepKind::Wait:
            out += "wait";
            break;
        case StepKind::Dump:
            out += "dump " + s.Text;
            break;
        case StepKind::Screen:
            out += "screen " + s.Text;
            break;
        }
        // CR LF: a name may itself end in a CR, and only one CR goes with the line end.
        out += "\r\n";
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Tape tape;
    std::string error;
    if (!ParseTape(text, tape, error)) {
        size_t lines = 1;
        for (char c : text) lines += c == '\n';
        unsigned long line = 0;
        if (std::sscanf(error.c_str(), "tape line %lu: ", &line) != 1 || line < 1 || line > lines)
            fuzz::Fail("a refusal that names no line of the tape: %s", error.c_str());
        return 0;
    }
    size_t lastLine = 0;
    for (const TapeStep& s : tape.Steps) {
        if ((s.Kind == StepKind::Frames || s.Kind == StepKind::Ms) &&
            (s.N < 0 || s.N > MaxTapeNumber))
            fuzz::Fail("line %d: number %lld out of bounds", s.Line, static_cast<long long>(s.N));
        if ((s.Kind == StepKind::Dump || s.Kind == StepKind::Screen) && s.Text.empty())
            fuzz::Fail("line %d: an output step without a file", s.Line);
        // Starting from 0, this demands lines of at least 1 that strictly grow, so two steps
        // cannot share a line.
        if (s.Line <= static_cast<int>(lastLine)) fuzz::Fail("line %d: steps out of order", s.Line);
        lastLine = static_cast<size_t>(s.Line);
        size_t keys = 0;
        // The walk ends only if KeyLength gives at least 1 at each position.
        for (size_t i = 0; i < s.Text.size(); i += KeyLength(s.Text, i)) ++keys;
        if (s.Kind == StepKind::Type && keys != SplitKeys(s.Text).size())
            fuzz::Fail("line %d: the keys counted two ways differ", s.Line);
    }
    Tape again;
    std::string plain = Plain(tape);
    if (!ParseTape(plain, again, error))
        fuzz::Fail("the plain form is refused: %s\n%s", error.c_str(), plain.c_str());
    // The loop below indexes both lists by the first one's size, so the sizes must agree before it
    // runs.
    if (again.Steps.size() != tape.Steps.size())
        fuzz::Fail("the plain form has %zu steps, not %zu", again.Steps.size(), tape.Steps.size());
    for (size_t i = 0; i < tape.Steps.size(); ++i) {
        const TapeStep &a = tape.Steps[i], &b = again.Steps[i];
        if (a.Kind != b.Kind || a.Text != b.Text || a.N != b.N)
            fuzz::Fail("step %zu (line %d) reads back otherwise", i + 1, a.Line);
    }
    return 0;
}
