// A game kept to be resumed, and resumed: the tape kept beside a recording brings a replay to
// the game's very moment wherever it is cut, never more than half a second of the game behind;
// a game played from any cut of its tape and then on live goes exactly as the straight replay,
// frame for frame, and a recording of the resumed game is the whole game.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

#include "platform/backends/catch_up_backend.h"
#include "platform/backends/headless_backend.h"
#include "platform/backends/recording_backend.h"
#include "platform/files/textfile.h"
#include "shell/startup.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {
// The game's state at every frame's end.
class FrameStates : public Backend {
  public:
    explicit FrameStates(Backend& in) : inner(in) {}
    std::vector<std::string> States;
    bool Open() override { return inner.Open(); }
    void KeyboardEmpty(bool waiting) override { inner.KeyboardEmpty(waiting); }
    void Delay(int ms) override { inner.Delay(ms); }
    void PaceFrame() override {
        States.push_back(StateDump(nullptr, 0, 0));
        inner.PaceFrame();
    }
    [[noreturn]] void End(int code) override {
        inner.End(code);
        std::abort();
    }

  private:
    Backend& inner;
};

Tape Parsed(const std::string& text) {
    Tape tape;
    std::string error;
    EXPECT_TRUE(ParseTape(text, tape, error)) << error << "\n" << text;
    return tape;
}

// Runs the game in dir over top (set up by the caller around the backend that starts the
// tape), catching the run's stop.
struct InDir {
    fs::path before = fs::current_path();
    explicit InDir(const GameDir& dir) {
        fs::current_path(dir.Path());
        ResetRun();
    }
    ~InDir() {
        CloseAllTextFiles();
        SetBackend(nullptr);
        fs::current_path(before);
    }
};

void PlayOn(Backend& top, const std::function<void()>& start) {
    SetBackend(&top);
    try {
        start();
        RunProgram();
    } catch (const HeadlessStop&) {
    }
}

struct Straight {
    std::vector<std::string> States;
    std::string Last;
    int64_t Frames = 0, ClockMs = 0;
};

Straight Replay(const GameDir& dir, const std::string& text) {
    InDir in(dir);
    Tape tape = Parsed(text);
    HeadlessBackend headless(tape, 1000000, [](StepKind, const std::string&) { return true; });
    FrameStates states(headless);
    PlayOn(states, [&] { headless.Start(); });
    return {states.States, StateDump(nullptr, headless.Frames(), headless.ClockMs()),
            headless.Frames(), headless.ClockMs()};
}

// A level with a zombie's lair, the countdown rushed so that the zombies come out and step
// while the player walks: every quiet stretch of the game is on the way.
std::string Levels() {
    LevelMap one;
    one.Set(5, 5, '2').Set(30, 20, '3').Set(9, 5, '5');
    LevelMap two;
    two.Set(5, 5, '2');
    return LevelFile({one.Block("Lair"), two.Block("After")});
}

const char Player[] = "wait\ntype 1\nms 3000\ntype 66\nms 197000\nframes 40\ntype rush on\n"
                      "frames 700\ntype 2\nframes 1200\ntype 8\nframes 300\ntype 6\nframes 900\n";

TEST(Resume, TheKeptTapeComesToTheGameWhereverItIsCut) {
    GameDir dir;
    dir.Write("Chars/levels.txt", Levels());
    // The player's game through the recorder, the kept tape beside it: each write with the
    // game's clock when it was written.
    std::string recorded;
    struct Write {
        std::string Lines;
        int64_t Frames, ClockMs;
    };
    std::vector<Write> keptWrites;
    {
        InDir in(dir);
        Tape tape = Parsed(Player);
        HeadlessBackend headless(tape, 1000000, [](StepKind, const std::string&) { return true; });
        RecordingBackend recorder(headless, [&](std::string_view l) { recorded += l; });
        recorder.KeepAlongside(
            [&](std::string_view l) {
                keptWrites.push_back({std::string(l), recorder.Frames(), recorder.ClockMs()});
            },
            UnitsPerMs * 500);
        PlayOn(recorder, [&] { headless.Start(); });
        recorder.StopHere();
    }
    ASSERT_GT(keptWrites.size(), 40u);
    Straight whole = Replay(dir, recorded);
    std::string kept;
    for (const Write& w : keptWrites) kept += w.Lines;
    EXPECT_EQ(Replay(dir, kept).Last, whole.Last) << "the whole kept tape is the recording";
    // Cut after any write, the kept tape replays to the frame the game had reached then; no
    // two writes are more than half a second of play apart once play has begun.
    std::string prefix;
    int64_t lastFrames = -1;
    for (const Write& w : keptWrites) {
        prefix += w.Lines;
        Straight cut = Replay(dir, prefix);
        EXPECT_EQ(cut.Frames, w.Frames) << prefix;
        EXPECT_EQ(cut.ClockMs, w.ClockMs) << prefix;
        if (cut.Frames > 0) {
            EXPECT_EQ(cut.States.back(), whole.States[cut.Frames - 1]) << prefix;
        }
        if (lastFrames > 0) {
            EXPECT_LE(cut.Frames - lastFrames, 51) << prefix;
        }
        lastFrames = cut.Frames;
    }
}

