// The level file: how its row lines fill the map, the player's start and the zombie table, and
// how its levels follow one another from the first name line to "End.".
#include <gtest/gtest.h>

#include "data/game_state.h"
#include "platform/backends/headless_backend.h"
#include "platform/screen/screen.h"
#include "platform/screen/surface.h"
#include "support.h"

namespace {
std::string Text(const LineText& t) {
    return {t.Chars, t.Length};
}

// Map row j as its cells' codes, one digit a cell.
std::string MapRow(int row) {
    std::string s;
    for (int col = 1; col <= MapColumns; ++col) s += static_cast<char>('0' + Cell(col, row));
    return s;
}

// The virtual time after that many level intros and frames.
int64_t ClockAfter(int intros, int frames) {
    return (intros * 200000LL * UnitsPerMs + frames * UnitsPerFrame) / UnitsPerMs;
}

// actor.txt of twelve sprites whose every line is the given 20 characters.
std::string ActorFile(const std::string& line) {
    return CrLf(std::vector<std::string>(240, line));
}

// Pixels of the screen in that colour.
int ScreenCount(int colour) {
    int n = 0;
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) n += PixelAt(x, y) == colour;
    return n;
}

// The level intro as the pause ends: the cleared screen with the name alone, top-left corner
// at (10, 240), in green and the default font.
bool OnlyTheNameIsShown(const std::string& name) {
    Surface want;
    ResetSurface(want);
    want.Colour = 2;
    SurfaceText(want, 10, 240, name);
    return want.Pixels == ScreenSurface().Pixels;
}

// The end screen's completion line is the only red on it.
bool CompletionLineShown() {
    return ScreenCount(4) > 0;
}

TEST(LevelRows, EachRowLineFillsItsRowAsTheSharedBufferHoldsIt) {
    struct Row {
        const char* what;
        std::string line;
        std::string cells;
    };
    const std::string zeros(60, '0');
    const Row rows[] = {
        {"sixty walls", std::string(60, '1'), std::string(60, '1')},
        {"an empty line repeats the row before", "", std::string(60, '1')},
        {"sixty empty cells", zeros, zeros},
        {"four walls keep the earlier zeros beyond", "1111", "1111" + zeros.substr(4)},
        {"seventy characters: the last ten are lost", std::string(60, '5') + std::string(10, '4'),
         std::string(60, '5')},
        {"the line after a long one is the next row", std::string(60, '6'), std::string(60, '6')},
        {"characters that stand for no cell write nothing",
         std::string(30, '7') + "89 a" + std::string(26, '4'),
         std::string(30, '7') + "0000" + std::string(26, '4')},
        {"a start: the player stands on an empty cell", "0020" + zeros.substr(4), zeros},
    };
    std::vector<std::string> block{"Rows"};
    for (const Row& r : rows) block.push_back(r.line);
    while (block.size() < 41) block.push_back(zeros);
    GameDir dir;
    dir.Write("Chars/levels.txt", LevelFile({block}));
    RunResult r = dir.Run("type 1\nwait\n");
    ASSERT_EQ(r.ClockMs, ClockAfter(1, 0));
    for (size_t j = 0; j < std::size(rows); ++j)
        EXPECT_EQ(MapRow(static_cast<int>(j) + 1), rows[j].cells) << rows[j].what;
    for (int j = static_cast<int>(std::size(rows)) + 1; j <= MapRows; ++j)
        EXPECT_EQ(MapRow(j), zeros);
    EXPECT_EQ(Game.PageCol, 3);
    EXPECT_EQ(Game.PageRow, 8);
}

