// lairs-replay TAPE [--game DIR] [--levels FILE] [--out DIR] [--dump FILE] [--screen FILE.png]
//              [--max-frames N]
// Runs the whole game headless from a tape in the game folder (the working directory unless
// --game names one; it holds Chars/), then writes the state dump and the screen named on the
// command line. Every file named on the command line is taken from where lairs-replay was
// started; the tape's own dump and screen steps write only below that folder (or --out's):
// a tape comes from anyone, and must not write over a file of the one who plays it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

#include "platform/command_line.h"
#include "platform/files/files.h"
#include "platform/files/textfile.h"
#include "platform/program.h"
#include "shell/startup.h"
#include "tape_run.h"

static const char* const UsageText =
    "usage: lairs-replay TAPE [--game DIR] [--levels FILE] [--out DIR] [--dump FILE]\n"
    "                         [--screen FILE.png] [--max-frames N]\n"
    "Plays the game headless from TAPE in the game folder, the one that holds Chars/ and the\n"
    "fonts: this folder, or DIR with --game (files named here are still taken from this\n"
    "folder); --levels FILE plays the levels of FILE in place of Chars/levels.txt, read as\n"
    "that is. The tape holds one step a line:\n"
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
    "The tape's files are written below this folder, or below DIR with --out: each named from\n"
    "there, without .., through no link; at most 100 files. A tape that names another is\n"
    "refused.\n"
    "A tape holds at most 10000000 bytes; its last line, when it is cut short, is left out.\n"
    "The run stops when the tape is done, when the program ends, when a frames step finds the\n"
    "game waiting for a key (blocked), or after --max-frames frames (10000000 unless given).\n"
    "--dump writes the state dump then, a JSON object: its End says why the run stopped\n"
    "(tape, exit, blocked, limit), and its ExitCode how the game ended, when it did (0 at the\n"
    "end screen's key, 2 after a run-time error report such as a missing Chars/ file).\n"
    "Exit codes: 0 the run went as the tape says, whatever the game's own exit code; 2 a bad\n"
    "command line, a tape that cannot be read or a file that cannot be written.\n";

// A usage error: what was wrong, then the usage, on stderr.
static int Usage(const std::string& what) {
    std::fprintf(stderr, "lairs-replay: %s\n%s", what.c_str(), UsageText);
    return 2;
}

// A path from where lairs-replay was started, so that it still holds in the game folder.
static std::string FromStart(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    std::error_code ec;
    std::filesystem::path whole = std::filesystem::absolute(path, ec);
    return ec ? path : whole.string();
}

#if !defined(__EMSCRIPTEN__)
// A signal that would end the run: the parts of the files not yet written are removed, so
// that each is whole or as it was, and the program ends as the signal ends it.
static void LeaveOnSignal(int signal) {
    RemovePartFiles();
    EndAsSignalled(signal);
}
#endif

