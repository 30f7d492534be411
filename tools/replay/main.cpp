// lairs-replay TAPE [--dump FILE] [--screen FILE.png] [--max-frames N]
// Runs the whole game headless from a tape in the working directory (which holds Chars/),
// then writes the state dump and the screen named on the command line.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "replay/run.h"

static int Usage() {
    std::fprintf(stderr,
                 "usage: lairs-replay TAPE [--dump FILE] [--screen FILE.png] [--max-frames N]\n");
    return 2;
}

int main(int argc, char** argv) {
    std::string tapePath, dumpPath, screenPath;
    int64_t maxFrames = DefaultMaxFrames;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--dump" || arg == "--screen" || arg == "--max-frames") && i + 1 < argc) {
            std::string value = argv[++i];
            if (arg == "--dump")
                dumpPath = value;
            else if (arg == "--screen")
                screenPath = value;
            else {
                char* end = nullptr;
                long long n = std::strtoll(value.c_str(), &end, 10);
                if (value.empty() || *end || n < 1) return Usage();
                maxFrames = n;
            }
        } else if (tapePath.empty() && !arg.empty() && arg[0] != '-') {
            tapePath = arg;
        } else {
            return Usage();
        }
    }
    if (tapePath.empty()) return Usage();
    std::ifstream in(tapePath, std::ios::binary);
    std::error_code notFile;
    if (!in || !std::filesystem::is_regular_file(tapePath, notFile)) {
        std::fprintf(stderr, "lairs-replay: cannot read tape %s\n", tapePath.c_str());
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    Tape tape;
    std::string error;
    if (!ParseTape(text.str(), tape, error)) {
        std::fprintf(stderr, "lairs-replay: %s: %s\n", tapePath.c_str(), error.c_str());
        return 2;
    }
    RunResult result = RunTape(tape, maxFrames);
    if (result.End == "output") {
        std::fprintf(stderr, "lairs-replay: cannot write %s\n", result.OutputError.c_str());
        return 2;
    }
    if (!dumpPath.empty() &&
        !WriteTextFile(dumpPath, StateDump(&result, result.Frames, result.ClockMs))) {
        std::fprintf(stderr, "lairs-replay: cannot write %s\n", dumpPath.c_str());
        return 2;
    }
    if (!screenPath.empty() && !WriteScreenPng(screenPath)) {
        std::fprintf(stderr, "lairs-replay: cannot write %s\n", screenPath.c_str());
        return 2;
    }
    return 0;
}
