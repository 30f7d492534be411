// lairs-check LEVELS_FILE [--level N] [--solution FILE] [--max-states N] [--time-limit S]
//             [--max-memory MB]
// Reads a level file as the game does, reports per level what the game would take silently but
// its author did not mean, and finds the fewest keys that bring each level to its exit. Exit
// code 0 when every level is well-formed and solved, 1 otherwise, 2 for a bad command line, a
// file that cannot be read or a tape that cannot be written. Warnings do not change it.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check/check.h"
#include "data/pictures.h"
#include "platform/command_line.h"
#include "platform/files/files.h"

namespace {
const char* const UsageText =
    "usage: lairs-check LEVELS_FILE [--level N] [--solution TAPE] [--max-states N] "
    "[--time-limit SECONDS]\n"
    "                   [--max-memory MB]\n"
    "Reports what the game would make of each level of the file, by level, row and column, "
    "and\nsolves each level: the fewest movement keys to an exit.\n"
    "  --level N        report on level N alone and solve only it; the levels before it are "
    "read\n"
    "                   as the game reads them, and with --solution the tape skips them\n"
    "  --solution TAPE  write a tape for lairs-replay that plays the solutions from the title "
    "menu\n"
    "  --max-states N   give up a level after N positions (default 5000000)\n"
    "  --time-limit S   give up a level after S seconds (default 60)\n"
    "  --max-memory MB  give up a level before its search holds more than MB megabytes of\n"
    "                   2^20 bytes (default 1024)\n"
    "  --help           this text\n"
    "In the keys of a solution, + is a frame with no key typed: after a page flip the game\n"
    "plays the same key once more.\n"
    "Exit codes: 0 every level well-formed and solved, 1 not so, 2 a bad command line, a file\n"
    "that cannot be read, a tape that cannot be written or one that names a file the check\n"
    "reads (the level file, or a picture file beside it).\n";

// A usage error: what was wrong, then the usage, on stderr.
int Usage(const std::string& what) {
    std::fprintf(stderr, "lairs-check: %s\n%s", what.c_str(), UsageText);
    return 2;
}

bool WholeNumber(const std::string& text, long long& n) {
    char* end = nullptr;
    errno = 0;
    n = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && n > 0 && errno == 0;
}
} // namespace

int main(int argc, char** argv) {
    std::string levels, tapePath;
    levelcheck::CheckOptions options;
    CommandLine line;
    line.Value("--solution", [&](const std::string& value) {
        tapePath = value;
        return std::string();
    });
    // The numbers: each a whole number from 1 (a level at most 1000000), set by set.
    auto number = [](const char* name, long long most, std::function<void(long long)> set) {
        return [name, most, set](const std::string& value) {
            long long n = 0;
            if (!WholeNumber(value, n) || n > most)
                return std::string(name) + " takes a whole number from 1, not \"" + value + "\"";
            set(n);
            return std::string();
        };
    };
    constexpr long long Any = LLONG_MAX;
    line.Value("--level", number("--level", 1000000,
                                 [&](long long n) { options.OnlyLevel = static_cast<int>(n); }));
    line.Value("--max-states",
               number("--max-states", Any, [&](long long n) { options.Limits.MaxStates = n; }));
    line.Value("--time-limit", number("--time-limit", Any, [&](long long n) {
                   options.Limits.Seconds = static_cast<double>(n);
               }));
    line.Value("--max-memory", number("--max-memory", Any, [&](long long n) {
                   options.Limits.MaxMegabytes = static_cast<double>(n);
               }));
    line.OneOperand(levels, "one level file at a time", "the level file's name is empty");
    if (std::optional<int> code = line.Answer(argc, argv, "lairs-check", UsageText)) return *code;
    if (levels.empty()) return Usage("which level file?");
    // The report is printed and forgotten: only what it lists is kept.
    options.Compact = true;
    // The tape must not take the place of a file the check reads: the level file, or the
    // picture files beside it, which the game reads into the line buffer before the levels.
    if (!tapePath.empty()) {
        std::vector<std::string> read = {levels};
        std::string folder = std::filesystem::path(levels).parent_path().string();
        for (const PictureFileInfo& info : PictureFiles)
            read.push_back((std::filesystem::path(folder) / info.Name).string());
        std::string input = ReadFileAt(tapePath, read);
        if (!input.empty()) {
            std::fprintf(stderr,
                         "lairs-check: cannot write --solution %s: it is %s, which the check "
                         "reads; nothing was written\n",
                         tapePath.c_str(), input.c_str());
            return 2;
        }
    }

    levelcheck::Report report = levelcheck::CheckLevelFile(levels, options);
    if (!report.Readable) {
        std::fprintf(stderr, "lairs-check: %s", levelcheck::FormatReport(report).c_str());
        return 2;
    }
    if (options.OnlyLevel > static_cast<int>(report.Levels.size())) {
        std::fprintf(stderr, "lairs-check: %s has %zu levels, no level %d\n", levels.c_str(),
                     report.Levels.size(), options.OnlyLevel);
        return 2;
    }
    std::fputs(levelcheck::FormatReport(report).c_str(), stdout);
    bool passes = levelcheck::ReportPasses(report);

    if (!tapePath.empty()) {
        std::string error;
        std::string tape = levelcheck::SolutionTape(report, options.OnlyLevel, error);
        if (tape.empty()) {
            std::fprintf(stderr, "lairs-check: no tape written: %s\n", error.c_str());
            return 1;
        }
        if (!WriteWholeFile(tapePath.c_str(), tape, error)) {
            std::fprintf(stderr, "lairs-check: cannot write %s: %s\n", tapePath.c_str(),
                         error.c_str());
            return 2;
        }
        std::printf("tape written to %s\n", tapePath.c_str());
    }
    return passes ? 0 : 1;
}
