// lairs-check LEVELS_FILE [--solution FILE [--level N]] [--max-states N] [--time-limit S]
// Reads a level file as the game does, reports per level what the game would take silently but
// its author did not mean, and finds the fewest keys that bring each level to its exit. Exit
// code 0 when every level is well-formed and solved, 1 otherwise, 2 for a bad command line, a
// file that cannot be read or a tape that cannot be written. Warnings do not change it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "check/check.h"

namespace {
int Usage() {
    std::fprintf(stderr,
                 "usage: lairs-check LEVELS_FILE [--solution TAPE [--level N]] [--max-states N] "
                 "[--time-limit SECONDS]\n"
                 "  --solution TAPE  write a tape for lairs-replay that plays the solutions from "
                 "the title menu\n"
                 "  --level N        solve level N only; the tape skips the levels before it\n"
                 "  --max-states N   give up a level after N positions (default 5000000)\n"
                 "  --time-limit S   give up a level after S seconds (default 60)\n"
                 "In the keys of a solution, + is a frame with no key typed: after a page flip "
                 "the game\nplays the same key once more.\n");
    return 2;
}

bool WholeNumber(const std::string& text, long long& n) {
    char* end = nullptr;
    n = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && n > 0;
}
} // namespace

int main(int argc, char** argv) {
    std::string levels, tapePath;
    levelcheck::CheckOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        long long n = 0;
        if ((arg == "--solution" || arg == "--level" || arg == "--max-states" ||
             arg == "--time-limit") &&
            i + 1 < argc) {
            std::string value = argv[++i];
            if (arg == "--solution") {
                tapePath = value;
                continue;
            }
            if (!WholeNumber(value, n)) return Usage();
            if (arg == "--level")
                options.OnlyLevel = static_cast<int>(n);
            else if (arg == "--max-states")
                options.Limits.MaxStates = n;
            else
                options.Limits.Seconds = static_cast<double>(n);
        } else if (levels.empty() && !arg.empty() && arg[0] != '-') {
            levels = arg;
        } else {
            return Usage();
        }
    }
    if (levels.empty()) return Usage();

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
        std::ofstream out(tapePath, std::ios::binary | std::ios::trunc);
        out << tape;
        out.close();
        if (!out) {
            std::fprintf(stderr, "lairs-check: cannot write %s\n", tapePath.c_str());
            return 2;
        }
        std::printf("tape written to %s\n", tapePath.c_str());
    }
    return passes ? 0 : 1;
}
