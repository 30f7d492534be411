// The frame loop: walking, pushing blocks, turning the page, reaching the exit, and where each
// frame ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/backends/headless_backend.h"
#include "platform/files/textfile.h"
#include "platform/keys/keyboard_feed.h"
#include "platform/screen/present.h"
#include "platform/screen/screen.h"
#include "play_helpers.h"
#include "shell/startup.h"

namespace {
struct Put {
    int Col, Row;
    char C;
};

LevelMap Level(const std::vector<Put>& cells, bool ring = true) {
    LevelMap map(ring);
    for (const Put& p : cells) map.Set(p.Col, p.Row, p.C);
    return map;
}

TEST(Movement, WalksAndPushes) {
    struct Case {
        const char* name;
        std::vector<Put> cells; // the start "2" among them
        const char* keys;
        int col, row, facing;
        std::vector<CellChange> changes;
        bool ring = true;
    };
    const Case cases[] = {
        {"down", {{5, 5, '2'}}, "2", 5, 6, 1, {}},
        {"up", {{5, 5, '2'}}, "8", 5, 4, 3, {}},
        {"left", {{5, 5, '2'}}, "4", 4, 5, 4, {}},
        {"right", {{5, 5, '2'}}, "6", 6, 5, 2, {}},
        {"one cell per key", {{5, 5, '2'}}, "66", 7, 5, 2, {}},
        {"another key moves nothing", {{5, 5, '2'}}, "6x", 6, 5, 2, {}},
        // A refused step does not turn the player.
        {"into a wall", {{5, 5, '2'}, {6, 4, '1'}}, "68", 6, 5, 2, {}},
        {"into a lair", {{5, 5, '2'}, {6, 4, '3'}}, "68", 6, 5, 2, {}},
        {"into an open lair", {{5, 5, '2'}, {6, 4, '7'}}, "68", 6, 5, 2, {}},
        {"onto a zombie cell, which keeps its code", {{5, 5, '2'}, {6, 5, '6'}}, "6", 6, 5, 2, {}},
        {"push", {{5, 5, '2'}, {6, 5, '5'}}, "6", 6, 5, 2, {{6, 5, Empty}, {7, 5, Block}}},
        {"push up", {{5, 5, '2'}, {5, 4, '5'}}, "8", 5, 4, 3, {{5, 4, Empty}, {5, 3, Block}}},
        // One key: a walk, then at once the push from the new cell.
        {"walk then push",
         {{5, 5, '2'}, {5, 7, '5'}},
         "2",
         5,
         7,
         1,
         {{5, 7, Empty}, {5, 8, Block}}},
        {"a block beyond the block", {{5, 5, '2'}, {6, 5, '5'}, {7, 5, '5'}}, "6", 5, 5, 0, {}},
        {"a wall beyond the block", {{5, 5, '2'}, {6, 5, '5'}, {7, 5, '1'}}, "6", 5, 5, 0, {}},
        {"an exit beyond the block", {{5, 5, '2'}, {6, 5, '5'}, {7, 5, '4'}}, "6", 5, 5, 0, {}},
        {"push onto a zombie cell",
         {{5, 5, '2'}, {6, 5, '5'}, {7, 5, '6'}},
         "6",
         6,
         5,
         2,
         {{6, 5, Empty}, {7, 5, Block}}},
        // With no ring of walls the map's own edge refuses the step.
        {"row 40 down", {{5, 40, '2'}}, "2", 5, 40, 0, {}, false},
        {"row 1 up", {{5, 1, '2'}}, "8", 5, 1, 0, {}, false},
        {"column 1 left", {{1, 5, '2'}}, "4", 1, 5, 0, {}, false},
        {"column 60 right", {{60, 5, '2'}}, "6", 60, 5, 0, {}, false},
        // A block on the map's edge is not pushed out of the map.
        {"block on row 40", {{5, 39, '2'}, {5, 40, '5'}}, "2", 5, 39, 0, {}, false},
        {"block on row 1", {{5, 2, '2'}, {5, 1, '5'}}, "8", 5, 2, 0, {}, false},
        {"block on column 1", {{2, 5, '2'}, {1, 5, '5'}}, "4", 2, 5, 0, {}, false},
        {"block on column 60", {{59, 5, '2'}, {60, 5, '5'}}, "6", 59, 5, 0, {}, false},
    };
    for (const Case& c : cases) {
        LevelMap map = Level(c.cells, c.ring);
        int keys = static_cast<int>(std::string(c.keys).size());
        // One frame more than keys: without a key nothing moves.
        RunResult r = PlayLevels({map}, Start(c.keys) + Frames(keys + 1));
        EXPECT_EQ(r.End, RunEnd::Tape) << c.name;
        EXPECT_EQ(PlayerMapCol(), c.col) << c.name;
        EXPECT_EQ(PlayerMapRow(), c.row) << c.name;
        EXPECT_EQ(Game.Facing, c.facing) << c.name;
        EXPECT_EQ(Game.FrameKey, ' ') << c.name;
        for (const std::string& d : MapDifferences(map, c.changes)) ADD_FAILURE() << c.name << d;
    }
}

TEST(Movement, KeysAreReadOnePerFrameAndArrowKeysMoveNothing) {
    LevelMap map = Level({{5, 5, '2'}});
    RunResult r = PlayLevels({map}, Start("666") + Frames(2));
    EXPECT_EQ(PlayerMapCol(), 7);
    EXPECT_EQ(r.KeysWaiting, "6");

    // Four arrow keys: eight characters, read in eight frames, all into the typed windows.
    r = PlayLevels({map}, Start("\\x00H\\x00P\\x00K\\x00M") + Frames(8));
    EXPECT_EQ(r.KeysWaiting, "");
    EXPECT_EQ(PlayerMapCol(), 5);
    EXPECT_EQ(PlayerMapRow(), 5);
    EXPECT_EQ(Game.Facing, 0);
    EXPECT_EQ(Text(Game.TypedWindow5), std::string("P\0K\0M", 5));
    EXPECT_EQ(Text(Game.TypedWindow7), std::string("H\0P\0K\0M", 7));
}

TEST(PageFlip, TheNewPageShowsAndTheKeyActsOnceMore) {
    struct Case {
        const char* name;
        int startCol, startRow;
        const char* key;
        int originCol, originRow; // after the flip
        int col, row;             // map cell after the flip
        int stepCol, stepRow;
    };
    const Case cases[] = {
        {"down", 5, 10, "2", 0, 10, 5, 11, 0, 1},
        {"up", 5, 11, "8", 0, 0, 5, 10, 0, -1},
        {"left", 17, 5, "4", 0, 0, 16, 5, -1, 0},
        {"right", 16, 5, "6", 16, 0, 17, 5, 1, 0},
    };
    for (const Case& c : cases) {
        for (bool blocked : {false, true}) {
            std::string name = std::string(c.name) + (blocked ? ", wall after the border" : "");
            LevelMap map = Level({{c.startCol, c.startRow, '2'}});
            // A wall in the middle of the new page shows only once it is drawn.
            map.Set(c.originCol + 8, c.originRow + 6, '1');
            if (blocked) map.Set(c.col + c.stepCol, c.row + c.stepRow, '1');

            // The flip frame ends at the page flip: the old page is still on the screen when
            // the frame is over, and the key is kept.
            RunResult r = PlayLevels({map}, Start(c.key) + Frames(1));
            EXPECT_EQ(r.Frames, 1) << name;
            EXPECT_EQ(Game.PageOriginCol, c.originCol) << name;
            EXPECT_EQ(Game.PageOriginRow, c.originRow) << name;
            EXPECT_EQ(PlayerMapCol(), c.col) << name;
            EXPECT_EQ(PlayerMapRow(), c.row) << name;
            EXPECT_EQ(Game.FrameKey, c.key[0]) << name;
            EXPECT_EQ(TileAt(c.originCol + 8, c.originRow + 6), 0) << name;

            // The next frame reads no key and takes the same step again where it can.
            r = PlayLevels({map}, Start(c.key) + Frames(2));
            EXPECT_EQ(TileAt(c.originCol + 8, c.originRow + 6), 1) << name;
            EXPECT_EQ(PlayerMapCol(), blocked ? c.col : c.col + c.stepCol) << name;
            EXPECT_EQ(PlayerMapRow(), blocked ? c.row : c.row + c.stepRow) << name;
            EXPECT_EQ(Game.FrameKey, ' ') << name;
            EXPECT_EQ(Game.PageOriginRow, c.originRow) << name;
        }
    }
}

TEST(PageFlip, ABlockPushedOntoTheNextPageShowsWithThatPage) {
    LevelMap map = Level({{5, 9, '2'}, {5, 10, '5'}});
    // The push leaves the player on page row 10 and the block on the next page, not drawn.
    RunResult r = PlayLevels({map}, Start("2") + Frames(1));
    EXPECT_EQ(Game.PageOriginRow, 0);
    EXPECT_EQ(Game.PageRow, 10);
    EXPECT_TRUE(MapDifferences(map, {{5, 10, Empty}, {5, 11, Block}}).empty());
    int lit = 0;
    for (int y = 401; y < 440; ++y)
        for (int x = 160; x < 200; ++x) lit += PixelAt(x, y) != 0;
    EXPECT_EQ(lit, 0) << "nothing is drawn below the page";

    // The second push crosses the border with the player: until the new page is drawn the
    // block is not drawn on it.
    r = PlayLevels({map}, Start("22x") + Frames(2));
    EXPECT_EQ(Game.PageOriginRow, 10);
    EXPECT_EQ(TileAt(5, 12), 0);
    r = PlayLevels({map}, Start("22x") + Frames(3));
    EXPECT_EQ(Game.PageOriginRow, 10);
    EXPECT_EQ(Game.PageRow, 1);
    EXPECT_TRUE(MapDifferences(map, {{5, 10, Empty}, {5, 12, Block}}).empty());
    EXPECT_EQ(TileAt(5, 12), 3);
}

TEST(Exit, AnExitInTheNineCellsRoundThePlayerEndsTheLevel) {
    struct Case {
        const char* name;
        std::vector<Put> cells;
        const char* keys;
        bool ends; // in the first frame
        bool ring = true;
    };
    std::vector<Case> cases = {
        {"two cells to the right", {{5, 5, '2'}, {7, 5, '4'}}, "x", false},
        {"two cells down and one left", {{5, 5, '2'}, {4, 7, '4'}}, "x", false},
        {"diagonal after a walk", {{5, 5, '2'}, {7, 4, '4'}}, "6", true},
        {"two away after a walk", {{5, 5, '2'}, {8, 4, '4'}}, "6", false},
        // Cells above row 1 or below row 40 are not the cells at the other end of the map.
        {"row 1, exits on row 40",
         {{2, 1, '2'}, {1, 40, '4'}, {2, 40, '4'}, {3, 40, '4'}},
         "x",
         false,
         false},
        {"row 40, exits on row 1",
         {{2, 40, '2'}, {2, 1, '4'}, {3, 1, '4'}, {4, 1, '4'}},
         "x",
         false,
         false},
        {"row 1 at the right, exits on row 40",
         {{59, 1, '2'}, {57, 40, '4'}, {58, 40, '4'}, {59, 40, '4'}},
         "x",
         false,
         false},
        {"corner, exit inside", {{60, 40, '2'}, {59, 39, '4'}}, "x", true, false},
    };
    for (int dc = -1; dc <= 1; ++dc)
        for (int dr = -1; dr <= 1; ++dr)
            if (dc || dr)
                cases.push_back(
                    {"next to the start", {{5, 5, '2'}, {5 + dc, 5 + dr, '4'}}, "x", true});
    for (const Case& c : cases) {
        RunResult r = PlayLevels({Level(c.cells, c.ring)}, Start(c.keys) + Frames(3));
        if (c.ends) {
            // The only level ended in the first frame: the end screen waits.
            EXPECT_EQ(r.End, RunEnd::Blocked) << c.name;
            EXPECT_EQ(r.Frames, 1) << c.name;
            EXPECT_EQ(Game.GameComplete, 1) << c.name;
        } else {
            EXPECT_EQ(r.End, RunEnd::Tape) << c.name;
            EXPECT_EQ(Game.GameComplete, 0) << c.name;
        }
    }
}

TEST(Exit, TheNextLevelStartsAfterTheExit) {
    LevelMap one = Level({{5, 5, '2'}, {7, 4, '4'}});
    LevelMap two = Level({{9, 8, '2'}, {20, 20, '1'}});
    RunResult r = PlayLevels({one, two}, Start("6") + "wait\n" + Type("x") + Frames(1));
    EXPECT_EQ(r.End, RunEnd::Tape);
    EXPECT_EQ(r.Frames, 2);
    EXPECT_EQ(LevelNameNow(), "Two");
    EXPECT_EQ(PlayerMapCol(), 9);
    EXPECT_EQ(PlayerMapRow(), 8);
    // The player faced right at the end of the first level.
    EXPECT_EQ(Game.Facing, 0);
    EXPECT_TRUE(MapDifferences(two).empty());
}

TEST(Frame, EachFrameEndsBeforeTheScreenItLeadsTo) {
    // An early end stops the frame where it is; the platform is told that the frame is over
    // before the redraw, the next level's intro or the end screen.
    struct Case {
        const char* name;
        std::vector<Put> cells;
        const char* keys;
        int frames;
        int frameCount; // frames counted by the countdown
        bool dotLit;    // the player's minimap dot, lit at the start of every frame
    };
    const Case cases[] = {
        {"a frame that runs to its end", {}, "xy", 2, 2, false},
        {"the exit, after the countdown", {{4, 6, '4'}}, "x", 1, 1, false},
        // The words are matched before the dot goes out and before the countdown.
        {"the clearing word", {}, "bang!", 5, 4, true},
        {"the finish word", {}, "champ", 5, 4, true},
    };
    for (const Case& c : cases) {
        LevelMap map = Level(c.cells);
        // A wall next to the player, which only the clearing word removes.
        map.Set(5, 5, '2').Set(6, 4, '1');
        RunResult r = PlayLevels({map}, Start(c.keys) + Frames(c.frames));
        EXPECT_EQ(r.End, RunEnd::Tape) << c.name;
        EXPECT_EQ(r.Frames, c.frames) << c.name;
        EXPECT_EQ(Game.FrameCount, c.frameCount) << c.name;
        EXPECT_EQ(MinimapAt(5, 5), c.dotLit ? 15 : 0) << c.name;
        EXPECT_EQ(PixelAt(1, 1), 2) << c.name << ": still the play screen";
        EXPECT_EQ(LevelNameNow(), "One") << c.name;
        // The wall is shown until the page is drawn again, even once the map has lost it.
        EXPECT_EQ(TileAt(6, 4), 1) << c.name;
        EXPECT_EQ(Cell(6, 4), std::string(c.keys) == "bang!" ? Empty : Wall) << c.name;
    }
}
} // namespace

