// Recording and watching: a fuzzed player's tape plays a headless game through the recording
// backend, as `lairs --record` records the window's keys; the recorded tape is then watched
// through the watching backend, as `lairs --watch` shows it. Both runs must pass through the
// same states at every frame's end (the map, the player, the countdown, the zombies, the typed
// words, the keys waiting, the clock), stop at the same frame and end the same way, with the
// same screen. The input is cut at a byte 0x1E into the player's tape and Chars/levels.txt
// (the shipped one when the input gives none).
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/game_state.h"
#include "harness.h"
#include "platform/backends/recording_backend.h"
#include "platform/backends/watch_backend.h"
#include "platform/files/textfile.h"
#include "platform/keys/keyboard_feed.h"
#include "platform/screen/screen.h"
#include "shell/startup.h"
#include "tape_run.h"

namespace {
constexpr int64_t FrameLimit = 2000;

struct Hash {
    uint64_t Value = 1469598103934665603ull;
    void Add(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) Value = (Value ^ p[i]) * 1099511628211ull;
    }
    template <class T> void Add(const T& value) { Add(&value, sizeof value); }
    void Add(const LineText& line) {
        Add(line.Length);
        Add(line.Chars, sizeof line.Chars);
    }
};

// Everything of the game's state that play changes, and the clock.
__attribute__((no_sanitize("address", "undefined"))) uint64_t Fingerprint(int64_t clockMs) {
    Hash h;
    h.Add(Game.WorldMap, sizeof Game.WorldMap);
    h.Add(Game.LevelName);
    h.Add(Game.LineBuffer);
    h.Add(Game.GameComplete);
    for (int16_t v : {Game.PageCol, Game.PageRow, Game.PageOriginCol, Game.PageOriginRow,
                      Game.Facing, Game.Running, Game.FrameCount, Game.Seconds, Game.Minutes,
                      Game.ZombieCount, Game.ZombiesOut, Game.ZombieTick})
        h.Add(v);
    h.Add(Game.VacatedPicture);
    h.Add(Game.ZombieTable, sizeof Game.ZombieTable);
    h.Add(Game.FrameKey);
    h.Add(Game.TypedWindow5);
    h.Add(Game.TypedWindow7);
    std::string keys = KeysWaiting();
    h.Add(keys.data(), keys.size());
    h.Add(clockMs);
    return h.Value;
}

__attribute__((no_sanitize("address", "undefined"))) uint64_t ScreenPrint() {
    Hash h;
    h.Add(ScreenSurface().Pixels.data(), ScreenSurface().Pixels.size());
    return h.Value;
}

// Takes the fingerprint at every frame's end, before the backend below acts on it.
class Prints : public Backend {
  public:
    Prints(Backend& in, std::function<int64_t()> clock) : inner(in), clockMs(std::move(clock)) {}
    bool Open() override { return inner.Open(); }
    void KeyboardEmpty(bool waiting) override { inner.KeyboardEmpty(waiting); }
    void Delay(int ms) override { inner.Delay(ms); }
    void PaceFrame() override {
        Frames.push_back(Fingerprint(clockMs() + 0));
        inner.PaceFrame();
    }
    [[noreturn]] void End(int code) override {
        inner.End(code);
        fuzz::Fail("a backend's end came back");
    }
    std::vector<uint64_t> Frames;

  private:
    Backend& inner;
    std::function<int64_t()> clockMs;
};

// The player: a tape's keys, stopping where only idle frames are left.
class Player : public HeadlessBackend {
  public:
    Player(const Tape& tape) : HeadlessBackend(tape, FrameLimit, Quiet), tape(tape) {}
    void PaceFrame() override {
        HeadlessBackend::PaceFrame();
        if (fuzz::OnlyIdleFramesAhead(*this, tape, FrameLimit))
            throw HeadlessStop{RunEnd::Limit, 0};
    }

  private:
    static bool Quiet(StepKind, const std::string&) { return true; }
    const Tape& tape;
};

// The window under the watching backend: shows nothing and takes no time; its end stops the
// run.
struct Ended {
    int Code;
};
class BlankScreen : public Backend {
  public:
    bool Open() override { return true; }
    void KeyboardEmpty(bool) override {}
    void Delay(int) override {}
    void PaceFrame() override {}
    [[noreturn]] void End(int code) override { throw Ended{code}; }
};

struct Outcome {
    std::vector<uint64_t> Frames;
    std::string State;
    uint64_t Screen = 0;
    RunEnd End = RunEnd::Tape;
    int ExitCode = 0;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::PrepareScratchGame(argc, argv);
    fuzz::QuietOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts = fuzz::SplitParts(input, 2);
    fuzz::InScratchGame inside;
    fuzz::WriteFile("Chars/levels.txt",
                    parts.size() > 1 ? parts[1] : fuzz::Shipped("Chars/levels.txt"));
    Tape played;
    std::string error;
    if (!ParseTape(parts[0], played, error)) return 0;