int main(int argc, char** argv) {
#if !defined(__EMSCRIPTEN__)
    CatchEndingSignals(LeaveOnSignal);
#endif
    std::string tapePath, dumpPath, screenPath, gameDir, outDir, levelsPath;
    int64_t maxFrames = DefaultMaxFrames;
    CommandLine line;
    auto into = [](std::string& path) {
        return [&path](const std::string& value) {
            path = value;
            return std::string();
        };
    };
    line.Value("--dump", into(dumpPath));
    line.Value("--screen", into(screenPath));
    for (auto option : {std::pair{"--game", &gameDir}, {"--out", &outDir}})
        line.Value(option.first,
                   [name = option.first, dir = option.second](const std::string& value) {
                       if (value.empty())
                           return std::string(name) + " needs a folder's name, not an empty one";
                       *dir = value;
                       return std::string();
                   });
    line.Value("--levels", [&](const std::string& value) {
        if (value.empty()) return std::string("--levels needs a file name, not an empty one");
        levelsPath = FromStart(value);
        return std::string();
    });
    line.Value("--max-frames", [&](const std::string& value) {
        char* end = nullptr;
        errno = 0;
        long long n = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end || n < 1 || errno == ERANGE)
            return "--max-frames takes a whole number from 1, not \"" + value + "\"";
        maxFrames = n;
        return std::string();
    });
    line.OneOperand(tapePath, "one tape at a time", "the tape's name is empty");
    if (std::optional<int> code = line.Answer(argc, argv, "lairs-replay", UsageText)) return *code;
    if (tapePath.empty()) return Usage("which tape?");
    for (const auto& [option, dir] : {std::pair{"--game", &gameDir}, {"--out", &outDir}}) {
        std::error_code ec;
        if (dir->empty() || std::filesystem::is_directory(*dir, ec)) continue;
        std::fprintf(stderr, "lairs-replay: %s %s: %s\n", option, dir->c_str(),
                     std::filesystem::exists(*dir, ec) ? "is not a folder" : "no such folder");
        return 2;
    }
    Tape tape;
    std::string error;
    if (!ReadTapeFile(tapePath, tape, error)) {
        std::fprintf(stderr, "lairs-replay: %s\n", error.c_str());
        return 2;
    }
    if (tape.CutLine)
        std::fprintf(stderr, "lairs-replay: warning: %s: %s\n", tapePath.c_str(),
                     CutLineWarning(tape).c_str());
    // Each file a step names is settled before the run, from the folder below which the
    // tape writes.
    const std::string below =
        std::filesystem::path(FromStart(outDir.empty() ? "." : outDir)).lexically_normal();
    // The tape itself is read by now; a file written over it would lose it.
    const std::string tapeWhole = FromStart(tapePath);
    // The path of a step's file, for the checks by name.
    auto at = [&](const TapeStep& step) {
        return (std::filesystem::path(below) / step.Text).lexically_normal().string();
    };
    std::set<std::string> files;
    for (TapeStep& step : tape.Steps) {
        if (step.Kind != StepKind::Dump && step.Kind != StepKind::Screen) continue;
        bool outside = false;
        std::string why = WhyNotBelow(below, step.Text, &outside);
        outside = outside && !why.empty();
        if ((why.empty() || !outside) && SameFile(tapeWhole, at(step))) why = "is the tape itself";
        // Named again, a file counts once.
        if (why.empty() && files.insert(at(step)).second && files.size() > MaxTapeFiles)
            why = "is one file more than a tape may write (at most " +
                  std::to_string(MaxTapeFiles) + ")";
        if (!why.empty()) {
            std::fprintf(stderr, "lairs-replay: %s: tape line %d: %s %s %s%s\n", tapePath.c_str(),
                         step.Line, StepWord(step.Kind), step.Text.c_str(), why.c_str(),
                         outside ? " (a tape writes only below the folder lairs-replay is "
                                   "started in, or the one --out names)"
                                 : "");
            return 2;
        }
    }
#if defined(__EMSCRIPTEN__)
    // The WebAssembly file system turns a folder's descriptor back into its path: the files
    // are written at their paths, as they were checked.
    TapeFileWriter writeBelow = [below](const std::string& file, std::string_view bytes,
                                        std::string& why) {
        std::string path = (std::filesystem::path(below) / file).lexically_normal().string();
        return WriteWholeFile(path.c_str(), bytes, why);
    };