namespace {
// The headless backend, noting at every frame end whether the frames promised quiet before
// it changed anything on the screen, and whether the frame after a promise changes something.
class QuietWatch : public HeadlessBackend {
  public:
    using HeadlessBackend::HeadlessBackend;
    void QuietFrames(int frames) override { said = frames; }
    void PaceFrame() override {
        const ScreenPixels& now = ScreenSurface().Pixels;
        ++Seen;
        if (Seen <= promisedUntil) {
            ++Quiet;
            if (now != promised) {
                ++Broken;
                BrokenAt = Seen;
            }
        } else if (Seen == promisedUntil + 1 && promisedUntil > 0) {
            ++Ends;
            if (now == promised) ++Wasted;
        }
        int frames = said;
        said = 0;
        if (frames > 0 && Seen > promisedUntil) promised = now;
        if (frames > 0) promisedUntil = std::max(promisedUntil, Seen + frames);
        HeadlessBackend::PaceFrame();
        // A key typed at this frame end is read by the next frame: the promise is off.
        if (!KeysWaiting().empty()) promisedUntil = 0;
    }
    int Seen = 0, Quiet = 0, Broken = 0, BrokenAt = 0, Ends = 0, Wasted = 0;

  private:
    ScreenPixels promised{};
    int said = 0, promisedUntil = 0;
};
} // namespace

