// lairs: the game in a window. It runs in the working directory, which holds Chars/ and the
// stroked fonts. Without options it just plays; the options record the game as a tape, play a
// tape back in the window, and write the game's state at the end.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "key_screen.h"
#include "platform/backend.h"
#include "platform/backends/headless_backend.h"
#include "platform/backends/recording_backend.h"
#include "platform/backends/watch_backend.h"
#include "platform/backends/window/sdl_backend.h"
#include "platform/files/files.h"
#include "platform/files/textfile.h"
#include "shell/startup.h"
#include "tape_run.h"

namespace {
const char UsageText[] =
    "usage: lairs [--levels FILE] [--record FILE.tape] [--dump FILE] [--whole-pixels] [--arrows]\n"
    "       lairs --watch FILE.tape [--levels FILE] [--speed N] [--dump FILE] [--whole-pixels]\n"
    "Plays Lairs in a window, in the working directory (which holds Chars/).\n"
    "  --levels FILE       play the levels of FILE in place of Chars/levels.txt, read exactly\n"
    "                      as that is (a missing FILE ends the game as a missing\n"
    "                      Chars/levels.txt does); the other files still come from Chars/\n"
    "  --record FILE.tape  write the game as it is played to a tape that lairs-replay plays\n"
    "                      back exactly\n"
    "  --watch FILE.tape   play a tape in the window: the keys come from the tape; Space\n"
    "                      pauses, + and - change the speed, Escape stops\n"
    "  --speed N           watch N times as fast (from 0.015625, a 64th, to 1000000, such\n"
    "                      as 0.5 or 20)\n"
    "  --dump FILE         write the game's state as lairs-replay --dump does when the game\n"
    "                      ends, its tape ends or its window is closed\n"
    "  --whole-pixels      scale the picture by whole numbers only, every game pixel a\n"
    "                      square of whole screen pixels, however much of the window or the\n"
    "                      full screen is left black (without it, a window that no whole\n"
    "                      multiple fills well shows the largest picture that fits, sharp)\n"
    "  --arrows            in a level, the arrow keys and the keypad without NumLock walk\n"
    "                      as 8, 2, 4 and 6 do (at the title and the end screen they stay\n"
    "                      keys that move nothing)\n"
    "  --help              show this and leave\n";

// A bad command line: what was wrong, then the usage, on stderr.
int Usage(const std::string& what) {
    std::fprintf(stderr, "lairs: %s\n%s", what.c_str(), UsageText);
    return 2;
}

struct Options {
    std::string Record, Watch, Dump, Levels;
    std::optional<double> Speed;
    bool WholePixels = false, Arrows = false;
};

// A speed: a number from a 64th (the slowest that - reaches while watching) to a million.
constexpr double MinSpeed = 1.0 / 64, MaxSpeed = 1e6;
bool ParseSpeed(const std::string& text, double& speed) {
    char* end = nullptr;
    speed = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && speed >= MinSpeed && speed <= MaxSpeed;
}

// 1: go on; 0: the help was asked for; 2: a bad command line, what was wrong in what.
int ParseOptions(int argc, char** argv, Options& o, std::string& what) {
    auto bad = [&](const std::string& why) {
        what = why;
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") return 0;
        if (arg == "--whole-pixels" || arg == "--arrows") {
            bool& on = arg == "--arrows" ? o.Arrows : o.WholePixels;
            if (on) return bad(arg + " is given twice");
            on = true;
            continue;
        }
        if (arg == "--record" || arg == "--watch" || arg == "--dump" || arg == "--speed" ||
            arg == "--levels") {
            if (i + 1 >= argc) return bad(arg + " needs a value");
            std::string value = argv[++i];
            if (arg == "--speed") {
                double speed = 0;
                if (o.Speed) return bad("--speed is given twice");
                if (!ParseSpeed(value, speed))
                    return bad("--speed takes a number from 0.015625 to 1000000, not \"" + value +
                               "\"");
                o.Speed = speed;
                continue;
            }
            std::string& file = arg == "--record"  ? o.Record
                                : arg == "--watch" ? o.Watch
                                : arg == "--dump"  ? o.Dump
                                                   : o.Levels;
            // Each once, and a name that is not empty.
            if (!file.empty()) return bad(arg + " is given twice");
            if (value.empty()) return bad(arg + " needs a file name, not an empty one");
            file = value;
        } else if (!arg.empty() && arg[0] == '-') {
            return bad("unknown option " + arg);
        } else {
            return bad("a stray argument, " + arg + " (a file is given after its option)");
        }
    }
    if (!o.Record.empty() && !o.Watch.empty()) return bad("--record and --watch go one at a time");
    if (o.Speed && o.Watch.empty()) return bad("--speed is for --watch");
    return 1;
}

// The window's clock speed for the tests alone (a 200-second intro in 10 seconds):
// LAIRS_TEST_CLOCK_SPEED, a number like --speed's. Players have no use for it.
double TestClockSpeed() {
    const char* text = std::getenv("LAIRS_TEST_CLOCK_SPEED");
    double speed = 1;
    if (!text || !ParseSpeed(text, speed)) return 1;
    return speed;
}

bool ReadTape(const std::string& path, Tape& tape) {
    std::string error;
    if (!ReadTapeFile(path, tape, error)) {
        std::fprintf(stderr, "lairs: %s\n", error.c_str());
        return false;
    }
    if (tape.CutLine)
        std::fprintf(stderr, "lairs: warning: %s: %s\n", path.c_str(),
                     CutLineWarning(tape).c_str());
    if (tape.Steps.empty()) {
        std::fprintf(stderr, "lairs: %s holds no steps: there is nothing to watch\n", path.c_str());
        return false;
    }
    std::string levels = LevelsWarning(tape, TextFilePath("Chars/levels.txt").c_str());
    if (!levels.empty())
        std::fprintf(stderr, "lairs: warning: %s: %s\n", path.c_str(), levels.c_str());
    return true;
}

// Files named on the command line are made at the start, so that a name that cannot be
// written is told before the window opens.
FILE* Create(const std::string& path) {
    OpenResult created = CreateRegularFile(path.c_str());
    if (created.Problem != OpenProblem::None)
        std::fprintf(stderr, "lairs: cannot write %s: %s\n", path.c_str(),
                     OpenProblemText(created).c_str());
    return created.File;
}

// A file the game writes as it plays. Once a write fails it says why, once, and writes no
// more (a tape with a gap would replay into another game); the game plays on, and ends with a
// non-zero exit code.
struct Output {
    std::string Path;
    bool Failed = false;
    void Fail(const std::string& why, const char* after) {
        if (Failed) return;
        Failed = true;
        std::fprintf(stderr, "lairs: cannot write %s: %s%s\n", Path.c_str(), why.c_str(), after);
    }
};

// The exit code of a game that ended with code: a file that could not be written makes a
// game that ended well end with 2, as a file refused at the start does.
int EndCode(int code, const Output& a, const Output& b) {
    return code == 0 && (a.Failed || b.Failed) ? 2 : code;
}

struct Dumper {
    Output Out;
    bool Done = false;
    void Write(RunEnd end, std::optional<int> code, int64_t frames, int64_t ms) {
        if (Out.Path.empty() || Done) return;
        Done = true;
        RunResult run;
        run.End = end;
        run.ExitCode = code;
        std::string why;
        if (!WriteWholeFile(Out.Path.c_str(), StateDump(&run, frames, ms), why)) Out.Fail(why, "");
    }
};
} // namespace

