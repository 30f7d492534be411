/*
 * Turns a tape's text into steps and plays them to the program whenever it calls in: at the start,
 * when it finds no key, after a delay and after a frame. ParseTape checks and unescapes the whole
 * tape first, so Consult meets only well-formed steps. Delay and FrameDone move the virtual clock
 * before they call Consult, which runs steps until one has to wait for a later call. Stop and End
 * leave by throwing HeadlessStop, or abort where exceptions are off, so neither returns to its
 * caller.
 */
#include "platform/headless_backend.h"

#include <cstdio>
#include <cstdlib>

#include "platform/keyboard_feed.h"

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

// Fails on a backslash at the very end, an unknown letter after one, or an x without two hex
// digits; out then holds the part decoded so far.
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
            // Here i stands on the x, so both digits must lie inside the text: \x41 gives 4 * 16 +
            // 1 = 65, an "A".
            if (i + 2 >= in.size()) return false;
            int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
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
    size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && IsBlank(s[b - 1])) --b;
    if (a == b) return "expected a whole number";
    n = 0;
    for (size_t i = a; i < b; ++i) {
        if (s[i] < '0' || s[i] > '9') return "expected a whole number";
        n = n * 10 + (s[i] - '0');
        // Checked after each digit, so n never grows past ten times the limit plus 9 and cannot
        // overflow, however long the digits run.
        if (n > MaxTapeNumber) return "the number is larger than 1000000000";
    }
    return nullptr;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string KeyName(const std::string& key) {
    std::string name;
    char buf[8];
    for (unsigned char c : key) {
        // The backslash is escaped too, so a printed \x20 can only mean a space and never four
        // typed characters. A key of 0 and "H" becomes \x00H.
        if (c >= 33 && c < 127 && c != '\\')
            name += static_cast<char>(c);
        else {
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            name += buf;
        }
    }
    return name;
}
} // namespace

std::vector<std::string> SplitKeys(std::string_view text) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < text.size(); i += KeyLength(text, i))
        keys.emplace_back(text.substr(i, KeyLength(text, i)));
    return keys;
}