TEST(LevelRows, ALineFeedOnlyFileIsOneLongNameAndRowsFromThePictureFiles) {
    // Every row line reads empty: each repeats what the actor file's last line left in the
    // shared buffer, 20 characters and zero bytes after them.
    const std::string actorLine = "00000111115555566664";
    std::string content = "Line feeds\n";
    for (int j = 0; j < 40; ++j) content += std::string(60, '1') + "\n";
    content += "End.\n";
    GameDir dir;
    dir.Write("Chars/actor.txt", ActorFile(actorLine));
    dir.Write("Chars/levels.txt", content);
    RunResult r = dir.Run("type 1\nwait\n");
    ASSERT_EQ(r.ClockMs, ClockAfter(1, 0));
    EXPECT_EQ(Text(Game.LevelName), content.substr(0, 60));
    for (int j = 1; j <= MapRows; ++j)
        EXPECT_EQ(MapRow(j), actorLine + std::string(40, '0')) << "row " << j;
    // No start came: the player stands at page position (0, 0) of the first page.
    EXPECT_EQ(Game.PageCol, 0);
    EXPECT_EQ(Game.PageRow, 0);
    EXPECT_EQ(Game.ZombieCount, 0);
    // The "End." of the file was swallowed with the name: the next name is due after the end.
    r = dir.Run("type 1\nwait\ntype jumpy\nwait\n");
    EXPECT_EQ(r.End, RunEnd::Tape);
    EXPECT_EQ(Game.GameComplete, 1);
    EXPECT_EQ(Text(Game.LevelName), "");
    EXPECT_TRUE(CompletionLineShown());
}

TEST(Zombies, NumberedInReadingOrderAndFreeInEveryNewLevel) {
    LevelMap first;
    first.Set(3, 3, '2').Set(20, 20, '3').Set(22, 20, '3').Set(24, 20, '3');
    LevelMap second;
    // (5, 2) comes before (3, 7) in reading order although it lies further right.
    second.Set(3, 3, '2').Set(3, 7, '3').Set(5, 2, '3');
    GameDir dir;
    dir.Write("Chars/levels.txt", LevelFile({first.Block("One"), second.Block("Two")}));
    const std::string start = "type 1\nwait\ntype hold!\nframes 5\n";
    dir.Run(start);
    ASSERT_EQ(Game.ZombieCount, 3);
    for (int k = 1; k <= 3; ++k) ASSERT_EQ(Zombie(k).Stopped, 1) << "hold! stops them all";
    RunResult r = dir.Run(start + "type jumpy\nframes 5\nwait\n");
    ASSERT_EQ(Text(Game.LevelName), "Two");
    ASSERT_EQ(r.ClockMs, ClockAfter(2, 10));
    EXPECT_EQ(Game.ZombieCount, 2);
    EXPECT_EQ(Zombie(1).Col, 5);
    EXPECT_EQ(Zombie(1).Row, 2);
    EXPECT_EQ(Zombie(2).Col, 3);
    EXPECT_EQ(Zombie(2).Row, 7);
    EXPECT_EQ(Zombie(1).Stopped, 0);
    EXPECT_EQ(Zombie(2).Stopped, 0);
    EXPECT_EQ(Cell(5, 2), Lair);
    EXPECT_EQ(Cell(3, 7), Lair);
    EXPECT_EQ(Cell(20, 20), Empty) << "the first level's lair is gone";
}

TEST(Zombies, LairsBeyondTheSixteenthAreLairsWithoutAZombie) {
    LevelMap map;
    map.Set(3, 5, '2');
    // Ten lairs in row 2, then eight in row 3 (written right to left; read left to right).
    for (int col = 30; col >= 21; --col) map.Set(col, 2, '3');
    for (int col = 9; col >= 2; --col) map.Set(col, 3, '3');
    GameDir dir;
    dir.Write("Chars/levels.txt", LevelFile({map.Block("Eighteen")}));
    dir.Run("type 1\nwait\n");
    EXPECT_EQ(Game.ZombieCount, 16);
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(Zombie(k).Col, 20 + k) << k;
        EXPECT_EQ(Zombie(k).Row, 2) << k;
    }
    for (int k = 11; k <= 16; ++k) {
        EXPECT_EQ(Zombie(k).Col, k - 9) << k;
        EXPECT_EQ(Zombie(k).Row, 3) << k;
    }
    for (int col = 2; col <= 9; ++col) EXPECT_EQ(Cell(col, 3), Lair) << col;
}