int main(int argc, char** argv) {
    Options options;
    std::string what;
    switch (ParseOptions(argc, argv, options, what)) {
    case 0:
        std::fputs(UsageText, stdout);
        return 0;
    case 2:
        return Usage(what);
    default:
        break;
    }

    // One file for two would lose one of them: the tape under the dump, or a watched tape
    // emptied before it is read.
    const std::string& tapePath = options.Record.empty() ? options.Watch : options.Record;
    if (!tapePath.empty() && !options.Dump.empty() && SameFile(tapePath, options.Dump)) {
        std::fprintf(stderr, "lairs: %s and --dump name the same file, %s\n",
                     options.Record.empty() ? "--watch" : "--record", options.Dump.c_str());
        return 2;
    }

    // The levels read in place of Chars/levels.txt, by the game and by the tape's heading.
    if (!options.Levels.empty()) ReplaceTextFile("Chars/levels.txt", options.Levels);
    // The game's own files are only read: a tape or a dump written there would destroy them.
    for (const auto& [option, path] :
         {std::pair{"--record", &options.Record}, {"--dump", &options.Dump}}) {
        std::string own = path->empty() ? "" : GameFileAt(*path);
        if (!own.empty()) {
            std::fprintf(stderr, "lairs: %s %s would write over the game's own %s\n", option,
                         path->c_str(), own.c_str());
            return 2;
        }
    }

    SdlBackend window;
    double testSpeed = TestClockSpeed();
    window.SetClockSpeed(testSpeed);
    window.SetWholePixelsOnly(options.WholePixels);
    window.SetArrowsWalk(options.Arrows);
    window.ScreenOfKeys = ScreenTakingKeys;
    Dumper dump{{options.Dump}};
    Output record{options.Record};
    Tape tape;
    if (!options.Watch.empty() && !ReadTape(options.Watch, tape)) return 2;
    if (!dump.Out.Path.empty()) {
        FILE* f = Create(dump.Out.Path);
        if (!f) return 2;
        std::fclose(f);
    }

    if (!options.Watch.empty()) {
        window.SetClockSpeed(testSpeed * options.Speed.value_or(1));
        window.SetWatching(true);
        WatchBackend* self = nullptr;
        WatchBackend watch(window, tape, DefaultMaxFrames, [&](const HeadlessStop& stop) {
            bool exit = stop.End == RunEnd::Exit;
            if (stop.End == RunEnd::Limit) {
                // As lairs-replay says it: the watch stops where a replay would.
                const TapeStep* step = self->CurrentStep();
                std::fprintf(stderr, "lairs: %s\n",
                             LimitMessage(DefaultMaxFrames, step ? step->Line : 0,
                                          step ? step->Kind : StepKind::Wait)
                                 .c_str());
            }
            dump.Write(stop.End, exit ? std::optional<int>(stop.ExitCode) : std::nullopt,
                       self->Frames(), self->ClockMs());
            // The last screen stays until the watcher closes the window or presses Escape.
            window.Hold();
            return EndCode(exit ? stop.ExitCode : 0, dump.Out, record);
        });
        self = &watch;
        window.OnClose = [&] {
            dump.Write(RunEnd::Closed, std::nullopt, watch.Frames(), watch.ClockMs());
            if (dump.Out.Failed) window.End(EndCode(0, dump.Out, record));
        };
        SetBackend(&watch);
        watch.Start();
        RunProgram();
        return 0;
    }

    if (options.Record.empty() && options.Dump.empty()) {
        SetBackend(&window);
        RunProgram();
        return 0;
    }

    FILE* tapeFile = nullptr;
    if (!options.Record.empty()) {
        tapeFile = Create(options.Record);
        if (!tapeFile) return 2;
        // Unbuffered: each moment goes to the file in one write, and one that fails leaves
        // nothing behind to be written later, after a gap.
        std::setvbuf(tapeFile, nullptr, _IONBF, 0);
    }
    RecordingBackend::Writer writer;
    if (tapeFile)
        writer = [&](std::string_view lines) {
            if (record.Failed) return;
            // Each moment is on disk before the game goes on: a crash loses at most the last.
            errno = 0;
            if (std::fwrite(lines.data(), 1, lines.size(), tapeFile) != lines.size() ||
                std::fflush(tapeFile) != 0)
                record.Fail(std::strerror(errno ? errno : EIO),
                            "; the game goes on, but its tape ends before this moment");
        };
    auto closeTape = [&] {
        if (tapeFile && std::fclose(tapeFile) != 0) record.Fail(std::strerror(errno), "");
        tapeFile = nullptr;
    };
    RecordingBackend recorder(window, writer);
    if (tapeFile) {
        recorder.Comment(RecordingHeading(""));
        recorder.Comment("Play it back in the game's folder: lairs-replay TAPE --dump FILE, or "
                         "lairs --watch TAPE");
    }
    recorder.OnEnd = [&](int code) {
        closeTape();
        dump.Write(RunEnd::Exit, code, recorder.Frames(), recorder.ClockMs());
        if (EndCode(code, dump.Out, record) != code) window.End(EndCode(code, dump.Out, record));
    };
    window.OnClose = [&] {
        recorder.StopHere();
        closeTape();
        dump.Write(RunEnd::Closed, std::nullopt, recorder.Frames(), recorder.ClockMs());
        if (EndCode(0, dump.Out, record) != 0) window.End(EndCode(0, dump.Out, record));
    };
    SetBackend(&recorder);
    RunProgram();
    return 0;
}
