// lairs: the game in a window. It runs in the working directory, which holds Chars/ and the
// stroked fonts. Without options it just plays; the options record the game as a tape, play a
// tape back in the window, and write the game's state at the end.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "key_screen.h"
#include "platform/backend.h"
#include "platform/backends/catch_up_backend.h"
#include "platform/backends/headless_backend.h"
#include "platform/backends/kept_games.h"
#include "platform/backends/recording_backend.h"
#include "platform/backends/watch_backend.h"
#include "platform/backends/window/sdl_backend.h"
#include "platform/command_line.h"
#include "platform/files/files.h"
#include "platform/files/textfile.h"
#include "shell/startup.h"
#include "tape_run.h"

namespace {
const char UsageText[] =
    "usage: lairs [--levels FILE] [--record FILE.tape] [--dump FILE] [--whole-pixels] [--arrows]\n"
    "       lairs --resume [--record FILE.tape] [--dump FILE] [--whole-pixels] [--arrows]\n"
    "       lairs --watch FILE.tape [--levels FILE] [--speed N] [--dump FILE] [--whole-pixels]\n"
    "Plays Lairs in a window, in the working directory (which holds Chars/).\n"
    "  --levels FILE       play the levels of FILE in place of Chars/levels.txt, read exactly\n"
    "                      as that is (a missing FILE ends the game as a missing\n"
    "                      Chars/levels.txt does); the other files still come from Chars/\n"
    "  --record FILE.tape  write the game as it is played to a tape that lairs-replay plays\n"
    "                      back exactly\n"
    "  --resume            go on with the last game left off (the window closed, the game\n"
    "                      killed), on the levels it was played with; every game is kept\n"
    "                      for it in $XDG_STATE_HOME/lairs (else ~/.local/state/lairs)\n"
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
    bool WholePixels = false, Arrows = false, Resume = false;
};

// A speed: a number from a 64th (the slowest that - reaches while watching) to a million.
constexpr double MinSpeed = 1.0 / 64, MaxSpeed = 1e6;
bool ParseSpeed(const std::string& text, double& speed) {
    char* end = nullptr;
    speed = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && speed >= MinSpeed && speed <= MaxSpeed;
}

// The options into o; an exit code when the game ends here (the help shown, or a bad command
// line told).
std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
    using Twice = CommandLine::Twice;
    CommandLine line;
    line.HelpWords = {"--help"};
    line.Flag("--whole-pixels", o.WholePixels, Twice::Refused);
    line.Flag("--arrows", o.Arrows, Twice::Refused);
    line.Flag("--resume", o.Resume, Twice::Refused);
    for (auto option : {std::pair{"--record", &o.Record},
                        {"--watch", &o.Watch},
                        {"--dump", &o.Dump},
                        {"--levels", &o.Levels}})
        line.Value(
            option.first,
            [name = option.first, file = option.second](const std::string& value) {
                if (value.empty())
                    return std::string(name) + " needs a file name, not an empty one";
                *file = value;
                return std::string();
            },
            Twice::Refused);
    line.Value(
        "--speed",
        [&o](const std::string& value) {
            double speed = 0;
            if (!ParseSpeed(value, speed))
                return "--speed takes a number from 0.015625 to 1000000, not \"" + value + "\"";
            o.Speed = speed;
            return std::string();
        },
        Twice::Refused);
    line.Operands([](const std::string& word) {
        return "a stray argument, " + word + " (a file is given after its option)";
    });
    if (std::optional<int> code = line.Answer(argc, argv, "lairs", UsageText)) return code;
    if (!o.Record.empty() && !o.Watch.empty())
        return Usage("--record and --watch go one at a time");
    if (o.Speed && o.Watch.empty()) return Usage("--speed is for --watch");
    if (o.Resume && !o.Watch.empty()) return Usage("--resume and --watch go one at a time");
    if (o.Resume && !o.Levels.empty())
        return Usage("--resume goes on over the levels the game was played with: it takes no "
                     "--levels");
    return std::nullopt;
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

// The tape is made at the start, so that a name that cannot be written is told before the
// window opens.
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

