// The tape runner's contract: when steps are done, how a run stops, the virtual clock, and
// lairs-replay's own exit codes.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

#include "data/game_state.h"
#include "json.h"
#include "platform/backends/recording_backend.h"
#include "platform/files/files.h"
#include "platform/files/textfile.h"
#include "platform/screen/screen.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {
// The block name "Walk" is what EachRunStartsFromNothingWhateverTheRunBeforeLeft later looks for
// in Game.LevelName, so changing it here breaks that test. Tests write this text over
// Chars/levels.txt so that a run doesn't depend on the shipped levels.
std::string OneLevel() {
    return LevelFile({LevelMap().Set(3, 3, '2').Block("Walk")});
}

// Each tape is played in this process through GameDir::Run and must stop for the named reason,
// with exact frame and clock counts. The clock is virtual, so the 200 seconds of the level intro
// appear as 200000 ms in the result and needn't pass in real time.
TEST(Replay, HowARunStops) {
    struct Case {
        const char* name;
        std::string tape;
        int64_t maxFrames;
        const char* end;
        // Frames stays 0 until play begins: the menu and the intro count none, though the intro
        // does move the clock.
        int64_t frames, clockMs;
    };
    // "blocked" is a frames step facing a program that waits for a key, which no later step will
    // give it. In the intro case the delays run out first, hence 200000 ms, and only then does the
    // run block. The limit cases share the sum 50 * 1000 / 101 = 495 in whole numbers, so both end
    // at 200495 ms. With exactly 50 frames asked for and a limit of 50, the finished tape wins
    // over the limit.
    const Case cases[] = {
        {"the last step done", "type 1\nwait\n", DefaultMaxFrames, "tape", 0, 200000},
        {"frames while the menu waits", "frames 5\n", DefaultMaxFrames, "blocked", 0, 0},
        {"frames while the intro waits", "type 1\nframes 1\n", DefaultMaxFrames, "blocked", 0,
         200000},
        {"the frame limit", "type 1\nwait\ntype 6\nframes 1000\n", 50, "limit", 50,
         200000 + 50 * 1000 / 101},
        {"the limit is not reached when the tape is done by then",
         "type 1\nwait\ntype 6\nframes 50\n", 50, "tape", 50, 200000 + 50 * 1000 / 101},
        {"the program's end", "type 2\nwait\ntype x\nwait\n", DefaultMaxFrames, "exit", 0, 0},
    };
    for (const Case& c : cases) {
        GameDir dir;
        dir.Write("Chars/levels.txt", OneLevel());
        RunResult r = dir.Run(c.tape, c.maxFrames);
        EXPECT_STREQ(RunEndName(r.End), c.end) << c.name;
        EXPECT_EQ(r.Frames, c.frames) << c.name;
        EXPECT_EQ(r.ClockMs, c.clockMs) << c.name;
        // The exit code is held exactly when the program itself ended the run; a run stopped by
        // the tape, the limit or a block must leave it empty.
        EXPECT_EQ(r.ExitCode.has_value(), r.End == RunEnd::Exit) << c.name;
    }
}

// The clock is compared in whole milliseconds, rounded down, while frames are added up as exact
// fractions underneath. Rounding each frame to 9 ms would give 909 ms for 101 frames instead of
// 1000.
TEST(Replay, TheVirtualClockIsExactAndMsStepsMeetDelaysAndWaits) {
    struct Case {
        const char* name;
        std::string tape;
        int64_t clockMs;
    };
    // An ms step counts from its own start and can finish only where the program gives up control:
    // at a key wait, a delay's end or a frame's end. With 200 ms delays, 333 is first reached at
    // 400. In the last case one frame (9.9 ms) passes before the step, then three more within it,
    // so four frames give 4000 / 101 = 39.6, told as 200039.
    const Case cases[] = {
        // A wait at the menu: the clock is set to exactly N ms after the step began.
        {"ms while the game waits", "ms 1500\nwait\n", 1500},
        {"ms 0 is done at once", "ms 0\n", 0},
        {"the largest ms, exactly", "ms 1000000000\nwait\n", 1000000000},
        // During the intro's 200 ms delays: done at the first delay end that reaches N.
        {"ms within a delay", "type 1\nms 333\n", 400},
        {"ms on a delay's end", "type 1\nms 400\n", 400},
        // Frames of 1/101 s, counted exactly: 101 frames are one second.
        {"101 frames", "type 1\nwait\ntype 6\nframes 101\n", 201000},
        {"one frame", "type 1\nwait\ntype 6\nframes 1\n", 200009},
        // Three frames of 9.9 ms pass before 20 ms have: 19.8 is not enough.
        {"ms across frames", "type 1\nwait\ntype 6\nframes 1\nms 20\n", 200039},
    };
    for (const Case& c : cases) {
        GameDir dir;
        dir.Write("Chars/levels.txt", OneLevel());
        RunResult r = dir.Run(c.tape);
        EXPECT_EQ(r.End, RunEnd::Tape) << c.name;
        EXPECT_EQ(r.ClockMs, c.clockMs) << c.name;
    }
}

