// lairs: the game in a window. It runs in the working directory, which holds Chars/ and the
// stroked fonts. Without options it just plays; the options record the game as a tape, play a
// tape back in the window, and write the game's state at the end.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/backend.h"
#include "platform/headless_backend.h"
#include "platform/recording_backend.h"
#include "platform/sdl_backend.h"
#include "platform/watch_backend.h"
#include "replay/run.h"
#include "shell/startup.h"

namespace {
const char UsageText[] =
    "usage: lairs [--record FILE.tape] [--dump FILE]\n"
    "       lairs --watch FILE.tape [--speed N] [--dump FILE]\n"
    "Plays Lairs in a window, in the working directory (which holds Chars/).\n"
    "  --record FILE.tape  write the game as it is played to a tape that lairs-replay plays\n"
    "                      back exactly\n"
    "  --watch FILE.tape   play a tape in the window: the keys come from the tape; Space\n"
    "                      pauses, + and - change the speed, Escape stops\n"
    "  --speed N           watch N times as fast (a number above 0, such as 0.5 or 20)\n"
    "  --dump FILE         write the game's state as lairs-replay --dump does when the game\n"
    "                      ends, its tape ends or its window is closed\n"
    "  --help              show this and leave\n";

int Usage() {
    std::fputs(UsageText, stderr);
    return 2;
}

struct Options {
    std::string Record, Watch, Dump;
    std::optional<double> Speed;
};

// A speed: a finite number above 0 and no more than a million.
bool ParseSpeed(const std::string& text, double& speed) {
    char* end = nullptr;
    speed = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(speed) && speed > 0 && speed <= 1e6;
}

// 1: go on; 0: the help was asked for; 2: a bad command line.
int ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") return 0;
        if ((arg == "--record" || arg == "--watch" || arg == "--dump" || arg == "--speed") &&
            i + 1 < argc) {
            std::string value = argv[++i];
            if (arg == "--speed") {
                double speed = 0;
                if (o.Speed || !ParseSpeed(value, speed)) return 2;
                o.Speed = speed;
                continue;
            }
            std::string& file = arg == "--record" ? o.Record : arg == "--watch" ? o.Watch : o.Dump;
            // Each once, and a name that is not empty.
            if (!file.empty() || value.empty()) return 2;
            file = value;
        } else {
            return 2;
        }
    }
    if (!o.Record.empty() && !o.Watch.empty()) return 2;
    if (o.Speed && o.Watch.empty()) return 2;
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
    std::ifstream in(path, std::ios::binary);
    std::error_code notFile;
    if (!in || !std::filesystem::is_regular_file(path, notFile)) {
        std::fprintf(stderr, "lairs: cannot read tape %s\n", path.c_str());
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!ParseTape(text.str(), tape, error)) {
        std::fprintf(stderr, "lairs: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// Files named on the command line are made at the start, so that a name that cannot be
// written is told before the window opens.
FILE* Create(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::fprintf(stderr, "lairs: cannot write %s\n", path.c_str());
    return f;
}

struct Dumper {
    std::string Path;
    bool Done = false;
    void Write(RunEnd end, std::optional<int> code, int64_t frames, int64_t ms) {
        if (Path.empty() || Done) return;
        Done = true;
        RunResult run;
        run.End = end;
        run.ExitCode = code;
        if (!WriteTextFile(Path, StateDump(&run, frames, ms)))
            std::fprintf(stderr, "lairs: cannot write %s\n", Path.c_str());
    }
};
} // namespace

int main(int argc, char** argv) {
    Options options;
    switch (ParseOptions(argc, argv, options)) {
    case 0:
        std::fputs(UsageText, stdout);
        return 0;
    case 2:
        return Usage();
    default:
        break;
    }

    SdlBackend window;
    double testSpeed = TestClockSpeed();
    window.SetClockSpeed(testSpeed);
    Dumper dump{options.Dump};
    if (!dump.Path.empty()) {
        FILE* f = Create(dump.Path);
        if (!f) return 2;
        std::fclose(f);
    }

    if (!options.Watch.empty()) {
        Tape tape;
        if (!ReadTape(options.Watch, tape)) return 2;
        window.SetClockSpeed(testSpeed * options.Speed.value_or(1));
        window.SetWatching(true);
        WatchBackend* self = nullptr;
        WatchBackend watch(window, tape, DefaultMaxFrames, [&](const HeadlessStop& stop) {
            bool exit = stop.End == RunEnd::Exit;
            dump.Write(stop.End, exit ? std::optional<int>(stop.ExitCode) : std::nullopt,
                       self->Frames(), self->ClockMs());
            // The last screen stays until the watcher closes the window or presses Escape.
            window.Hold();
            return exit ? stop.ExitCode : 0;
        });
        self = &watch;
        window.OnClose = [&] {
            dump.Write(RunEnd::Closed, std::nullopt, watch.Frames(), watch.ClockMs());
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
    }
    bool writeFailed = false;
    RecordingBackend::Writer writer;
    if (tapeFile)
        writer = [&](std::string_view lines) {
            // Each moment is on disk before the game goes on: a crash loses at most the last.
            bool ok = std::fwrite(lines.data(), 1, lines.size(), tapeFile) == lines.size() &&
                      std::fflush(tapeFile) == 0;
            if (!ok && !writeFailed) {
                writeFailed = true;
                std::fprintf(stderr, "lairs: cannot write %s\n", options.Record.c_str());
            }
        };
    RecordingBackend recorder(window, writer);
    if (tapeFile) {
        recorder.Comment(RecordingHeading(""));
        recorder.Comment("Play it back in the game's folder: lairs-replay TAPE --dump FILE, or "
                         "lairs --watch TAPE");
    }
    recorder.OnEnd = [&](int code) {
        if (tapeFile) std::fclose(tapeFile);
        tapeFile = nullptr;
        dump.Write(RunEnd::Exit, code, recorder.Frames(), recorder.ClockMs());
    };
    window.OnClose = [&] {
        recorder.StopHere();
        if (tapeFile) std::fclose(tapeFile);
        tapeFile = nullptr;
        dump.Write(RunEnd::Closed, std::nullopt, recorder.Frames(), recorder.ClockMs());
    };
    SetBackend(&recorder);
    RunProgram();
    return 0;
}