// The game kept while it is played, to be resumed (platform/backends/kept_games.h): a tape of
// its own in the state folder, written as the recording is, at most half a second of the game
// behind it, and held by its writer's lock until the game ends. Nothing of it changes the
// game: a tape that cannot be kept is told once, and the game plays on.
struct Keeper {
    std::string Folder, Path, Levels;
    FILE* File = nullptr;
    bool Typed = false;
    void Fail(const std::string& why) {
        std::fprintf(stderr, "lairs: the game cannot be kept to resume it (%s); it plays on\n",
                     why.c_str());
        Close();
    }
    // Makes the tape and begins keeping the game to it.
    void Start(RecordingBackend& recorder) {
        std::error_code error;
        std::filesystem::create_directories(Folder, error);
        if (error) return Fail(Folder + ": " + error.message());
        std::string name = NewKeptGameName();
        Path = Folder + "/" + name;
        OpenResult made = CreateRegularFile(Path.c_str());
        if (!made.File) return Fail(Path + ": " + OpenProblemText(made));
        File = made.File;
        std::setvbuf(File, nullptr, _IONBF, 0);
        std::string heading = CommentLine(RecordingHeading(""));
        // Levels of a file of the player's own: their bytes are kept beside the tape.
        std::string levels = TextFilePath("Chars/levels.txt"), bytes, why;
        if (levels != "Chars/levels.txt" && ReadWholeFile(levels.c_str(), bytes, why)) {
            Levels = Folder + "/" + KeptLevelsName(name);
            if (!WriteWholeFile(Levels.c_str(), bytes, why)) return Fail(Levels + ": " + why);
            heading += CommentLine(KeptLevelsComment(KeptLevelsName(name)));
        }
        Write(heading);
        recorder.KeepAlongside([this](std::string_view lines) { Write(lines); }, UnitsPerMs * 500);
    }
    void Write(std::string_view lines) {
        if (!File) return;
        Typed |= lines.starts_with("type ") || lines.find("\ntype ") != std::string_view::npos;
        errno = 0;
        if (std::fwrite(lines.data(), 1, lines.size(), File) != lines.size() ||
            std::fflush(File) != 0)
            Fail(Path + ": " + std::strerror(errno ? errno : EIO));
    }
    void Close() {
        if (File) std::fclose(File);
        File = nullptr;
    }
    // The game ended itself (or nothing was typed in it): there is nothing to resume.
    void Remove() {
        Close();
        for (const std::string& path : {Path, Levels})
            if (!path.empty()) std::remove(path.c_str());
    }
};

std::string PlayTime(const KeptGame& game) {
    int64_t seconds = game.Frames / 101 + game.Ms / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

// The dump, claimed at the start and written whole at the end: until then the file is as it
// was, and no other program writes it meanwhile.
struct Dumper {
    Output Out;
    WholeFile File;
    bool Done = false;
    void Write(RunEnd end, std::optional<int> code, int64_t frames, int64_t ms) {
        if (Out.Path.empty() || Done) return;
        Done = true;
        RunResult run;
        run.End = end;
        run.ExitCode = code;
        std::string why;
        if (!File.Write(StateDump(&run, frames, ms), why)) Out.Fail(why, "");
    }
};
} // namespace