TEST(Replay, TypeObeysTheBufferLimitAndWarnsOnceAStepOfDroppedKeys) {
    struct Case {
        const char* name;
        std::string typed;
        const char* waiting;
        const char* warning; // the one line of stderr
    };
    // The buffer holds 15 places. Sixteen keys drop one, eighteen drop three, and 200000 drop
    // 199985. In the "two places" case 14 keys leave one place free: \x00H needs two and is
    // dropped whole, then z takes the last place. A full buffer thus doesn't end the typing step;
    // later keys are still tried.
    const Case cases[] = {
        {"one key too many", "type 0123456789abcdef\n", "0123456789abcde",
         "lairs-replay: tape line 3: key f dropped, the buffer is full\n"},
        {"three", "type 0123456789abcdefgh\n", "0123456789abcde",
         "lairs-replay: tape line 3: 3 keys dropped, the buffer is full (the first: f)\n"},
        // A key without a character needs two places; a key after it may still fit.
        {"two places", "type 01234567890123\\x00Hz\n", "01234567890123z",
         "lairs-replay: tape line 3: key \\x00H dropped, the buffer is full\n"},
        // A long line of keys: one line of warning, however many are dropped.
        {"a long line", "type " + std::string(200000, 'k') + "\n", "kkkkkkkkkkkkkkk",
         "lairs-replay: tape line 3: 199985 keys dropped, the buffer is full (the first: k)\n"},
    };
    for (const Case& c : cases) {
        GameDir dir;
        // Runs happen in this process, so their warnings are caught by redirecting stderr. Each
        // capture must be closed by GetCapturedStderr before the next case opens one.
        testing::internal::CaptureStderr();
        // The ms 1 step leaves the tape with something to do after the typing, and the run is
        // expected to end by the program's exit, not by the tape running out.
        RunResult r = dir.Run("type 2\nwait\n" + c.typed + "ms 1\n");
        std::string warnings = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.End, RunEnd::Exit) << c.name;
        EXPECT_EQ(r.KeysWaiting, c.waiting) << c.name;
        EXPECT_EQ(warnings, c.warning) << c.name;
    }
}

// Warnings are limited per run as well as per step, so a long tape played against a full buffer
// doesn't flood stderr.
TEST(Replay, TheFirstTenStepsOfDroppedKeysAreToldAndTheRestCounted) {
    std::string tape = "type 2\nwait\ntype 0123456789abcde\n";
    for (int i = 0; i < 25; ++i) tape += "type x\n";
    GameDir dir;
    testing::internal::CaptureStderr();
    RunResult r = dir.Run(tape + "ms 1\n");
    std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.End, RunEnd::Exit);
    std::string want;
    for (int line = 4; line < 14; ++line)
        want += "lairs-replay: tape line " + std::to_string(line) +
                ": key x dropped, the buffer is full\n";
    want += "lairs-replay: 15 more tape lines dropped keys from the full buffer\n";
    EXPECT_EQ(warnings, want);
}

// Game and the screen surface are globals that outlive a run, so two runs in one process share
// them. The first run must leave visible traces, or the checks after the second would pass without
// proving that anything was cleared; that is why the traces are asserted first.
TEST(Replay, EachRunStartsFromNothingWhateverTheRunBeforeLeft) {
    GameDir dir;
    dir.Write("Chars/levels.txt", OneLevel());
    // Stopped in the middle of play: the level on the map, the screen drawn, keys waiting.
    RunResult first = dir.Run("type 1\nwait\ntype 666666\nframes 2\n");
    ASSERT_EQ(first.End, RunEnd::Tape);
    // Six keys were typed and two frames played, each taking one key, so four are left.
    ASSERT_EQ(first.KeysWaiting, "6666");
    // Counts the pixels that hold the given colour number. The surface is looked up anew at each
    // call, so the same helper serves before and after the second run.
    auto pixels = [](int colour) {
        const auto& p = ScreenSurface().Pixels;
        return std::count(p.begin(), p.end(), colour);
    };
    ASSERT_EQ(std::string(Game.LevelName.Chars, Game.LevelName.Length), "Walk");
    ASSERT_GT(pixels(2), 0);

    // A run that stops before the program draws anything shows what it started from.
    RunResult next = dir.Run("");
    // An empty tape has no step left to do, so the run ends at once as a finished tape, before the
    // program can alter the state it was given.
    EXPECT_EQ(next.End, RunEnd::Tape);
    EXPECT_EQ(next.Frames, 0);
    EXPECT_EQ(next.KeysWaiting, "");
    // Value-initialised, so the members compared below are zero, and static storage keeps the
    // whole state object off the stack.
    static const GameState zero{};
    EXPECT_EQ(std::memcmp(Game.WorldMap, zero.WorldMap, sizeof zero.WorldMap), 0);
    EXPECT_EQ(std::memcmp(Game.PictureBank, zero.PictureBank, sizeof zero.PictureBank), 0);
    EXPECT_EQ(std::memcmp(Game.ZombieTable, zero.ZombieTable, sizeof zero.ZombieTable), 0);
    EXPECT_EQ(Game.LevelName.Length, 0);
    EXPECT_EQ(Game.LineBuffer.Length, 0);
    EXPECT_EQ(Game.PageCol + Game.PageRow + Game.PageOriginCol + Game.PageOriginRow, 0);
    EXPECT_EQ(Game.Minutes + Game.Seconds + Game.FrameCount + Game.Running, 0);
    EXPECT_EQ(Game.FrameKey, 0);
    // The count of colour 0 must equal the whole screen area, so a single pixel left from the
    // first run fails it.
    EXPECT_EQ(pixels(0), ScreenWidth * ScreenHeight) << "the screen starts black";
}