TEST(LevelStart, TheLastStartReadPicksThePageAndEmptiesItsCell) {
    // The first level leaves walls where the second level's starts are, and the player one
    // step right of its start at (4, 3).
    LevelMap first;
    first.Set(3, 3, '2');
    const int walls[][2] = {{4, 4}, {9, 8}, {20, 15}, {17, 11}, {59, 39}, {30, 30}};
    for (const auto& w : walls) first.Set(w[0], w[1], '1');
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> starts;
        int pageCol, pageRow, originCol, originRow;
    };
    const Case cases[] = {
        {"two starts: the later one", {{4, 4}, {9, 8}}, 9, 8, 0, 0},
        {"a start on a later page", {{20, 15}}, 4, 5, 16, 10},
        {"a start in the corner of a later page", {{17, 11}}, 1, 1, 16, 10},
        {"a start on the last page", {{59, 39}}, 11, 9, 48, 30},
        {"no start: where the first level left the player", {}, 4, 3, 0, 0},
    };
    for (const Case& c : cases) {
        LevelMap second;
        // Eights keep the first level's walls; a wall under the player is read as a wall.
        for (const auto& w : walls) second.Set(w[0], w[1], '8');
        second.Set(4, 3, '1');
        for (auto [col, row] : c.starts) second.Set(col, row, '2');
        GameDir dir;
        dir.Write("Chars/levels.txt", LevelFile({first.Block("One"), second.Block("Two")}));
        dir.Run("type 1\nwait\ntype 6jumpy\nframes 6\nwait\n");
        ASSERT_EQ(Text(Game.LevelName), "Two") << c.what;
        EXPECT_EQ(Game.PageCol, c.pageCol) << c.what;
        EXPECT_EQ(Game.PageRow, c.pageRow) << c.what;
        EXPECT_EQ(Game.PageOriginCol, c.originCol) << c.what;
        EXPECT_EQ(Game.PageOriginRow, c.originRow) << c.what;
        int startCol = c.starts.empty() ? 0 : c.starts.back().first;
        int startRow = c.starts.empty() ? 0 : c.starts.back().second;
        for (const auto& w : walls) {
            bool isStart = w[0] == startCol && w[1] == startRow;
            EXPECT_EQ(Cell(w[0], w[1]), isStart ? Empty : Wall)
                << c.what << ": (" << w[0] << ", " << w[1] << ")";
        }
        EXPECT_EQ(Cell(4, 3), Wall) << c.what;
    }
}

TEST(LevelStart, AFirstLevelWithoutAStartLeavesThePlayerOutsideTheMap) {
    LevelMap map;
    map.Set(1, 1, '8').Set(2, 1, ' ');
    GameDir dir;
    dir.Write("Chars/levels.txt", LevelFile({map.Block("Nowhere")}));
    RunResult r = dir.Run("type 1\nwait\ntype x\nframes 1\n");
    EXPECT_EQ(r.Frames, 1);
    EXPECT_EQ(Game.PageCol, 0);
    EXPECT_EQ(Game.PageRow, 0);
    EXPECT_EQ(Game.PageOriginCol, 0);
    EXPECT_EQ(Game.PageOriginRow, 0);
    // An "8" and a blank in the first level leave the cell empty.
    EXPECT_EQ(Cell(1, 1), Empty);
    EXPECT_EQ(Cell(2, 1), Empty);
    EXPECT_EQ(Cell(3, 1), Wall);
}

TEST(LevelRows, EightsAndBlanksKeepWhatThePreviousLevelHadThere) {
    LevelMap first;
    first.Set(3, 3, '2').Set(10, 5, '5').Set(11, 5, '4').Set(12, 5, '6').Set(13, 5, '3');
    LevelMap second;
    second.Set(3, 3, '2').Set(10, 5, '8').Set(11, 5, ' ').Set(12, 5, '9').Set(13, 5, '8');
    second.Set(5, 5, '8'); // empty in the first level
    // A ring of blanks: the first level's walls stay.
    for (int col = 1; col <= 60; ++col) second.Set(col, 1, ' ');
    GameDir dir;
    dir.Write("Chars/levels.txt", LevelFile({first.Block("One"), second.Block("Two")}));
    dir.Run("type 1\nwait\ntype jumpy\nframes 5\nwait\n");
    ASSERT_EQ(Text(Game.LevelName), "Two");
    EXPECT_EQ(Cell(10, 5), Block);
    EXPECT_EQ(Cell(11, 5), Exit);
    EXPECT_EQ(Cell(12, 5), ZombieCell);
    EXPECT_EQ(Cell(13, 5), Lair);
    EXPECT_EQ(Game.ZombieCount, 0) << "a kept lair has no zombie";
    EXPECT_EQ(Cell(5, 5), Empty);
    EXPECT_EQ(MapRow(1), std::string(60, '1'));
}