int main(int argc, char** argv) {
    Options options;
    if (std::optional<int> code = ParseOptions(argc, argv, options)) return *code;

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
    // A signal that would end the game (the terminal closed, a kill) closes the window instead:
    // the tape is whole and the dump written, as when the window is closed.
    window.CloseOnSignals();
    double testSpeed = TestClockSpeed();
    window.SetClockSpeed(testSpeed);
    window.SetWholePixelsOnly(options.WholePixels);
    window.SetArrowsWalk(options.Arrows);
    window.ScreenOfKeys = ScreenTakingKeys;
    Dumper dump;
    dump.Out.Path = options.Dump;
    Output record{options.Record};
    Tape tape;
    if (!options.Watch.empty() && !ReadTape(options.Watch, tape)) return 2;
    // The kept games: the newest that can be resumed, and those that cannot, newer than it.
    std::string keptFolder = options.Watch.empty() ? KeptGamesFolder() : "";
    KeptGamesLook kept;
    if (!keptFolder.empty()) kept = LookAtKeptGames(keptFolder, TextFilePath("Chars/levels.txt"));
    if (options.Resume) {
        // One that cannot be resumed is put aside, never played over the wrong levels.
        for (const auto& [path, why] : kept.Refused) {
            std::string aside, error;
            aside = PutAside(keptFolder, path, error);
            std::fprintf(stderr, "lairs: cannot resume %s: %s; %s\n", path.c_str(), why.c_str(),
                         aside.empty() ? ("it could not be put aside: " + error).c_str()
                                       : ("it is kept aside as " + aside).c_str());
        }
        for (const std::string& path : kept.Empty) std::remove(path.c_str());
        if (!kept.Newest) {
            std::fprintf(stderr, "lairs: there is no game to resume%s%s\n",
                         keptFolder.empty() ? " (no HOME to keep games in)" : " in ",
                         keptFolder.c_str());
            return 2;
        }
    }
    if (!dump.Out.Path.empty()) {
        std::string why;
        if (!dump.File.Claim(dump.Out.Path, why)) {
            std::fprintf(stderr, "lairs: cannot write %s: %s\n", dump.Out.Path.c_str(),
                         why.c_str());
            return 2;
        }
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
    // Resuming: the kept tape is put aside (held by its lock meanwhile, so that no other window
    // takes it too), and the game plays it at full speed, then goes on live.
    // Only once the window is open: a game that cannot be shown stays kept as it was.
    std::optional<CatchUpBackend> catchUp;
    bool opened = !keptFolder.empty() && window.Open();
    if (options.Resume && opened) {
        KeptGame& game = *kept.Newest;
        OpenResult held = OpenRegularFile(game.Path.c_str());
        std::string why = "another window took it";
        std::string aside = held.File && LockForWriting(fileno(held.File))
                                ? PutAside(keptFolder, game.Path, why)
                                : std::string();
        if (held.File) std::fclose(held.File);
        if (aside.empty()) {
            std::fprintf(stderr, "lairs: cannot resume %s: %s\n", game.Path.c_str(), why.c_str());
            return 2;
        }
        if (!game.Levels.empty())
            ReplaceTextFile("Chars/levels.txt", (std::filesystem::path(aside).parent_path() /
                                                 std::filesystem::path(game.Levels).filename())
                                                    .string());
        std::fprintf(stderr, "lairs: resuming the game left off after %s of play (%s)\n",
                     PlayTime(game).c_str(), aside.c_str());
        catchUp.emplace(window, game.Steps);
        catchUp->OnCaughtUp = [&] {
            if (catchUp->WentOtherwise())
                std::fprintf(stderr, "lairs: warning: the kept game went otherwise than it was "
                                     "played; it goes on from where it went\n");
        };
    }
    RecordingBackend recorder(catchUp ? static_cast<Backend&>(*catchUp) : window, writer);
    if (tapeFile) {
        recorder.Comment(RecordingHeading(""));
        recorder.Comment("Play it back in the game's folder: lairs-replay TAPE --dump FILE, or "
                         "lairs --watch TAPE");
    }
    // Every game is kept, from the moment its window opens; a screen that cannot be had is told
    // by the game as always.
    Keeper keeper;
    keeper.Folder = keptFolder;
    if (opened) {
        // On the console with the game's own words, not among the warnings.
        if (!options.Resume && kept.Newest) {
            std::printf("lairs: a game left off after %s of play can be resumed: lairs --resume\n",
                        PlayTime(*kept.Newest).c_str());
            std::fflush(stdout);
        }
        keeper.Start(recorder);
    }
    recorder.OnEnd = [&](int code) {
        keeper.Remove();
        closeTape();
        dump.Write(RunEnd::Exit, code, recorder.Frames(), recorder.ClockMs());
        if (EndCode(code, dump.Out, record) != code) window.End(EndCode(code, dump.Out, record));
    };
    window.OnClose = [&] {
        recorder.StopHere();
        // Closed at the end screen, or before a key was typed: nothing is left to resume.
        if (keeper.Typed && window.ScreenNow() != KeyScreen::End)
            keeper.Close();
        else
            keeper.Remove();
        closeTape();
        dump.Write(RunEnd::Closed, std::nullopt, recorder.Frames(), recorder.ClockMs());
        if (EndCode(0, dump.Out, record) != 0) window.End(EndCode(0, dump.Out, record));
    };
    SetBackend(&recorder);
    if (catchUp) catchUp->Start();
    RunProgram();
    return 0;
}