// Plays a tape through the real lairs-replay program, as a process of its own, and returns its
// exit code, or -1 if it didn't exit normally (ended by a signal, say). Each call overwrites
// t.tape, out.txt and err.txt in the folder, so a test must read the output before it calls again.
int Replay(const GameDir& dir, const std::string& tape, const std::string& args) {
    dir.Write("t.tape", tape);
    // The cd makes names in the arguments and in the tape relative to the test's folder. The
    // arguments go to the shell unquoted, so one string can carry several options, and a name with
    // a blank needs its own quotes. LAIRS_REPLAY must be a string literal, since it is joined to
    // its neighbours at compile time.
    std::string command =
        "cd '" + dir.Path() + "' && '" LAIRS_REPLAY "' t.tape " + args + " >out.txt 2>err.txt";
    // std::system gives a wait status, not an exit code; the W macros take the code out of it.
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The tool's exit code tells whether the tool did its job, and the game's code goes into the dump.
// Here the game ends with error 2 over the missing picture file, yet the tool returns 0.
TEST(ReplayTool, WritesTheDumpAndScreenAndExitsZeroWhateverTheGamesCode) {
    GameDir dir;
    dir.Remove("Chars/picture.txt");
    EXPECT_EQ(Replay(dir, "type 1\nwait\n", "--dump d.json --screen s.png"), 0);
    // The first 17 characters cover the words and the three-digit number, leaving out the location
    // printed after them.
    EXPECT_EQ(ReadAll(dir.Path() + "/out.txt").substr(0, 17), "Runtime error 002");
    JsonValue dump;
    std::string error;
    // A fatal check, since the lines below read fields that exist only if the dump was parsed.
    ASSERT_TRUE(ParseJson(ReadAll(dir.Path() + "/d.json"), dump, error)) << error;
    EXPECT_EQ(dump.Fields["End"].Str, "exit");
    EXPECT_EQ(dump.Fields["ExitCode"].Num, 2);
    // These sizes fix the dump's layout for its readers: 16 zombie entries, and a map of 40
    // strings with 60 characters each.
    EXPECT_EQ(dump.Fields["ZombieTable"].Items.size(), 16u);
    EXPECT_EQ(dump.Fields["WorldMap"].Items.size(), 40u);
    EXPECT_EQ(dump.Fields["WorldMap"].Items[0].Str.size(), 60u);
    // The key is written as a character in a string, not as a number: it is the "1" typed at the
    // menu.
    EXPECT_EQ(dump.Fields["FrameKey"].Str, "1");
    // Adding a field to the dump or taking one away changes this count, so the test must change
    // with it.
    EXPECT_EQ(dump.Fields.size(), 25u);
    EXPECT_TRUE(fs::exists(dir.Path() + "/s.png"));
}

TEST(ReplayTool, ATapeDumpStepHasNoEndAndBytesAreWrittenAsCharacters) {
    GameDir dir;
    // The name holds a byte above 0x7F, quotes and a backslash, which each need care when written
    // as JSON.
    dir.Write("Chars/levels.txt", LevelFile({LevelMap().Set(3, 3, '2').Block("Caf\xE9 \"x\"\\")}));
    EXPECT_EQ(Replay(dir, "type 1\nwait\ndump mid.json\n", ""), 0);
    JsonValue dump;
    std::string error;
    ASSERT_TRUE(ParseJson(ReadAll(dir.Path() + "/mid.json"), dump, error)) << error;
    // A dump step is carried out while the run is still going, so how it ended and with what code
    // aren't known yet. Both are null, which a reader can tell from an exit code of 0.
    EXPECT_EQ(dump.Fields["End"].Type, JsonValue::Null);
    EXPECT_EQ(dump.Fields["ExitCode"].Type, JsonValue::Null);
    // Byte 0xE9 is the character U+00E9.
    EXPECT_EQ(dump.Fields["LevelName"].Str, "Caf\xC3\xA9 \"x\"\\");
}

// Exit code 2 is the tool's own refusal or failure, in contrast to a game that ends with error 2,
// for which the tool returns 0.
TEST(ReplayTool, RefusesAMalformedTapeOrAnUnwritableFile) {
    GameDir dir;
    EXPECT_EQ(Replay(dir, "type 1\nfly 3\n", "--dump d.json"), 2);
    // The bad step is the second one, and the message must lead to it.
    EXPECT_NE(ReadAll(dir.Path() + "/err.txt").find("line 2"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.Path() + "/d.json")) << "nothing is written";
    EXPECT_EQ(Replay(dir, "wait\n", "--dump /nonexistent/d.json"), 2);
    EXPECT_EQ(Replay(dir, "screen nonexistent/s.png\nwait\n", "--dump d.json"), 2);
    EXPECT_FALSE(fs::exists(dir.Path() + "/d.json")) << "the run stops at the failed step";
    EXPECT_EQ(Replay(dir, "wait\n", "--max-frames x"), 2);
    // A folder is no tape.
    EXPECT_EQ(
        std::system(("cd '" + dir.Path() + "' && '" LAIRS_REPLAY "' Chars 2>/dev/null").c_str()) >>
            8,
        2);
    EXPECT_EQ(Replay(dir, "", "--bogus"), 2);
}

// Run from anywhere with --game naming the game folder: the files named on the command line
// and in the tape are still taken from where it was started.
TEST(ReplayTool, RunsTheGameFolderThatGameNames) {
    GameDir dir;
    fs::create_directory(dir.Path() + "/elsewhere");
    dir.Write("elsewhere/t.tape", "type 1\nwait\ndump mid.json\n");
    auto run = [&](const std::string& args) {
        std::string command = "cd '" + dir.Path() + "/elsewhere' && '" LAIRS_REPLAY "' " + args +
                              " >out.txt 2>err.txt";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string err = dir.Path() + "/elsewhere/err.txt";
    EXPECT_EQ(run("t.tape --game .. --dump d.json --screen s.png"), 0) << ReadAll(err);
    EXPECT_EQ(ReadAll(err), "");
    JsonValue dump;
    std::string error;
    ASSERT_TRUE(ParseJson(ReadAll(dir.Path() + "/elsewhere/d.json"), dump, error)) << error;
    EXPECT_EQ(dump.Fields["End"].Str, "tape");
    EXPECT_NE(dump.Fields["LevelName"].Str, "");
    EXPECT_TRUE(fs::exists(dir.Path() + "/elsewhere/s.png"));
    EXPECT_TRUE(fs::exists(dir.Path() + "/elsewhere/mid.json"));
    EXPECT_FALSE(fs::exists(dir.Path() + "/mid.json"));

    // Without it, in a folder with no Chars/, the game's own report, and a word on why.
    EXPECT_EQ(run("t.tape --dump d.json"), 0);
    EXPECT_EQ(ReadAll(dir.Path() + "/elsewhere/out.txt"), "Runtime error 003 at 0C1F:0024.\n");
    EXPECT_NE(ReadAll(err).find("lairs-replay: warning: this folder holds no Chars/ folder"),
              std::string::npos)
        << ReadAll(err);
    ASSERT_TRUE(ParseJson(ReadAll(dir.Path() + "/elsewhere/d.json"), dump, error)) << error;
    EXPECT_EQ(dump.Fields["ExitCode"].Num, 3);

    EXPECT_EQ(run("t.tape --game ../nowhere"), 2);
    EXPECT_EQ(ReadAll(err), "lairs-replay: --game ../nowhere: no such folder\n");

    // A relative --levels is taken from here too, not from the game folder.
    dir.Write("elsewhere/my.txt", LevelFile({LevelMap().Set(3, 3, '2').Block("Mine")}));
    EXPECT_EQ(run("t.tape --game .. --levels my.txt --dump d.json"), 0) << ReadAll(err);
    EXPECT_EQ(ReadAll(dir.Path() + "/elsewhere/out.txt"), "");
    JsonValue mine;
    ASSERT_TRUE(ParseJson(ReadAll(dir.Path() + "/elsewhere/d.json"), mine, error)) << error;
    EXPECT_EQ(mine.Fields["LevelName"].Str, "Mine");
}

// Help that was asked for goes to stdout with code 0; a mistake goes to stderr with code 2, its
// reason first and the usage after it. In both cases the other stream stays empty.
TEST(ReplayTool, HelpOnStdoutAndUsageErrorsThatSayWhatWasWrong) {
    GameDir dir;
    dir.Write("t.tape", "wait\n");
    struct Case {
        const char* args;
        int status;
        const char* first; // the first line of stderr, or of stdout for --help
    };
    const Case cases[] = {
        {"--help", 0, "usage: lairs-replay TAPE [--game DIR]"},
        {"t.tape --bogus", 2, "lairs-replay: unknown option --bogus"},
        {"t.tape --dump", 2, "lairs-replay: --dump needs a value"},
        {"t.tape --out ''", 2, "lairs-replay: --out needs a folder's name, not an empty one"},
        {"t.tape --max-frames 0", 2, "lairs-replay: --max-frames takes a whole number from 1"},
        {"t.tape t.tape", 2, "lairs-replay: one tape at a time: t.tape and t.tape"},
        {"", 2, "lairs-replay: which tape?"},
    };
    for (const Case& c : cases) {
        std::string command =
            "cd '" + dir.Path() + "' && '" LAIRS_REPLAY "' " + c.args + " >out.txt 2>err.txt";
        int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << c.args;
        std::string out = ReadAll(dir.Path() + "/out.txt"), err = ReadAll(dir.Path() + "/err.txt");
        // Picks the stream that should hold the text; the check after next demands that the other
        // one is empty.
        const std::string& said = c.status == 0 ? out : err;
        // rfind with position 0 can match only at the very start, so this asks whether the text
        // begins with the expected words.
        EXPECT_EQ(said.rfind(c.first, 0), 0u) << c.args << ": " << said;
        EXPECT_EQ(c.status == 0 ? err : out, "") << c.args;
        // The newline before "usage" in the error case demands that the usage starts a later line,
        // so the reason isn't pushed down by it.
        if (c.status == 0)
            EXPECT_NE(out.find("its ExitCode how the game ended"), std::string::npos);
        else
            EXPECT_NE(err.find("\nusage: lairs-replay TAPE"), std::string::npos) << c.args;
    }
}

TEST(ReplayTool, SaysWhyATapeCannotBeReadWithoutWaitingOnAFifo) {
    GameDir dir;
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would wait without
    // end.
    dir.MakeFifo("fifo.tape");
    struct Case {
        const char* tape;
        const char* why;
    } const cases[] = {
        {"missing.tape", "cannot read tape missing.tape: no such file\n"},
        {"Chars", "cannot read tape Chars: is a folder\n"},
        {"fifo.tape", "cannot read tape fifo.tape: is not a regular file (a FIFO or a device)\n"},
    };
    for (const Case& c : cases) {
        // If the tool did hang, timeout would stop it after 20 seconds and return 124, which fails
        // the check for 2 instead of stalling the whole test run.
        std::string command =
            "cd '" + dir.Path() + "' && timeout 20 '" LAIRS_REPLAY "' " + c.tape + " 2>err.txt";
        int status = std::system(command.c_str());
        EXPECT_EQ(WEXITSTATUS(status), 2) << c.tape;
        EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"), std::string("lairs-replay: ") + c.why);
    }
}

// A bad output path is reported before any step is played, so a long run isn't lost to a mistyped
// name. The tape's first step writes early.json, whose absence afterwards shows that no step was
// carried out.
TEST(ReplayTool, AnUnwritableDumpOrScreenIsFoundBeforeTheRun) {
    GameDir dir;
    // The tape's own dump step would be written at once if the run began.
    const std::string tape = "dump early.json\ntype 1\nwait\ntype 6\nframes 100\n";
    EXPECT_EQ(Replay(dir, tape, "--dump missing/d.json"), 2);
    EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"),
              "lairs-replay: cannot write --dump missing/d.json: no folder missing\n");
    EXPECT_EQ(Replay(dir, tape, "--screen Chars"), 2);
    EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"),
              "lairs-replay: cannot write --screen Chars: is a folder\n");
    EXPECT_FALSE(fs::exists(dir.Path() + "/early.json"));
    // A file that can be written is left as it was until the run's end writes it.
    EXPECT_EQ(Replay(dir, tape, "--dump d.json --screen s.png"), 0);
    // The counterpart to the check above: the same tape does write early.json once the run is
    // allowed to begin, so its absence there meant something.
    EXPECT_TRUE(fs::exists(dir.Path() + "/early.json"));
    EXPECT_TRUE(fs::exists(dir.Path() + "/s.png"));
}

