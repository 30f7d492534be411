// lairs-replay TAPE [--dump FILE] [--screen FILE.png] [--max-frames N]
// Runs the whole game headless from a tape in the working directory (which holds Chars/),
// then writes the state dump and the screen named on the command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "replay/run.h"

static int Usage() {
    std::fprintf(
        stderr,
        "usage: lairs-replay TAPE [--dump FILE] [--screen FILE.png] [--max-frames N]\n"
        "Plays the game headless in this folder (which holds Chars/) from TAPE, one step a "
        "line:\n"
        "  type TEXT   types the keys (\\r \\n \\t \\\\ \\xHH; \\x00 and the next key are one "
        "key)\n"
        "  frames N    lets N frames of play pass (at most 1000000000)\n"
        "  ms N        lets N ms of the game's time pass, at once while the game waits for a "
        "key\n"
        "              (at most 1000000000)\n"
        "  wait        until the game waits for a key: the menu, the intro's end, the end "
        "screen;\n"
        "              play never waits for one, so a wait during play lasts to the frame "
        "limit\n"
        "  dump FILE   writes the state dump now\n"
        "  screen FILE writes the screen as a PNG now\n"
        "The run stops when the tape is done, when the program ends, when a frames step finds "
        "the\n"
        "game waiting for a key (blocked), or after --max-frames frames (10000000 unless "
        "given).\n");
    return 2;
}

// Why the file cannot be written, or "" when it can: found before the run, not after it. The
// file is opened for writing without truncating it; one made for the test is removed again.
static std::string WhyNotWritable(const std::string& path) {
    struct stat st;
    bool existed = stat(path.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) return "is a folder";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        if (errno == ENXIO) return "is a FIFO that no one reads";
        std::string why = std::strerror(errno);
        if (errno == ENOENT) {
            size_t slash = path.rfind('/');
            std::string dir = slash == 0 ? "/" : path.substr(0, slash);
            if (slash != std::string::npos && stat(dir.c_str(), &st) != 0)
                return "no folder " + dir;
        }
        return why;
    }
    close(fd);
    if (!existed) unlink(path.c_str());
    return "";
}

static const char* StepWord(StepKind kind) {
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
                errno = 0;
                long long n = std::strtoll(value.c_str(), &end, 10);
                if (value.empty() || *end || n < 1 || errno == ERANGE) return Usage();
                maxFrames = n;
            }
        } else if (tapePath.empty() && !arg.empty() && arg[0] != '-') {
            tapePath = arg;
        } else {
            return Usage();
        }
    }
    if (tapePath.empty()) return Usage();
    OpenResult opened = OpenRegularFile(tapePath.c_str());
    if (opened.Problem != OpenProblem::None) {
        std::fprintf(stderr, "lairs-replay: cannot read tape %s: %s\n", tapePath.c_str(),
                     OpenProblemText(opened).c_str());
        return 2;
    }
    std::string text;
    text.reserve(opened.Size);
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, opened.File)) > 0) text.append(chunk, got);
    bool readFailed = std::ferror(opened.File);
    std::fclose(opened.File);
    if (readFailed) {
        std::fprintf(stderr, "lairs-replay: cannot read tape %s: %s\n", tapePath.c_str(),
                     std::strerror(errno));
        return 2;
    }
    Tape tape;
    std::string error;
    bool parsed = ParseTape(text, tape, error);
    text = std::string(); // the steps hold what the run needs
    if (!parsed) {
        std::fprintf(stderr, "lairs-replay: %s: %s\n", tapePath.c_str(), error.c_str());
        return 2;
    }
    for (const auto& [option, path] : {std::pair{"--dump", &dumpPath}, {"--screen", &screenPath}}) {
        if (path->empty()) continue;
        std::string why = WhyNotWritable(*path);
        if (!why.empty()) {
            std::fprintf(stderr, "lairs-replay: cannot write %s %s: %s\n", option, path->c_str(),
                         why.c_str());
            return 2;
        }
    }
    RunResult result = RunTape(tape, maxFrames);
    if (result.End == RunEnd::Output) {
        std::fprintf(stderr, "lairs-replay: cannot write %s\n", result.OutputError.c_str());
        return 2;
    }
    if (result.End == RunEnd::Limit) {
        std::fprintf(stderr,
                     "lairs-replay: the run reached its limit of %lld frames at tape line %d (%s)",
                     static_cast<long long>(maxFrames), result.StepLine, StepWord(result.Step));
        if (result.Step == StepKind::Wait)
            std::fprintf(stderr, ": play never waits for a key, so a wait during play lasts to "
                                 "the limit; let play run with frames N");
        std::fprintf(stderr, "\n");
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