#else
    // Each file is opened from this folder, one folder at a time, through no link: one put
    // there since the check is refused, not followed.
    const int belowFolder = open(below.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (belowFolder < 0) {
        std::fprintf(stderr, "lairs-replay: cannot open the folder %s: %s\n", below.c_str(),
                     std::strerror(errno));
        return 2;
    }
    TapeFileWriter writeBelow = WriterBelow(belowFolder);
#endif
    if (!gameDir.empty()) {
        dumpPath = FromStart(dumpPath);
        screenPath = FromStart(screenPath);
        if (chdir(gameDir.c_str()) != 0) {
            std::fprintf(stderr, "lairs-replay: cannot enter --game %s: %s\n", gameDir.c_str(),
                         std::strerror(errno));
            return 2;
        }
    }
    {
        std::error_code ec;
        if (!std::filesystem::is_directory("Chars", ec))
            std::fprintf(stderr,
                         "lairs-replay: warning: %s holds no Chars/ folder: the game will stop "
                         "with a run-time error report (run it in the game folder, or name that "
                         "with --game DIR)\n",
                         gameDir.empty() ? "this folder" : gameDir.c_str());
    }
    if (!levelsPath.empty()) ReplaceTextFile("Chars/levels.txt", levelsPath);
    std::string levels = LevelsWarning(tape, TextFilePath("Chars/levels.txt").c_str());
    if (!levels.empty())
        std::fprintf(stderr, "lairs-replay: warning: %s: %s\n", tapePath.c_str(), levels.c_str());
    // The game's own files are only read: a dump or a screen written there would destroy them.
    // Nor does a step write the file the run's end writes.
    for (const TapeStep& step : tape.Steps) {
        if (step.Kind != StepKind::Dump && step.Kind != StepKind::Screen) continue;
        std::string own = GameFileAt(at(step));
        std::string why = !own.empty() ? "would write over the game's own " + own
                          : !dumpPath.empty() && SameFile(at(step), dumpPath)
                              ? std::string("is the file --dump writes at the end")
                          : !screenPath.empty() && SameFile(at(step), screenPath)
                              ? std::string("is the file --screen writes at the end")
                              : std::string();
        if (!why.empty()) {
            std::fprintf(stderr, "lairs-replay: %s: tape line %d: %s %s %s\n", tapePath.c_str(),
                         step.Line, StepWord(step.Kind), step.Text.c_str(), why.c_str());
            return 2;
        }
    }
    if (!dumpPath.empty() && !screenPath.empty() && SameFile(dumpPath, screenPath)) {
        std::fprintf(stderr, "lairs-replay: --dump and --screen name the same file, %s\n",
                     screenPath.c_str());
        return 2;
    }
    // Claimed now, written whole at the end (or not at all): until then each is as it was, and
    // no other program writes it meanwhile.
    WholeFile dumpFile, screenFile;
    for (const auto& [option, path, file] :
         {std::tuple{"--dump", &dumpPath, &dumpFile}, {"--screen", &screenPath, &screenFile}}) {
        if (path->empty()) continue;
        std::string own = GameFileAt(*path), why;
        if (SameFile(tapeWhole, *path))
            why = "is the tape itself";
        else if (!own.empty())
            why = "is the game's own " + own;
        else
            file->Claim(*path, why, true);
        if (!why.empty()) {
            std::fprintf(stderr, "lairs-replay: cannot write %s %s: %s\n", option, path->c_str(),
                         why.c_str());
            return 2;
        }
    }
    auto finish = [&](const RunResult& result) {
        if (result.End == RunEnd::Output) {
            std::fprintf(stderr, "lairs-replay: cannot write %s\n", result.OutputError.c_str());
            return 2;
        }
        if (result.End == RunEnd::Limit)
            std::fprintf(stderr, "lairs-replay: %s\n",
                         LimitMessage(maxFrames, result.StepLine, result.Step).c_str());
        std::string why;
        if (!dumpPath.empty() &&
            !dumpFile.Write(StateDump(&result, result.Frames, result.ClockMs), why)) {
            std::fprintf(stderr, "lairs-replay: cannot write %s: %s\n", dumpPath.c_str(),
                         why.c_str());
            return 2;
        }
        if (!screenPath.empty() && !screenFile.Write(ScreenPng(), why)) {
            std::fprintf(stderr, "lairs-replay: cannot write %s: %s\n", screenPath.c_str(),
                         why.c_str());
            return 2;
        }
        return 0;
    };
#if defined(__cpp_exceptions)
    return finish(RunTape(tape, maxFrames, true, writeBelow));
#else
    // The WebAssembly build: the run ends the program from inside the game.
    RunTapeThen(
        tape, maxFrames, [&](const RunResult& result) { std::exit(finish(result)); }, writeBelow);
#endif
}