// --dump and --screen are written whole or not at all: beside the file first, then put in its
// place at once; through a link as the shell's > writes, the link kept.
TEST(ReplayTool, TheDumpAndTheScreenAreWrittenWholeOrNotAtAll) {
    GameDir dir;
    fs::create_symlink("target.json", dir.Path() + "/link.json");
    EXPECT_EQ(Replay(dir, "type 2\n", "--dump link.json --screen s.png"), 0)
        << ReadAll(dir.Path() + "/err.txt");
    EXPECT_TRUE(fs::is_symlink(dir.Path() + "/link.json"));
    EXPECT_NE(ReadAll(dir.Path() + "/target.json").find("\"End\": \"tape\""), std::string::npos);
    EXPECT_GT(fs::file_size(dir.Path() + "/s.png"), 0u);
    // A write that fails on the way (no file may grow past 512 bytes) leaves the file as it
    // was, and the screen not there.
    dir.Write("kept.json", "old\n");
    const std::string command = "cd '" + dir.Path() +
                                "' && (ulimit -f 1; trap '' XFSZ; exec '" LAIRS_REPLAY
                                "' t.tape --dump kept.json --screen new.png) 2>err.txt";
    int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"),
              std::string("lairs-replay: cannot write kept.json: ") + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(ReadAll(dir.Path() + "/kept.json"), "old\n");
    EXPECT_FALSE(fs::exists(dir.Path() + "/new.png"));
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().string().find(".lairs-part"), std::string::npos) << entry.path();
}

