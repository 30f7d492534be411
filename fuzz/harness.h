// What the fuzz targets share: a scratch copy of the game folder as the working directory, the
// shipped data files, an input cut into parts, and a loud failure for a broken rule.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/headless_backend.h"

namespace fuzz {

// Once per process, from LLVMFuzzerInitialize: makes a scratch folder below $TMPDIR (or /tmp)
// holding Chars/ with the four shipped data files and the two stroked fonts, removed at exit.
// Unless the command line names one, libFuzzer is told to write crash files into the folder
// the run began in, since an input runs inside the scratch folder.
void PrepareScratchGame(int* argc, char*** argv);

// While one lives, the scratch folder is the working directory (as the game's folder is).
class InScratchGame {
  public:
    InScratchGame();
    ~InScratchGame();
    InScratchGame(const InScratchGame&) = delete;
    InScratchGame& operator=(const InScratchGame&) = delete;
};

// The bytes of a shipped file of game/, e.g. "Chars/levels.txt".
const std::string& Shipped(const std::string& relative);

// Writes a file below the scratch folder (the working directory inside InScratchGame), bytes
// exactly as given; skipped when the file already holds them.
void WriteFile(const std::string& relative, std::string_view bytes);

// The input cut at each byte 0x1E (record separator) into at most maxParts parts; the last
// part keeps any further separators.
std::vector<std::string_view> SplitParts(std::string_view data, size_t maxParts);

// A broken rule: prints what and aborts, which libFuzzer reports as a crash with the input.
[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends the game's console (stdout) nowhere for the process, unless LAIRS_FUZZ_VERBOSE is set;
// libFuzzer and the sanitizers report on stderr, which stays.
void QuietOutput();

// Whether text is one JSON value, strictly as JSON.parse takes it (no control character in a
// string, escapes only as JSON has them); where it is not, at says the byte.
bool IsJson(std::string_view text, size_t& at);

// True when every frame left to maxFrames would be the same as the one just ended but for the
// clock: no key waits or repeats, none is typed before the limit, the zombies are not out and
// the countdown does not run out in time. Such frames hold nothing new, so a target may stop
// its run there instead of playing them (the game's own rules are untouched).
bool OnlyIdleFramesAhead(const HeadlessBackend& backend, const Tape& tape, int64_t maxFrames);

} // namespace fuzz