TEST(LevelSequence, OnlyTheExactTerminatorEndsTheGame) {
    struct Case {
        std::string name;
        bool terminator;
    };
    const Case cases[] = {
        {"End.", true},   {"end.", false}, {"END.", false}, {"End. ", false},
        {" End.", false}, {"End", false},  {"", false},
    };
    for (const Case& c : cases) {
        LevelMap map;
        map.Set(3, 3, '2').Set(7, 7, '5');
        GameDir dir;
        // The name line stands where a level's name is due; "End." follows the block.
        dir.Write("Chars/levels.txt", LevelFile({map.Block(c.name)}));
        RunResult r = dir.Run("type 1\nwait\n");
        EXPECT_EQ(r.End, RunEnd::Tape) << '"' << c.name << '"';
        EXPECT_EQ(Text(Game.LevelName), c.name);
        EXPECT_EQ(Game.GameComplete, c.terminator ? 1 : 0) << '"' << c.name << '"';
        if (c.terminator) {
            EXPECT_EQ(r.ClockMs, 0) << "no intro";
            EXPECT_EQ(Cell(7, 7), Empty) << "the lines after it are not read";
            EXPECT_TRUE(CompletionLineShown());
        } else {
            EXPECT_EQ(r.ClockMs, ClockAfter(1, 0)) << '"' << c.name << '"';
            EXPECT_EQ(Cell(7, 7), Block) << '"' << c.name << "\": its rows are read";
            // An empty name leaves the intro black.
            EXPECT_TRUE(OnlyTheNameIsShown(c.name)) << '"' << c.name << '"';
        }
    }
}

TEST(LevelSequence, AFileThatRunsOutWhereANameIsDueEndsTheGame) {
    LevelMap map;
    map.Set(3, 3, '2');
    const std::vector<std::string> block = map.Block("Only");
    const std::vector<std::string> half(block.begin(), block.begin() + 21);
    struct Case {
        const char* what;
        std::string file;
        int levelsPlayed;
    };
    const Case cases[] = {
        {"no terminator", CrLf(block), 1},
        {"the last row without its line end", CrLf(block).substr(0, CrLf(block).size() - 2), 1},
        {"a block cut short", CrLf(half), 1},
        {"byte 26 where a name is due", CrLf(block) + "\x1A" + LevelFile({block}), 1},
        {"an empty file", "", 0},
        {"byte 26 first", "\x1A" + LevelFile({block}), 0},
    };
    for (const Case& c : cases) {
        GameDir dir;
        dir.Write("Chars/levels.txt", c.file);
        RunResult r = dir.Run("type 1\nwait\ntype jumpy\nwait\n");
        EXPECT_EQ(r.ClockMs / 200000, c.levelsPlayed) << c.what;
        EXPECT_EQ(Game.GameComplete, 1) << c.what;
        EXPECT_EQ(Text(Game.LevelName), "") << c.what;
        EXPECT_TRUE(CompletionLineShown()) << c.what;
    }
}

TEST(LevelIntro, LastsTwoHundredVirtualSecondsThenWaitsForAKeyThatPlayReads) {
    struct Case {
        const char* what;
        std::string tape;
        int64_t frames, clockMs;
        int pageCol;
        std::string waiting;
    };
    const Case cases[] = {
        {"the pause ends at 200 s", "type 1\nwait\n", 0, ClockAfter(1, 0), 3, ""},
        {"nothing happens while no key comes", "type 1\nwait\nms 100000\n", 0,
         ClockAfter(1, 0) + 100000, 3, ""},
        {"the key that ends the wait is play's first",
         "type 1\nwait\nms 100000\ntype 6\nframes 1\n", 1, ClockAfter(1, 1) + 100000, 4, ""},
        {"keys typed in the pause: one a frame at once", "type 1\nms 1000\ntype 668\nframes 2\n", 2,
         ClockAfter(1, 2), 5, "8"},
    };
    for (const Case& c : cases) {
        LevelMap map;
        map.Set(3, 3, '2');
        GameDir dir;
        dir.Write("Chars/levels.txt", LevelFile({map.Block("Pause")}));
        RunResult r = dir.Run(c.tape);
        EXPECT_EQ(r.End, RunEnd::Tape) << c.what;
        EXPECT_EQ(r.Frames, c.frames) << c.what;
        EXPECT_EQ(r.ClockMs, c.clockMs) << c.what;
        EXPECT_EQ(Game.PageCol, c.pageCol) << c.what;
        EXPECT_EQ(r.KeysWaiting, c.waiting) << c.what;
        if (c.frames == 0) {
            EXPECT_TRUE(OnlyTheNameIsShown("Pause")) << c.what;
        }
    }
}