// One writer a file: a dump or a screen another program has claimed, or a file it writes in
// place (a tape being recorded), is refused before the run; the first writer goes on.
TEST(ReplayTool, ADumpOrScreenBeingWrittenIsRefused) {
    GameDir dir;
    WholeFile first;
    std::string why;
    ASSERT_TRUE(first.Claim(dir.Path() + "/d.json", why)) << why;
    EXPECT_EQ(Replay(dir, "type 2\n", "--dump d.json"), 2);
    EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"),
              "lairs-replay: cannot write --dump d.json: is being written by another program\n");
    ASSERT_TRUE(first.Write("first\n", why)) << why;
    EXPECT_EQ(ReadAll(dir.Path() + "/d.json"), "first\n");
    // flock holds the file's own lock while lairs-replay runs, as a recorder holds its tape's.
    const std::string command =
        "cd '" + dir.Path() + "' && flock s.png '" LAIRS_REPLAY "' t.tape --screen s.png 2>err.txt";
    int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"),
              "lairs-replay: cannot write --screen s.png: is being written by another program\n");
    EXPECT_EQ(fs::file_size(dir.Path() + "/s.png"), 0u) << "flock made it, and nothing wrote it";
}

// Opening /dev/full for writing works, but writes to it fail with "no space left", which makes a
// full disk easy to stage. The failure must reach the exit code and not be lost when the file is
// closed.
TEST(ReplayTool, AWriteThatFailsAtTheEndSaysWhy) {
    GameDir dir;
    // A device passes the check before the run; it is the write that fails, and is told.
    for (const char* option : {"--dump", "--screen"}) {
        EXPECT_EQ(Replay(dir, "type 2\n", std::string(option) + " /dev/full"), 2) << option;
        // The reason's text is taken from strerror, so the comparison follows the wording of the
        // system's own C library.
        EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"),
                  std::string("lairs-replay: cannot write /dev/full: ") + std::strerror(ENOSPC) +
                      "\n")
            << option;
    }
}

