// Recording a game as a tape: a "player" tape types keys at moments of its own choosing (the
// head, the menu, inside the intro, frame ends, a full buffer, a typed word, the end screen)
// while the recorder watches only what the game does; the recorded tape, replayed, must give
// the same state at every frame's end and the same end.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

#include "data/game_state.h"
#include "platform/backends/headless_backend.h"
#include "platform/backends/recording_backend.h"
#include "platform/files/textfile.h"
#include "platform/keys/keyboard_feed.h"
#include "platform/screen/screen.h"
#include "shell/startup.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {
// Takes the game's state at every frame's end, before the backend below types any keys.
class FrameStates : public Backend {
  public:
    FrameStates(Backend& in, std::vector<std::string>& out) : inner(in), states(out) {}
    bool Open() override { return inner.Open(); }
    void KeyboardEmpty(bool waiting) override { inner.KeyboardEmpty(waiting); }
    void Delay(int ms) override { inner.Delay(ms); }
    void PaceFrame() override {
        states.push_back(StateDump(nullptr, static_cast<int64_t>(states.size()) + 1, 0));
        inner.PaceFrame();
    }
    [[noreturn]] void End(int code) override {
        inner.End(code);
        std::abort();
    }

  private:
    Backend& inner;
    std::vector<std::string>& states;
};

struct Played {
    std::vector<std::string> FrameStates;
    std::string Last; // the state when the run stopped, with its frames and clock
    std::optional<RunEnd> End;
    std::optional<int> ExitCode;
    std::string Tape; // what the recorder wrote
};

// Plays tape headless in dir; with record, through the recorder, which writes Played::Tape.
Played Play(const GameDir& dir, const std::string& tapeText, bool record) {
    Tape tape;
    std::string error;
    EXPECT_TRUE(ParseTape(tapeText, tape, error)) << error << "\n" << tapeText;
    Played played;
    fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    ResetRun();
    HeadlessBackend headless(tape, 200000, [](StepKind, const std::string&) { return true; });
    std::optional<RecordingBackend> recorder;
    Backend* below = &headless;
    if (record) {
        recorder.emplace(headless, [&](std::string_view lines) { played.Tape += lines; });
        recorder->Comment("a test");
        below = &*recorder;
    }
    FrameStates top(*below, played.FrameStates);
    SetBackend(&top);
    try {
        headless.Start();
        RunProgram();
    } catch (const HeadlessStop& stop) {
        played.End = stop.End;
        if (stop.End == RunEnd::Exit) played.ExitCode = stop.ExitCode;
    }
    // The player's tape ran out: for the recording that is the window closed here.
    if (recorder && played.End != RunEnd::Exit) recorder->StopHere();
    played.Last = StateDump(nullptr, headless.Frames(), headless.ClockMs());
    if (recorder) {
        EXPECT_EQ(StateDump(nullptr, recorder->Frames(), recorder->ClockMs()), played.Last);
    }
    CloseAllTextFiles();
    SetBackend(nullptr);
    fs::current_path(before);
    return played;
}

// Two levels: the first starts next to its page's right edge (two steps right turn the page)
// and has its exit a little further on; the second is open ground.
std::string TwoLevels() {
    LevelMap one;
    one.Set(15, 5, '2').Set(20, 5, '4').Set(15, 8, '5');
    LevelMap two;
    two.Set(5, 5, '2').Set(30, 30, '3');
    return LevelFile({one.Block("Over the Edge"), two.Block("Open Ground")});
}