TEST(Frame, TheFramesForeseenQuietDrawNothingNewAndTheNextOneDoes) {
    // Two zombies out after a rush on the countdown, hunting for four steps; the player
    // pushes a block and turns a page on the way, and stops them with the word at the end.
    LevelMap map = Level({{5, 5, '2'}, {7, 5, '5'}, {12, 9, '3'}, {14, 3, '3'}});
    GameDir dir;
    dir.Write("Chars/levels.txt", LevelFile({map.Block("One")}));
    Tape tape;
    std::string error;
    ASSERT_TRUE(ParseTape(Start("rush on") + Frames(300) + Type("6") + Frames(1000) +
                              Type("2222222") + Frames(1500) + Type("hold!") + Frames(1000),
                          tape, error))
        << error;
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    ResetRun();
    QuietWatch watch(tape, DefaultMaxFrames, [](StepKind, const std::string&) { return true; });
    SetBackend(&watch);
    try {
        watch.Start();
        RunProgram();
    } catch (const HeadlessStop& stop) {
        EXPECT_EQ(stop.End, RunEnd::Tape);
    }
    CloseAllTextFiles();
    SetBackend(nullptr);
    std::filesystem::current_path(before);
    EXPECT_EQ(Game.ZombiesOut, 1);
    EXPECT_EQ(Game.PageOriginRow, 10) << "the page turned";
    EXPECT_EQ(watch.Broken, 0) << "frames promised quiet that changed the screen, the last "
                               << watch.BrokenAt;
    // Nearly every frame is foreseen: all but the one after each second, each dot and step.
    EXPECT_GT(watch.Quiet, watch.Seen * 9 / 10) << watch.Seen << " frames";
    // Each promise ends where something changes (the stopped zombies' steps change nothing).
    EXPECT_GE(watch.Ends, 10);
    EXPECT_LE(watch.Wasted, 2) << watch.Ends;
}