TEST(ReplayTool, AWaitDuringPlayRunsToTheLimitAndSaysSo) {
    GameDir dir;
    EXPECT_EQ(Replay(dir, "type 1\nwait\ntype 6\n# play\nwait\n", "--max-frames 300 --dump d.json"),
              0);
    EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"),
              "lairs-replay: the run reached its limit of 300 frames at tape line 5 (wait): play "
              "never waits for a key, so a wait during play lasts to the limit; let play run with "
              "frames N\n");
    JsonValue dump;
    std::string error;
    ASSERT_TRUE(ParseJson(ReadAll(dir.Path() + "/d.json"), dump, error)) << error;
    EXPECT_EQ(dump.Fields["End"].Str, "limit");
    EXPECT_EQ(dump.Fields["Frames"].Num, 300);
    // Any other step at the limit is named too.
    EXPECT_EQ(Replay(dir, "type 1\nwait\ntype 6\nframes 1000\n", "--max-frames 300"), 0);
    EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"),
              "lairs-replay: the run reached its limit of 300 frames at tape line 4 (frames)\n");
}
TEST(ReplayTool, ATapeWritesOnlyBelowTheFolderItIsPlayedFrom) {
    GameDir dir, elsewhere;
    const std::string outside = elsewhere.Path() + "/keep.txt";
    elsewhere.Write("keep.txt", "mine\n");
    fs::create_directories(dir.Path() + "/shots/old");
    fs::create_directory_symlink(elsewhere.Path(), dir.Path() + "/shots/away");
    fs::create_directory_symlink("old", dir.Path() + "/shots/here");
    fs::create_symlink(outside, dir.Path() + "/keep.json");
    fs::create_symlink("nowhere/x", dir.Path() + "/dangling.json");
    dir.MakeFifo("fifo.json");
    dir.Write("t.tape", "");
    fs::create_hard_link(dir.Path() + "/t.tape", dir.Path() + "/hard.tape");
    fs::create_hard_link(outside, dir.Path() + "/hard-out.json");
    dir.Write("HERSHEY-FONTS-NOTICE.txt", "the fonts' notice\n");
    struct Case {
        std::string step;
        const char* says; // null: written
    } const cases[] = {
        {"dump " + outside, "is an absolute path, not below"},
        {"dump ../keep.txt", "goes up a folder with .."},
        {"screen shots/../s.png", "goes up a folder with .."},
        {"dump shots/away/keep.txt", "goes through the link shots/away, which leads out of"},
        {"dump keep.json", "goes through the link keep.json, which leads out of"},
        {"dump dangling.json", "goes through the link dangling.json, which leads nowhere"},
        {"dump fifo.json", "is not a regular file"},
        {"screen shots", "is a folder"},
        {"dump ./t.tape", "is the tape itself"},
        {"screen hard.tape", "is the tape itself"},
        {"dump Chars/levels.txt", "would write over the game's own Chars/levels.txt"},
        {"screen gothiceng.jhf", "would write over the game's own gothiceng.jhf"},
        {"dump HERSHEY-FONTS-NOTICE.txt",
         "would write over the game's own HERSHEY-FONTS-NOTICE.txt"},
        // Written over, it would change the file outside.
        {"dump hard-out.json", "has another hard link, which may be a file outside the folder"},
        // A link that leads inside is no way either: it might lead out by the time of the write.
        {"dump shots/here/d.json",
         "goes through the link shots/here, and a tape's files go through none"},
        {"screen ./shots/s.png", nullptr},
    };
    for (const Case& c : cases) {
        fs::remove(dir.Path() + "/end.json");
        // A tape that would write its file at once, at the start.
        int code = Replay(dir, "type 1\n" + c.step + "\nwait\n", "--dump end.json");
        std::string err = ReadAll(dir.Path() + "/err.txt");
        if (!c.says) {
            EXPECT_EQ(code, 0) << c.step << ": " << err;
            EXPECT_EQ(err, "") << c.step;
            continue;
        }
        EXPECT_EQ(code, 2) << c.step;
        EXPECT_EQ(err.rfind("lairs-replay: t.tape: tape line 2: " + c.step + " ", 0), 0u) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.step << ": " << err;
        EXPECT_FALSE(fs::exists(dir.Path() + "/end.json")) << c.step << ": refused before the run";
    }
    EXPECT_FALSE(fs::exists(dir.Path() + "/shots/old/d.json"));
    EXPECT_TRUE(fs::exists(dir.Path() + "/shots/s.png"));
    EXPECT_EQ(ReadAll(outside), "mine\n");
    EXPECT_EQ(ReadAll(dir.Path() + "/HERSHEY-FONTS-NOTICE.txt"), "the fonts' notice\n");
    // Nor does the command line write over the tape.
    EXPECT_EQ(Replay(dir, "wait\n", "--dump t.tape"), 2);
    EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"),
              "lairs-replay: cannot write --dump t.tape: is the tape itself\n");
    EXPECT_EQ(ReadAll(dir.Path() + "/t.tape"), "wait\n");
    // Not by a hard link of it either.
    for (const char* option : {"--dump", "--screen"}) {
        EXPECT_EQ(Replay(dir, "wait\n", std::string(option) + " hard.tape"), 2) << option;
        EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"), "lairs-replay: cannot write " +
                                                        std::string(option) +
                                                        " hard.tape: is the tape itself\n");
        EXPECT_EQ(ReadAll(dir.Path() + "/t.tape"), "wait\n");
    }
    // Nor over the game's own files, the levels played in their place included.
    const std::string levels = ReadAll(dir.Path() + "/Chars/levels.txt");
    dir.Write("mine.txt", levels);
    fs::create_hard_link(dir.Path() + "/mine.txt", dir.Path() + "/mine-hard.txt");
    EXPECT_EQ(Replay(dir, "wait\n", "--screen Chars/actor.txt"), 2);
    EXPECT_EQ(Replay(dir, "wait\n", "--levels mine.txt --screen mine-hard.txt"), 2);
    EXPECT_EQ(
        ReadAll(dir.Path() + "/err.txt"),
        "lairs-replay: cannot write --screen mine-hard.txt: is the game's own Chars/levels.txt\n");
    EXPECT_EQ(Replay(dir, "wait\n", "--levels mine.txt --dump mine.txt"), 2);
    EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"),
              "lairs-replay: cannot write --dump mine.txt: is the game's own Chars/levels.txt\n");
    EXPECT_EQ(ReadAll(dir.Path() + "/mine.txt"), levels);
    EXPECT_EQ(ReadAll(dir.Path() + "/Chars/levels.txt"), levels);
    for (const auto& entry : fs::directory_iterator(elsewhere.Path()))
        EXPECT_TRUE(entry.path().filename() == "keep.txt" || entry.path().filename() == "Chars" ||
                    entry.path().extension() == ".jhf")
            << entry.path() << " was written outside";

    // --out names the folder instead; the game folder --game names changes nothing of it.
    fs::create_directory(dir.Path() + "/out");
    EXPECT_EQ(Replay(dir, "wait\ndump d.json\n", "--out out --game ."), 0);
    EXPECT_TRUE(fs::exists(dir.Path() + "/out/d.json"));
    EXPECT_EQ(Replay(dir, "wait\ndump ../d.json\n", "--out out"), 2);
    EXPECT_EQ(Replay(dir, "wait\n", "--out nowhere"), 2);
    EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"), "lairs-replay: --out nowhere: no such folder\n");
    EXPECT_EQ(Replay(dir, "wait\n", "--out t.tape"), 2);
    EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"), "lairs-replay: --out t.tape: is not a folder\n");
    // A step is named as the tape names it, however --out is spelt.
    EXPECT_EQ(Replay(dir, "wait\ndump levels.txt\n", "--out ./Chars/"), 2);
    EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"),
              "lairs-replay: t.tape: tape line 2: dump levels.txt would write over the game's own "
              "Chars/levels.txt\n");
}

