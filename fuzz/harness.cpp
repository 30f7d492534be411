/*
 * Sets up the process for a fuzz run and gives the targets their shared checks. PrepareScratchGame
 * comes first: it reads the shipped files into memory, opens the start and scratch folders and
 * fills the scratch one through WriteFile. InScratchGame then moves between the two by the open
 * descriptors, and WriteFile remembers what it wrote so that equal bytes cost nothing. Setup
 * errors and broken rules alike end in Fail, which does not return.
 */
#include "harness.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "data/game_state.h"
#include "platform/keys/keyboard_feed.h"

namespace fs = std::filesystem;

namespace fuzz {
namespace {
// Empty until the folder exists, which also tells PrepareScratchGame whether it has run.
std::string scratch;
std::map<std::string, std::string> shipped;
std::map<std::string, std::string> written; // what each file holds now
int startFolder = -1, scratchFolder = -1;

// A file that cannot be opened gives an empty string, which PrepareScratchGame takes as missing.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The error_code form reports a failed removal without throwing, since an exception leaving an
// exit handler would terminate the program.
void RemoveScratch() {
    std::error_code ec;
    if (!scratch.empty()) fs::remove_all(scratch, ec);
}
} // namespace

void PrepareScratchGame(int* argc, char*** argv) {
    if (!scratch.empty()) return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lairs-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) Fail("cannot make a scratch folder in %s", pattern.c_str());
    scratch = pattern;
    std::atexit(RemoveScratch);
    fs::path game = fs::path(LAIRS_SOURCE_DIR) / "game";
    for (const char* name : {"Chars/OUT_TEXT.txt", "Chars/picture.txt", "Chars/actor.txt",
                             "Chars/levels.txt", "gothiceng.jhf", "rowmant.jhf"}) {
        shipped[name] = ReadAll(game / name);
        if (shipped[name].empty()) Fail("the shipped %s is missing or empty", name);
    }
    fs::create_directories(fs::path(scratch) / "Chars");
    // Must be opened before the first InScratchGame, while "." is still the folder the run began
    // in.
    startFolder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    scratchFolder = open(scratch.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (startFolder < 0 || scratchFolder < 0) Fail("cannot open the scratch folder");
    {
        // WriteFile takes names relative to the working directory. The block ends before
        // current_path is read below, which has to give the start folder again.
        InScratchGame inside;
        for (const auto& [name, bytes] : shipped) WriteFile(name, bytes);
    }
    if (!argc || !argv) return;
    for (int i = 1; i < *argc; ++i)
        if (std::string_view((*argv)[i]).starts_with("-artifact_prefix=")) return;
    // Static because argv goes on pointing into both after the return. The list ends in a null
    // that argc does not count.
    static std::vector<char*> args;
    static std::string prefix = "-artifact_prefix=" + fs::current_path().string() + "/";
    args.assign(*argv, *argv + *argc);
    args.push_back(prefix.data());
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
}

InScratchGame::InScratchGame() {
    if (scratchFolder < 0 || fchdir(scratchFolder) != 0) Fail("cannot enter the scratch folder");
}

// Goes back to the start folder, not to the one before, so two lifetimes must not nest: the end of
// the inner would take the outer out of the scratch folder.
InScratchGame::~InScratchGame() {
    if (fchdir(startFolder) != 0) Fail("cannot leave the scratch folder");
}

const std::string& Shipped(const std::string& relative) {
    auto it = shipped.find(relative);
    if (it == shipped.end()) Fail("no shipped file %s", relative.c_str());
    return it->second;
}

void WriteFile(const std::string& relative, std::string_view bytes) {
    // Only writes made here are known. A file that other code changes under the same name would
    // still count as holding the old bytes.
    auto it = written.find(relative);
    if (it != written.end() && it->second == bytes) return;
    FILE* f = std::fopen(relative.c_str(), "wb");
    if (!f) Fail("cannot write %s in the scratch folder", relative.c_str());
    // Buffered bytes may fail to reach the disk only at fclose, so its result counts too. The
    // record below is made only after both succeed.
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        Fail("cannot write %s in the scratch folder", relative.c_str());
    written[relative] = std::string(bytes);
}

std::vector<std::string_view> SplitParts(std::string_view data, size_t maxParts) {
    std::vector<std::string_view> parts;
    // Stops one short to leave room for the rest. With maxParts 3, a, b, c and d between
    // separators give a, b and "c 0x1E d"; with 0 or 1 the whole input is one part. The parts are
    // views, valid as long as data's bytes.
    while (parts.size() + 1 < maxParts) {
        size_t sep = data.find('\x1e');
        if (sep == std::string_view::npos) break;
        parts.push_back(data.substr(0, sep));
        data.remove_prefix(sep + 1);
    }
    parts.push_back(data);
    return parts;
}

void Fail(const char* format, ...) {
    // abort need not flush stdio buffers, so console text still waiting is written first.
    std::fflush(stdout);
    va_list args;
    va_start(args, format);
    std::fputs("lairs fuzz: broken rule: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputs("\n", stderr);
    va_end(args);
    std::abort();
}

void QuietOutput() {
    if (std::getenv("LAIRS_FUZZ_VERBOSE")) return;
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        // Replaces the descriptor itself, so direct writes to it vanish as well as printf's. If
        // /dev/null does not open, stdout stays as it was.
        dup2(null, STDOUT_FILENO);
        close(null);
    }
}

namespace {
// A recursive descent over t that builds nothing: each method moves i past what it accepts, and i
// never passes t.size(). After a failure i stays where reading stopped, which IsJson reports.
struct JsonReader {
    std::string_view t;
    size_t i = 0;
    int depth = 0;
    void Blank() {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
    }
    bool Eat(char c) {
        if (i < t.size() && t[i] == c) return ++i, true;
        return false;
    }
    bool Word(std::string_view w) {
        if (t.substr(i, w.size()) != w) return false;
        i += w.size();
        return true;
    }
    // The rest of a UTF-8 sequence that began with lead: the shortest form, no surrogate.
    bool Utf8(unsigned char lead) {
        // Continuation bytes and the leads C0 and C1, which could only begin overlong forms, give
        // -1.
        int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
        if (more < 0 || lead > 0xF4 || i + more > t.size()) return false;
        // Keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three more bytes. C3
        // A9 gives 3 << 6 | 0x29 = 0xE9.
        uint32_t code = lead & (0x3F >> more);
        for (int k = 0; k < more; ++k) {
            unsigned char c = static_cast<unsigned char>(t[i++]);
            if ((c & 0xC0) != 0x80) return false;
            code = code << 6 | (c & 0x3F);
        }
        return code >= (more == 1   ? 0x80u
                        : more == 2 ? 0x800u
                                    : 0x10000u) &&
               code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    }
    bool String() {
        if (!Eat('"')) return false;
        while (i < t.size()) {
            unsigned char c = static_cast<unsigned char>(t[i++]);
            if (c == '"') return true;
            if (c < 32) return false;
            if (c >= 0x80 && !Utf8(c)) return false;
            if (c != '\\') continue;
            if (i >= t.size()) return false;
            char e = t[i++];
            if (e == 'u') {
                for (int k = 0; k < 4; ++k, ++i)
                    if (i >= t.size() || !std::isxdigit(static_cast<unsigned char>(t[i])))
                        return false;
            } else if (!std::strchr("\"\\/bfnrt", e) || e == 0) {
                // strchr also finds the string's closing zero, hence the separate test that
                // refuses a backslash before a zero byte.
                return false;
            }
        }
        return false;
    }
    bool Digits() {
        size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        return i > from;
    }
    bool Number() {
        Eat('-');
        // A leading 0 stands alone: in 01 the number ends after the 0, and the caller then refuses
        // the 1.
        if (!Eat('0') && !Digits()) return false;
        if (Eat('.') && !Digits()) return false;
        if (Eat('e') || Eat('E')) {
            if (!Eat('+')) Eat('-');
            if (!Digits()) return false;
        }
        return true;
    }
    bool Value() {
        // Bounds the recursion, so deeply nested input cannot exhaust the stack; the 201st level
        // is refused. Skipping the decrement here does no harm, as the failure ends every
        // enclosing value.
        if (++depth > 200) return false;
        Blank();
        bool ok;
        if (i >= t.size()) {
            ok = false;
        } else if (t[i] == '{' || t[i] == '[') {
            char close = t[i] == '{' ? '}' : ']';
            bool object = t[i++] == '{';
            Blank();
            // Only an empty object or array may close here. After a comma the loop demands another
            // element, so [1,] is refused.
            ok = Eat(close);
            while (!ok) {
                Blank();
                if (object) {
                    if (!String()) break;
                    Blank();
                    if (!Eat(':')) break;
                }
                if (!Value()) break;
                Blank();
                if (Eat(close))
                    ok = true;
                else if (!Eat(','))
                    break;
            }
        } else if (t[i] == '"') {
            ok = String();
        } else if (t[i] == 't' || t[i] == 'f' || t[i] == 'n') {
            ok = Word("true") || Word("false") || Word("null");
        } else {
            ok = Number();
        }
        --depth;
        return ok;
    }
};
} // namespace

bool IsJson(std::string_view text, size_t& at) {
    JsonReader r{text};
    bool ok = r.Value();
    r.Blank();
    at = r.i;
    // A good value followed by more text fails too, with at on the first extra byte.
    return ok && r.i == text.size();
}

bool OnlyIdleFramesAhead(const HeadlessBackend& backend, const Tape& tape, int64_t maxFrames) {
    if (Game.FrameKey != ' ' || !KeysWaiting().empty() || Game.ZombiesOut) return false;
    const TapeStep* step = backend.CurrentStep();
    if (!step) return false;
    // The subtraction needs step to point into this very tape's Steps. Any text still to be typed
    // gives false, even if the limit would come first.
    for (size_t i = static_cast<size_t>(step - tape.Steps.data()); i < tape.Steps.size(); ++i)
        if (tape.Steps[i].Kind == StepKind::Type && !tape.Steps[i].Text.empty()) return false;
    // Frames from now until the countdown runs out and the zombies come out.
    if (Game.Running != 1) return true;
    // A second is 101 frames. With FrameCount 1 and 2 seconds left, release is 100 + 202 = 302; if
    // 300 frames remain, the zombies stay in and the answer is true.
    int64_t release = (101 - Game.FrameCount) + (int64_t{Game.Minutes} * 60 + Game.Seconds) * 101;
    return release > maxFrames - backend.Frames();
}

} // namespace fuzz