TEST(Recorder, ARecordedGameReplaysToTheSameStateAtEveryFrame) {
    struct Case {
        const char* name;
        std::string player;
        RunEnd end;         // how the recorded tape's replay ends
        bool drops = false; // the tape has the keys the full buffer dropped, and drops them too
    };
    const Case cases[] = {
        {"keys at the tape's head, in the intro, at frame ends; stopped in play",
         "type 1\nms 777\ntype 66\nms 100000\ntype 2\nms 99223\nframes 3\ntype 2\ntype 4\n"
         "frames 1\ntype 8\nframes 40\n",
         RunEnd::Tape},
        {"a full buffer drops keys, a two-place key among them",
         "wait\ntype 1\nms 400\ntype 66666666666666\\x00H4\nms 400\ntype 222\nms 10000\n"
         "type 8\nms 1\ntype 9\nms 199199\nframes 30\n",
         RunEnd::Tape, true},
        {"a key at the wait after the intro, a page turn, the exit, the next intro, a typed word "
         "and the end screen's key",
         "wait\ntype 1\nwait\ntype 6\nframes 2\ntype 6\nframes 1\ntype 6\nframes 1\ntype 6\n"
         "frames 1\nms 5000\ntype c\nms 195000\ntype ha\nframes 1\ntype mp\nframes 4\nwait\n"
         "type x\nwait\n",
         RunEnd::Exit},
        {"stopped inside the intro", "wait\ntype 1\nms 3000\n", RunEnd::Tape},
        {"stopped at the wait for a key", "wait\ntype 1\nwait\n", RunEnd::Tape},
        {"stopped at the menu", "wait\n", RunEnd::Tape},
        {"the menu's 2, then the end screen", "wait\ntype 2\nwait\ntype \\x00H\nwait\n",
         RunEnd::Exit},
    };
    for (const Case& c : cases) {
        GameDir dir;
        dir.Write("Chars/levels.txt", TwoLevels());
        testing::internal::CaptureStderr();
        Played recorded = Play(dir, c.player, true);
        testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        Played replayed = Play(dir, recorded.Tape, false);
        std::string warnings = testing::internal::GetCapturedStderr();
        EXPECT_EQ(warnings.find("key \\x00H dropped") != std::string::npos, c.drops)
            << c.name << "\n"
            << warnings;
        EXPECT_EQ(replayed.End, std::optional<RunEnd>(c.end)) << c.name << "\n" << recorded.Tape;
        if (recorded.End == RunEnd::Exit) {
            EXPECT_EQ(replayed.ExitCode, recorded.ExitCode) << c.name;
        }
        EXPECT_EQ(replayed.Last, recorded.Last) << c.name << "\n" << recorded.Tape;
        ASSERT_EQ(replayed.FrameStates.size(), recorded.FrameStates.size()) << c.name << "\n"
                                                                            << recorded.Tape;
        for (size_t i = 0; i < recorded.FrameStates.size(); ++i)
            ASSERT_EQ(replayed.FrameStates[i], recorded.FrameStates[i])
                << c.name << ": frame " << i + 1 << "\n"
                << recorded.Tape;
    }
}

TEST(Recorder, TheTapeSaysWhatHappenedInOrdinarySteps) {
    GameDir dir;
    dir.Write("Chars/levels.txt", TwoLevels());
    testing::internal::CaptureStderr();
    Played recorded = Play(
        dir, "wait\ntype 1\nms 600\ntype \\\\ \\t\nms 199400\nframes 2\ntype 6\nframes 5\n", true);
    testing::internal::GetCapturedStderr();
    // The menu's wait, three delays of the intro, the rest of it, two frames of play, and the
    // close five frames on; the keys escaped where a tape needs it.
    EXPECT_EQ(recorded.Tape, "# a test\n"
                             "wait\n"
                             "type 1\n"
                             "ms 600\n"
                             "type \\\\\\x20\\x09\n"
                             "ms 199400\n"
                             "frames 2\n"
                             "type 6\n"
                             "frames 5\n");
}

TEST(Recorder, TypeTextsReadBackAsTheSameKeys) {
    std::string keys;
    for (int c = 0; c < 256; ++c) keys += static_cast<char>(c);
    Tape tape;
    std::string error;
    ASSERT_TRUE(ParseTape("type " + TypeStepText(keys) + "\n", tape, error)) << error;
    ASSERT_EQ(tape.Steps.size(), 1u);
    EXPECT_EQ(tape.Steps[0].Text, keys);
}
} // namespace