// Whatever has come into the folder since the tape was checked, each file is opened from the
// folder's descriptor, one folder at a time, through no link; and written whole, with no part
// left behind.
TEST(ReplayTool, EachFileATapeWritesIsOpenedFromItsFolderThroughNoLink) {
    GameDir dir, elsewhere;
    elsewhere.Write("keep.txt", "mine\n");
    const std::string outside = elsewhere.Path() + "/keep.txt";
    fs::create_directory(dir.Path() + "/shots");
    const int folder = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    struct Case {
        const char* file;
        std::function<void()> put; // what comes into the folder after the check
        const char* says;          // null: written
    } const cases[] = {
        {"keep.json", [&] { fs::create_symlink(outside, dir.Path() + "/keep.json"); },
         "keep.json: is a link, and a tape's files go through none"},
        {"shots/away/keep.txt",
         [&] { fs::create_directory_symlink(elsewhere.Path(), dir.Path() + "/shots/away"); },
         "shots/away/keep.txt: goes through the link shots/away"},
        {"hard.json", [&] { fs::create_hard_link(outside, dir.Path() + "/hard.json"); },
         "hard.json: has another hard link"},
        {"shots/../../keep.txt", [] {}, "shots/../../keep.txt: goes up a folder with .."},
        {"shots/none/d.json", [] {}, "shots/none/d.json: no folder shots/none"},
        {"shots/d.json", [] {}, nullptr},
        {"./shots/d.json", [] {}, nullptr},
    };
    for (const Case& c : cases) {
        c.put();
        Tape tape;
        std::string error;
        ASSERT_TRUE(ParseTape(std::string("dump ") + c.file + "\n", tape, error)) << error;
        RunResult run = RunTape(tape, DefaultMaxFrames, true, WriterBelow(folder));
        if (!c.says) {
            EXPECT_EQ(run.End, RunEnd::Tape) << c.file << ": " << run.OutputError;
            continue;
        }
        EXPECT_EQ(run.End, RunEnd::Output) << c.file;
        EXPECT_EQ(run.OutputError.rfind(c.says, 0), 0u) << c.file << ": " << run.OutputError;
    }
    close(folder);
    EXPECT_EQ(ReadAll(outside), "mine\n");
    EXPECT_NE(ReadAll(dir.Path() + "/shots/d.json").find("\"Frames\": 0"), std::string::npos);
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().string().find(".lairs-part"), std::string::npos) << entry.path();
}

TEST(ReplayTool, ATapeWritesAtMostAHundredFiles) {
    GameDir dir;
    std::string tape = "type 1\n";
    for (int i = 1; i <= 100; ++i) tape += "dump d" + std::to_string(i) + ".json\n";
    // A file named again counts once.
    EXPECT_EQ(Replay(dir, tape + "dump ./d1.json\n", ""), 0) << ReadAll(dir.Path() + "/err.txt");
    EXPECT_TRUE(fs::exists(dir.Path() + "/d100.json"));
    for (int i = 1; i <= 100; ++i) fs::remove(dir.Path() + "/d" + std::to_string(i) + ".json");
    EXPECT_EQ(Replay(dir, tape + "screen s.png\n", ""), 2);
    EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"),
              "lairs-replay: t.tape: tape line 102: screen s.png is one file more than a tape may "
              "write (at most 100)\n");
    EXPECT_FALSE(fs::exists(dir.Path() + "/d1.json")) << "refused before the run";
}

// Only an unfinished last line is forgiven. Here the tape stops inside an escape with no line end
// after it, while "fly 3" in RefusesAMalformedTapeOrAnUnwritableFile has its line end and is
// refused with code 2.
TEST(ReplayTool, ATapeCutInItsLastLineIsPlayedUpToIt) {
    GameDir dir;
    // A recording cut off in the middle of its last moment's line.
    EXPECT_EQ(Replay(dir, "type 1\nwait\ntype 6\nframes 20\ntype \\x3", "--dump d.json"), 0);
    EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"),
              "lairs-replay: warning: t.tape: tape line 5 is cut short and left out, the tape "
              "played up to it: bad escape in type text\n");
    JsonValue dump;
    std::string error;
    ASSERT_TRUE(ParseJson(ReadAll(dir.Path() + "/d.json"), dump, error)) << error;
    EXPECT_EQ(dump.Fields["End"].Str, "tape");
    EXPECT_EQ(dump.Fields["Frames"].Num, 20);
}