TEST(Resume, AGameGoesOnLiveFromAnyCutOfItsTapeAsItWentStraight) {
    GameDir dir;
    dir.Write("Chars/levels.txt", Levels());
    // The canonical tape: the player's game recorded, each run of frames split in two so that
    // cuts fall inside runs too.
    std::string recorded;
    {
        InDir in(dir);
        Tape tape = Parsed(Player);
        HeadlessBackend headless(tape, 1000000, [](StepKind, const std::string&) { return true; });
        RecordingBackend recorder(headless, [&](std::string_view l) { recorded += l; });
        PlayOn(recorder, [&] { headless.Start(); });
        recorder.StopHere();
    }
    std::vector<std::string> lines;
    for (size_t at = 0, end; at < recorded.size(); at = end + 1) {
        end = recorded.find('\n', at);
        std::string line = recorded.substr(at, end - at);
        if (line.starts_with("frames ") && std::stoll(line.substr(7)) > 1) {
            int64_t n = std::stoll(line.substr(7));
            lines.push_back("frames " + std::to_string(n / 2));
            lines.push_back("frames " + std::to_string(n - n / 2));
        } else {
            lines.push_back(line);
        }
    }
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    Straight straight = Replay(dir, all);
    ASSERT_GT(straight.States.size(), 2000u);
    for (size_t cut = 0; cut <= lines.size(); ++cut) {
        std::string kept, rest;
        for (size_t i = 0; i < lines.size(); ++i) (i < cut ? kept : rest) += lines[i] + "\n";
        InDir in(dir);
        Tape keptTape = Parsed(kept), restTape = Parsed(rest);
        // The live player: a tape of its own, from the moment the kept one runs out.
        HeadlessBackend live(restTape, 1000000, [](StepKind, const std::string&) { return true; });
        CatchUpBackend catchUp(live, keptTape);
        bool caughtUp = false;
        // The live player begins at the moment the tape runs out.
        catchUp.OnCaughtUp = [&] {
            caughtUp = true;
            live.Start();
        };
        std::string again;
        RecordingBackend recorder(catchUp, [&](std::string_view l) { again += l; });
        FrameStates states(recorder);
        PlayOn(states, [&] { catchUp.Start(); });
        recorder.StopHere();
        std::string last = StateDump(nullptr, recorder.Frames(), recorder.ClockMs());
        EXPECT_TRUE(caughtUp) << "cut at line " << cut;
        EXPECT_FALSE(catchUp.WentOtherwise()) << "cut at line " << cut;
        ASSERT_EQ(states.States.size(), straight.States.size()) << "cut at line " << cut;
        for (size_t i = 0; i < states.States.size(); ++i)
            ASSERT_EQ(states.States[i], straight.States[i])
                << "cut at line " << cut << ", frame " << i + 1;
        EXPECT_EQ(last, straight.Last) << "cut at line " << cut;
        // Recorded while resumed: the whole game.
        EXPECT_EQ(Replay(dir, again).Last, straight.Last) << "cut at line " << cut << "\n" << again;
    }
}
} // namespace

namespace {
// The live backend of a watched tape: it shows the tape's frames (counts them) and hands the game
// over at the frame asked, then plays its own tape, the player's keys from that frame on.
class Shower : public Backend {
  public:
    Shower(Backend& in, CatchUpBackend*& c, int64_t at) : inner(in), catchUp(c), handAt(at) {}
    bool On = false;
    int64_t Shown = 0;
    bool Open() override { return inner.Open(); }
    void KeyboardEmpty(bool waiting) override {
        if (On) inner.KeyboardEmpty(waiting);
    }
    void Delay(int ms) override {
        if (On) inner.Delay(ms);
    }
    void PaceFrame() override {
        if (On) return inner.PaceFrame();
        if (++Shown == handAt) catchUp->HandOver();
    }
    [[noreturn]] void End(int code) override {
        inner.End(code);
        std::abort();
    }

  private:
    Backend& inner;
    CatchUpBackend*& catchUp;
    int64_t handAt;
};
} // namespace

TEST(Resume, AWatchedTapeIsShownAndTakenOverAtAnyFrame) {
    GameDir dir;
    dir.Write("Chars/levels.txt", Levels());
    Straight straight = Replay(dir, Player);
    ASSERT_GT(straight.States.size(), 3000u);
    // At the level's first frame, in the countdown's rush, in the zombies' hunt.
    for (int64_t at : {1, 741, 2500}) {
        InDir in(dir);
        Tape whole = Parsed(Player), player = Parsed("type 4\nframes 200\n");
        HeadlessBackend own(player, 1000000, [](StepKind, const std::string&) { return true; });
        CatchUpBackend* self = nullptr;
        Shower shower(own, self, at);
        CatchUpBackend catchUp(shower, whole);
        self = &catchUp;
        catchUp.Watched = true;
        int64_t caughtAt = -1;
        std::string again;
        RecordingBackend recorder(catchUp, [&](std::string_view l) { again += l; });
        catchUp.OnCaughtUp = [&] {
            caughtAt = recorder.Frames();
            shower.On = true;
            own.Start();
        };
        FrameStates states(recorder);
        PlayOn(states, [&] { catchUp.Start(); });
        recorder.StopHere();
        // Every frame of the tape shown, and the player's from the frame taken over.
        EXPECT_EQ(shower.Shown, at);
        EXPECT_EQ(caughtAt, at);
        ASSERT_EQ(states.States.size(), static_cast<size_t>(at + 200));
        for (int64_t i = 0; i < at; ++i)
            ASSERT_EQ(states.States[i], straight.States[i]) << "taken at " << at << ", frame " << i;
        EXPECT_NE(states.States.back(), straight.States[at + 199]) << "taken at " << at;
        // The recording is the whole game, the tape's part and the player's.
        Straight replayed = Replay(dir, again);
        EXPECT_EQ(replayed.States, states.States) << "taken at " << at << "\n" << again;
    }
}