TEST(LevelSequence, EachLevelStartsAfreshAndTypedAheadKeysCarryOver) {
    // One: the zombie's lair is walled in; the exit is three steps right of the start.
    LevelMap one;
    one.Set(3, 3, '2').Set(7, 3, '4').Set(30, 20, '3');
    for (int dc = -1; dc <= 1; ++dc)
        for (int dr = -1; dr <= 1; ++dr)
            if (dc || dr) one.Set(30 + dc, 20 + dr, '1');
    // Two: the exit is three steps down; a zombie waits in its lair.
    LevelMap two;
    two.Set(3, 3, '2').Set(3, 7, '4').Set(40, 30, '3');
    struct Case {
        const char* what;
        std::string before; // played in level one before the walk to its exit
        int frames;
        bool released;
    };
    const Case cases[] = {
        {"left with the countdown running", "", 0, false},
        {"left with the zombie out", "type rush on\nframes 700\n", 700, true},
    };
    for (const Case& c : cases) {
        GameDir dir;
        dir.Write("Chars/levels.txt", LevelFile({one.Block("One"), two.Block("Two")}));
        const std::string start = "type 1\nwait\n" + c.before;
        // One step short of the exit.
        dir.Run(start + "type 66\nframes 2\n");
        ASSERT_EQ(Game.Facing, 2) << c.what;
        ASSERT_EQ(Game.ZombiesOut, c.released ? 1 : 0) << c.what;
        ASSERT_EQ(Game.Running, c.released ? 0 : 1) << c.what;
        ASSERT_EQ(Game.FrameCount == 0, c.released) << c.what;
        const int16_t tick = Game.ZombieTick;
        ASSERT_EQ(tick > 0, c.released) << c.what;

        // "x" is read in the first frame of level two, the two "2" after it.
        RunResult r = dir.Run(start + "type 666x22\nframes 4\n");
        ASSERT_EQ(Text(Game.LevelName), "Two") << c.what;
        EXPECT_EQ(r.Frames, c.frames + 4) << c.what;
        EXPECT_EQ(r.KeysWaiting, "22") << c.what;
        EXPECT_EQ(Game.Facing, 0) << c.what;
        EXPECT_EQ(Game.Minutes, 4) << c.what;
        EXPECT_EQ(Game.Seconds, 59) << c.what;
        EXPECT_EQ(Game.FrameCount, 1) << c.what << ": reset to 0, then one frame counted";
        EXPECT_EQ(Game.Running, 1) << c.what;
        EXPECT_EQ(Game.ZombiesOut, 0) << c.what;
        EXPECT_EQ(Game.ZombieTick, tick) << c.what << ": carried over";
        EXPECT_EQ(Game.ZombieCount, 1) << c.what;
        EXPECT_EQ(Cell(40, 30), Lair) << c.what;
        EXPECT_EQ(Cell(30, 20), Empty) << c.what << ": the lair of level one is gone";

        r = dir.Run(start + "type 666x222\nframes 7\nwait\n");
        EXPECT_EQ(r.End, RunEnd::Tape) << c.what;
        EXPECT_EQ(Game.PageRow, 6) << c.what << ": the typed-ahead keys walked to the exit";
        EXPECT_EQ(Game.GameComplete, 1) << c.what;
        EXPECT_EQ(Text(Game.LevelName), "End.") << c.what;
        EXPECT_TRUE(CompletionLineShown()) << c.what;
    }
}
} // namespace