// --levels plays another file in place of Chars/levels.txt, read as that one is: its bytes,
// its quirks and its run-time errors; a recording names it, and a replay over the same file
// says nothing.
TEST(ReplayTool, LevelsPlaysAnotherFileAsTheGameReadsItsOwn) {
    GameDir dir;
    // No "End." and no CR LF after the last row: the game reads the file out as it would its own.
    std::string mine = LevelFile({LevelMap().Set(3, 3, '2').Block("Mine")});
    mine.resize(mine.size() - std::string("End.\r\n").size() - 2);
    dir.Write("mine/my levels.txt", mine);
    auto dump = [&](const std::string& tape, const std::string& args) {
        EXPECT_EQ(Replay(dir, tape, args + " --dump d.json"), 0) << args;
        JsonValue value;
        std::string error;
        EXPECT_TRUE(ParseJson(ReadAll(dir.Path() + "/d.json"), value, error)) << error;
        return value;
    };
    JsonValue played =
        dump("type 1\nwait\ntype jumpy\nwait\ntype x\nwait\n", "--levels 'mine/my levels.txt'");
    EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"), "");
    EXPECT_EQ(played.Fields["End"].Str, "exit");
    EXPECT_EQ(played.Fields["ExitCode"].Num, 0);
    EXPECT_EQ(played.Fields["GameComplete"].Num, 1) << "the file ran out where a name was due";
    EXPECT_EQ(played.Fields["LevelName"].Str, "");

    // A recording made over it names it; replayed over it, no word; over the shipped levels, a
    // warning that names both.
    ReplaceTextFile("Chars/levels.txt", dir.Path() + "/mine/my levels.txt");
    std::string heading = RecordingHeading("");
    ReplaceTextFile("Chars/levels.txt", "");
    // By its name alone: the folders it lies in are the recorder's own.
    EXPECT_NE(heading.find(" with the levels file my levels.txt (" + std::to_string(mine.size()) +
                           " bytes, CRC-32 "),
              std::string::npos)
        << heading;
    EXPECT_EQ(heading.find(dir.Path()), std::string::npos) << heading;
    const std::string tape = "# " + heading + "\ntype 1\nwait\ntype 6\nframes 2\n";
    EXPECT_EQ(dump(tape, "--levels 'mine/my levels.txt'").Fields["LevelName"].Str, "Mine");
    EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"), "");
    EXPECT_NE(dump(tape, "").Fields["LevelName"].Str, "Mine");
    EXPECT_NE(ReadAll(dir.Path() + "/err.txt").find("recorded with other levels"),
              std::string::npos);

    // A file or folder that is not there ends the game where the levels are opened, as a
    // missing Chars/levels.txt does.
    for (const auto& [path, code] : {std::pair{"mine/none.txt", 2}, {"none/levels.txt", 3}}) {
        JsonValue ended = dump("type 1\nwait\n", std::string("--levels ") + path);
        EXPECT_EQ(ended.Fields["ExitCode"].Num, code) << path;
        EXPECT_EQ(ReadAll(dir.Path() + "/out.txt"),
                  "Runtime error 00" + std::to_string(code) + " at 0B2E:0035.\n");
    }
    // A file of /proc says it is empty and reads on for ever: refused at once, as a FIFO is.
    std::string command = "cd '" + dir.Path() +
                          "' && timeout 60 '" LAIRS_REPLAY
                          "' t.tape --levels /proc/self/pagemap --dump d.json >out.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadAll(dir.Path() + "/out.txt"), "Runtime error 005 at 0B2E:0035.\n");
}

TEST(ReplayTool, ATapeOverOtherLevelsIsPlayedWithAWarning) {
    GameDir dir;
    dir.Write("Chars/levels.txt", OneLevel());
    const std::string tape = "type 1\nwait\ntype 6\nframes 3\n";
    // Recorded here: the same levels, no word.
    dir.Write(
        "rec.tape", "# " + [&] {
            // RecordingHeading describes the Chars/levels.txt of the current folder, so the
            // process moves into the game folder for the call and back again afterwards.
            std::string cwd = fs::current_path().string();
            fs::current_path(dir.Path());
            std::string heading = RecordingHeading("");
            fs::current_path(cwd);
            return heading;
        }() + "\n" + tape);
    // The same command serves both runs: only the levels file changes between them, so the warning
    // can come from nothing else. The second run overwrites a.json and err.txt.
    std::string command =
        "cd '" + dir.Path() + "' && '" LAIRS_REPLAY "' rec.tape --dump a.json 2>err.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadAll(dir.Path() + "/err.txt"), "");
    // Then the levels change: a warning, and the run goes on to the end of its tape.
    dir.Write("Chars/levels.txt", LevelFile({LevelMap().Set(4, 4, '2').Block("Other")}));
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string err = ReadAll(dir.Path() + "/err.txt");
    EXPECT_EQ(
        err.rfind("lairs-replay: warning: rec.tape: the tape was recorded with other levels (", 0),
        0u)
        << err;
    // Together with the start checked above, this demands that the warning describes both sides:
    // the levels recorded with, then the ones found now.
    EXPECT_NE(err.find(") than Chars/levels.txt ("), std::string::npos) << err;
    JsonValue dump;
    std::string error;
    ASSERT_TRUE(ParseJson(ReadAll(dir.Path() + "/a.json"), dump, error)) << error;
    EXPECT_EQ(dump.Fields["LevelName"].Str, "Other");
    // All three frames were played, and the name above comes from the new file: the warning
    // neither stops the run nor brings the old levels back.
    EXPECT_EQ(dump.Fields["Frames"].Num, 3);
}
} // namespace