    // The recording.
    Outcome recorded;
    std::string tapeText;
    {
        ResetRun();
        Player player(played);
        RecordingBackend recorder(player, [&](std::string_view lines) { tapeText += lines; });
        recorder.Comment(RecordingHeading(" in a fuzz target"));
        Prints top(recorder, [&] { return recorder.ClockMs(); });
        SetBackend(&top);
        bool exited = false;
        try {
            player.Start();
            RunProgram();
        } catch (const HeadlessStop& stop) {
            recorded.End = stop.End;
            recorded.ExitCode = stop.ExitCode;
            exited = stop.End == RunEnd::Exit;
        }
        // The player's tape ran out: for the recording that is the window closed here.
        if (!exited) recorder.StopHere();
        // The recorder keeps the game's own time, frames and delays: a player's tape that
        // jumps the clock while the game waits for a key (as the window's real time passes
        // there) moves no clock of the game's.
        if (recorder.Frames() != player.Frames())
            fuzz::Fail("the recorder counts %lld frames, the game %lld",
                       static_cast<long long>(recorder.Frames()),
                       static_cast<long long>(player.Frames()));
        recorded.State = StateDump(nullptr, recorder.Frames(), recorder.ClockMs());
        recorded.Screen = ScreenPrint();
        recorded.Frames = std::move(top.Frames);
        CloseAllTextFiles();
        SetBackend(nullptr);
    }

    Tape tape;
    if (!ParseTape(tapeText, tape, error))
        fuzz::Fail("the recorded tape is refused: %s\n%s", error.c_str(), tapeText.c_str());
    // Its first line names the levels it was recorded with, which are those it is watched with.
    if (!tape.HasLevels || !LevelsWarning(tape, "Chars/levels.txt").empty() || tape.CutLine)
        fuzz::Fail("the recorded tape's heading is not that of its levels, or a line is cut:"
                   " %s\n%s",
                   LevelsWarning(tape, "Chars/levels.txt").c_str(), tapeText.c_str());

    // The watching.
    Outcome watched;
    {
        ResetRun();
        BlankScreen screen;
        std::optional<HeadlessStop> stopped;
        WatchBackend watch(screen, tape, FrameLimit + 1, [&](const HeadlessStop& stop) {
            stopped = stop;
            return stop.End == RunEnd::Exit ? stop.ExitCode : 0;
        });
        Prints top(watch, [&] { return watch.ClockMs(); });
        SetBackend(&top);
        try {
            watch.Start();
            RunProgram();
        } catch (const Ended&) {
        }
        if (!stopped) fuzz::Fail("the watch ended without its stop");
        watched.End = stopped->End;
        watched.ExitCode = stopped->ExitCode;
        watched.State = StateDump(nullptr, watch.Frames(), watch.ClockMs());
        watched.Screen = ScreenPrint();
        watched.Frames = std::move(top.Frames);
        CloseAllTextFiles();
        SetBackend(nullptr);
    }
    ResetScreen();

    size_t common = std::min(recorded.Frames.size(), watched.Frames.size());
    for (size_t i = 0; i < common; ++i)
        if (recorded.Frames[i] != watched.Frames[i])
            fuzz::Fail("frame %zu differs between the recorded game and the watched tape\n%s",
                       i + 1, tapeText.c_str());
    if (recorded.Frames.size() != watched.Frames.size())
        fuzz::Fail("the recorded game played %zu frames, the watched tape %zu\n%s",
                   recorded.Frames.size(), watched.Frames.size(), tapeText.c_str());
    if (recorded.State != watched.State)
        fuzz::Fail("the state at the end differs\nrecorded: %s\nwatched:  %s\n%s",
                   recorded.State.c_str(), watched.State.c_str(), tapeText.c_str());
    if (recorded.Screen != watched.Screen)
        fuzz::Fail("the screen at the end differs\n%s", tapeText.c_str());
    // The game's own end is watched as that end; a recording stopped short ends the watch with
    // the tape (at a wait for a key, the tape's end there is a blocked run).
    bool sameEnd = recorded.End == RunEnd::Exit
                       ? watched.End == RunEnd::Exit && watched.ExitCode == recorded.ExitCode
                       : watched.End == RunEnd::Tape || watched.End == RunEnd::Blocked;
    if (!sameEnd)
        fuzz::Fail("the recorded game ended as %d (code %d), the watched tape as %d (code %d)\n%s",
                   static_cast<int>(recorded.End), recorded.ExitCode, static_cast<int>(watched.End),
                   watched.ExitCode, tapeText.c_str());
    return 0;
}