bool ParseTape(std::string_view text, Tape& tape, std::string& error) {
    // A failure further down leaves the steps read before the bad line in the tape.
    tape.Steps.clear();
    int lineNo = 0;
    while (!text.empty()) {
        size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        // The last line may lack its LF. npos + 1 would wrap to 0 and give the same text again
        // without end, so that case empties the text instead.
        text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t start = 0;
        while (start < line.size() && IsBlank(line[start])) ++start;
        // Only leading blanks go; trailing ones stay, because in a type step they are keys.
        line.remove_prefix(start);
        if (line.empty() || line.front() == '#') continue;
        size_t wordEnd = 0;
        while (wordEnd < line.size() && !IsBlank(line[wordEnd])) ++wordEnd;
        // A type text begins after exactly one space.
        if (wordEnd < line.size() && line[wordEnd] != ' ' && line.substr(0, wordEnd) == "type") {
            error = "tape line " + std::to_string(lineNo) + ": type is followed by a space";
            return false;
        }
        std::string_view word = line.substr(0, wordEnd);
        // Drops a single separator: "type" and two spaces before "a" types a space, then "a".
        std::string_view rest = wordEnd < line.size() ? line.substr(wordEnd + 1) : "";
        TapeStep step;
        step.Line = lineNo;
        auto fail = [&](const char* why) {
            error = "tape line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        if (word == "type") {
            step.Kind = StepKind::Type;
            if (!Unescape(rest, step.Text)) return fail("bad escape in type text");
        } else if (word == "frames" || word == "ms") {
            step.Kind = word == "frames" ? StepKind::Frames : StepKind::Ms;
            if (const char* why = ParseNumber(line.substr(wordEnd), step.N)) return fail(why);
        } else if (word == "wait") {
            step.Kind = StepKind::Wait;
            if (!Trim(rest).empty()) return fail("wait takes nothing after it");
        } else if (word == "dump" || word == "screen") {
            step.Kind = word == "dump" ? StepKind::Dump : StepKind::Screen;
            step.Text = std::string(Trim(rest));
            if (step.Text.empty()) return fail("expected a file name");
        } else {
            std::string name = KeyName(std::string(word.substr(0, 40)));
            if (word.size() > 40) name += "...";
            error = "tape line " + std::to_string(lineNo) + ": unknown step \"" + name +
                    "\" (the steps: type, frames, wait, ms, dump, screen)";
            return false;
        }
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

// The tape is held by reference, not copied, so it must outlive the backend.
HeadlessBackend::HeadlessBackend(const Tape& t, int64_t maxF, Writer w)
    : tape(t), maxFrames(maxF), writeOutput(std::move(w)) {}

void HeadlessBackend::Start() {
    Consult(Event::Start);
}

void HeadlessBackend::KeyboardEmpty(bool waiting) {
    // A single empty look leaves the tape alone. Only a repeated look or a blocking ReadKey passes
    // waiting as true.
    if (waiting) Consult(Event::KeyWait);
}

void HeadlessBackend::Delay(int ms) {
    if (ms > 0) units += static_cast<int64_t>(ms) * UnitsPerMs;
    Consult(Event::DelayEnd);
}

void HeadlessBackend::FrameDone() {
    ++frames;
    units += UnitsPerFrame;
    Consult(Event::FrameEnd);
    // Comes after Consult, so a tape that finishes on the very last allowed frame ends as Tape,
    // not as Limit.
    if (frames >= maxFrames) Stop(RunEnd::Limit);
}

void HeadlessBackend::End(int code) {
#if defined(__cpp_exceptions)
    throw HeadlessStop{RunEnd::Exit, code};
#else
    (void)code;
    std::abort();
#endif
}

void HeadlessBackend::Stop(RunEnd end) {
    if (OnStop) OnStop(end);
#if defined(__cpp_exceptions)
    throw HeadlessStop{end, 0};
#else
    std::abort();
#endif
}

void HeadlessBackend::NextStep() {
    ++current;
    // Makes Consult take fresh starting marks for the next step.
    stepStarted = false;
}

// A finished step continues the loop at the same virtual moment, so a type followed by a dump has
// no game time in between. A return hands control back to the game with the step still in hand.
void HeadlessBackend::Consult(Event event) {
    for (;;) {
        if (current >= tape.Steps.size()) Stop(RunEnd::Tape);
        const TapeStep& step = tape.Steps[current];
        if (!stepStarted) {
            // Frames and ms count from the moment the step is reached: "frames 3" reached at frame
            // 10 is done at frame 13.
            stepStarted = true;
            stepFrames = frames;
            stepUnits = units;
        }
        // Looked at anew for each step: after a type has filled the buffer, a following wait holds
        // until the game has taken those keys and waits again.
        bool waitingEmpty = event == Event::KeyWait && KeysWaiting().empty();
        switch (step.Kind) {
        case StepKind::Type: {
            // One report for the step, however many keys find the buffer full.
            std::string_view text = step.Text;
            int64_t dropped = 0;
            std::string firstDropped;
            for (size_t i = 0, n; i < text.size(); i += n) {
                n = KeyLength(text, i);
                // The loop goes on after a dropped key, since a shorter one may still fit: with
                // one place free, a two-character key is dropped but a plain "a" after it is
                // taken.
                if (TypeKey(text.substr(i, n))) continue;
                if (dropped++ == 0) firstDropped = KeyName(std::string(text.substr(i, n)));
            }
            if (dropped == 1)
                std::fprintf(stderr,
                             "lairs-replay: tape line %d: key %s dropped, the buffer is full\n",
                             step.Line, firstDropped.c_str());
            else if (dropped > 1)
                std::fprintf(stderr,
                             "lairs-replay: tape line %d: %lld keys dropped, the buffer is full "
                             "(the first: %s)\n",
                             step.Line, static_cast<long long>(dropped), firstDropped.c_str());
            NextStep();
            continue;
        }
        case StepKind::Dump:
        case StepKind::Screen:
            // The step is still the current one while its file is written, so CurrentStep names
            // it.
            if (!writeOutput(step.Kind, step.Text)) Stop(RunEnd::Output);
            NextStep();
            continue;
        case StepKind::Frames:
            if (frames - stepFrames >= step.N) {
                NextStep();
                continue;
            }
            // No frame passes while the game waits for a key, and no later step can type one
            // before this step is done.
            if (waitingEmpty) Stop(RunEnd::Blocked);
            return;
        case StepKind::Ms:
            // Time beyond the goal is not credited to the next step: "ms 10" needs 1010 units, so
            // frames alone finish it after two, at 2000.
            if (units - stepUnits >= step.N * UnitsPerMs) {
                NextStep();
                continue;
            }
            if (waitingEmpty) {
                // Jumps exactly to the step's end: "ms 50" begun at 1000 units sets 1000 + 5050 =
                // 6050. The test above failed, so the clock only moves forward.
                units = stepUnits + step.N * UnitsPerMs;
                NextStep();
                continue;
            }
            return;
        case StepKind::Wait:
            if (waitingEmpty) {
                NextStep();
                continue;
            }
            return;
        }
    }
}
