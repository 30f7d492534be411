// lairs-check's reader and solver on a fuzzed level file, held against the real game. Level 1
// or 2 is solved (the ones before it skipped, as --level N has it) and the tape lairs-check
// writes for it is played through the game in-process: the game must begin every level with the
// map and the start the checker read, and the solved level must end in exactly the frames its
// solution claims. Without a solution every level is skipped the same way.
#include <cstring>
#include <string>
#include <vector>

#include "check/check.h"
#include "data/game_state.h"
#include "harness.h"
#include "platform/backends/headless_backend.h"
#include "platform/files/textfile.h"
#include "platform/keys/keyboard_feed.h"
#include "platform/screen/screen.h"
#include "shell/startup.h"

namespace {
// Small enough for many runs a second; every way found within it is short of the countdown.
constexpr int64_t MaxStates = 1000;

struct Intro {
    int64_t Frame; // frames played before it
    uint8_t Map[MapColumns][MapRows];
    int Col, Row;
};

// Notes the state at the start of every level's intro: its first delay after play.
class IntroBackend : public HeadlessBackend {
  public:
    using HeadlessBackend::HeadlessBackend;
    std::vector<Intro> Intros;
    void Delay(int ms) override {
        if (!inIntro) {
            Intro intro{Frames(), {}, PlayerMapCol(), PlayerMapRow()};
            std::memcpy(intro.Map, Game.WorldMap, sizeof intro.Map);
            Intros.push_back(intro);
        }
        inIntro = true;
        HeadlessBackend::Delay(ms);
    }
    void PaceFrame() override {
        inIntro = false;
        HeadlessBackend::PaceFrame();
    }

  private:
    bool inIntro = false;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::PrepareScratchGame(argc, argv);
    fuzz::QuietOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    fuzz::InScratchGame inside;
    fuzz::WriteFile("Chars/levels.txt", input);
    levelcheck::CheckOptions options;
    options.Limits.MaxStates = MaxStates;
    options.Limits.Seconds = 1e9; // the state bound alone stops a search: the same every run
    // Level 1 or 2 is solved, as --level N solves it (the ones before it skipped); for a file
    // of one level every other input is only read, which is quick.
    int solved = 1 + static_cast<int>(size % 2);
    options.OnlyLevel = solved;
    levelcheck::Report report = levelcheck::CheckLevelFile("Chars/levels.txt", options);
    if (!report.Readable) fuzz::Fail("a regular file was not readable");
    levelcheck::FormatReport(report);
    if (!report.ReadWhole) {
        // The checker stopped where the game reads on (a file of line feeds alone): it must
        // then write no tape, and there is nothing to play.
        std::string error;
        if (!levelcheck::SolutionTape(report, options.OnlyLevel, error).empty())
            fuzz::Fail("a tape for a file not read whole");
        return 0;
    }
    int count = static_cast<int>(report.Levels.size());
    bool wasSolved =
        solved <= count &&
        report.Levels[static_cast<size_t>(solved - 1)].Result.Result == levelcheck::Outcome::Solved;

    // The tape lairs-check writes for that level: the ones before it skipped, its solution
    // played to the next level's intro or the end screen. Without a solution, every level is
    // skipped the same way, to hold the reader against the game all the same.
    std::string tapeText, error;
    tapeText = levelcheck::SolutionTape(report, solved, error);
    if (wasSolved && tapeText.empty()) fuzz::Fail("solved, yet no tape: %s", error.c_str());
    if (!wasSolved && !tapeText.empty()) fuzz::Fail("a tape for a level not solved");
    int played = wasSolved ? solved : count; // the levels the tape goes through
    if (!wasSolved) {
        tapeText = "type 1\n";
        for (const levelcheck::Level& level : report.Levels)
            tapeText +=
                level.EndsAtOnce ? "wait\ntype 5\nframes 1\n" : "wait\ntype jumpy\nframes 5\n";
        tapeText += "wait\n";
    }
    Tape tape;
    if (!ParseTape(tapeText, tape, error)) fuzz::Fail("the tape is refused: %s", error.c_str());

    ResetGameState();
    ResetKeyboard();
    ResetScreen();
    CloseAllTextFiles();
    IntroBackend backend(tape, 1'000'000, [](StepKind, const std::string&) { return true; });
    SetBackend(&backend);
    RunEnd end = RunEnd::Output;
    try {
        backend.Start();
        RunProgram();
    } catch (const HeadlessStop& stop) {
        end = stop.End;
    }
    CloseAllTextFiles();
    SetBackend(nullptr);
    // The end screen's font goes again: a run that keeps allocations makes libFuzzer look for
    // a leak by running the input once more.
    ResetScreen();
    if (end != RunEnd::Tape) fuzz::Fail("the run ended by %s, not with the tape", RunEndName(end));

    // The game begins every level the tape goes through, and the next one's intro if any.
    size_t intros = static_cast<size_t>(played < count ? played + 1 : count);
    if (backend.Intros.size() != intros)
        fuzz::Fail("the game began %zu levels, the checker expects %zu of %d",
                   backend.Intros.size(), intros, count);
    if (played == count && Game.GameComplete != 1)
        fuzz::Fail("every level played, yet the game is not complete");
    int64_t frames = 0;
    for (size_t i = 0; i < intros; ++i) {
        const levelcheck::Level& level = report.Levels[i];
        const Intro& intro = backend.Intros[i];
        if (intro.Frame != frames)
            fuzz::Fail("level %zu began after %lld frames, not %lld", i + 1,
                       static_cast<long long>(intro.Frame), static_cast<long long>(frames));
        if (std::memcmp(intro.Map, level.Loaded.Get().Cells, sizeof intro.Map) != 0)
            fuzz::Fail("level %zu: the game's map is not the one the checker read", i + 1);
        if (intro.Col != level.Start.Col || intro.Row != level.Start.Row)
            fuzz::Fail("level %zu: the game starts at (%d, %d), the checker at (%d, %d)", i + 1,
                       intro.Col, intro.Row, level.Start.Col, level.Start.Row);
        if (static_cast<int>(i) >= played) break; // only the intro of the level after
        if (wasSolved && static_cast<int>(i) + 1 == solved)
            frames += static_cast<int64_t>(level.Result.Frames.size());
        else
            frames += level.EndsAtOnce ? 1 : 5;
    }
    // The solved level ends in exactly the frames its solution claims.
    if (backend.Frames() != frames)
        fuzz::Fail("the run ended after %lld frames in all, not %lld",
                   static_cast<long long>(backend.Frames()), static_cast<long long>(frames));
    return 0;
}
