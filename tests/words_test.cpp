// The six hidden words typed during play.
#include <functional>
#include <gtest/gtest.h>

#include "play_helpers.h"

namespace {
// The player at (5, 5) with a wall, a block and a lair round it; a zombie's lair far off.
LevelMap Room() {
    LevelMap map;
    map.Set(5, 5, '2').Set(4, 4, '1').Set(6, 4, '5').Set(4, 6, '3').Set(6, 6, '6');
    map.Set(20, 8, '3');
    return map;
}

TEST(Words, EachWordActsOnceItsLastLetterIsRead) {
    struct Case {
        const char* name;
        const char* keys;
        int frames;
        std::function<void(const RunResult&)> check;
    };
    const Case cases[] = {
        {"jumpy, the last letter not read yet", "jumpy", 4,
         [](const RunResult& r) { EXPECT_EQ(r.End, RunEnd::Tape); }},
        // The next level is read; its intro waits for a key.
        {"jumpy", "jumpy", 6,
         [](const RunResult& r) {
             EXPECT_EQ(r.End, RunEnd::Blocked);
             EXPECT_EQ(r.Frames, 5);
             EXPECT_EQ(LevelNameNow(), "Two");
         }},
        {"rush on, the last letter not read yet", "rush on", 6,
         [](const RunResult&) { EXPECT_EQ(Game.Seconds, 59); }},
        {"rush on", "rush on", 7,
         [](const RunResult&) {
             EXPECT_EQ(Game.Minutes, 0);
             EXPECT_EQ(Game.Seconds, 5);
             EXPECT_EQ(Game.FrameCount, 7);
             EXPECT_EQ(Text(Game.TypedWindow7), " ");
             EXPECT_EQ(Text(Game.TypedWindow5), "sh on");
         }},
        // The nine cells round the player are cleared; the zombie of the cleared lair stays.
        {"bang!", "bang!", 5,
         [](const RunResult&) {
             for (int c = 4; c <= 6; ++c)
                 for (int r = 4; r <= 6; ++r) EXPECT_EQ(Cell(c, r), Empty) << c << ", " << r;
             EXPECT_EQ(Cell(20, 8), Lair);
             EXPECT_EQ(int(Zombie(1).Col), 4);
             EXPECT_EQ(int(Zombie(1).Row), 6);
             EXPECT_EQ(Game.FrameCount, 4) << "the frame ends with a page redraw";
             EXPECT_EQ(Text(Game.TypedWindow5), " ");
         }},
        {"bang!, redrawn", "bang!", 6,
         [](const RunResult&) {
             EXPECT_EQ(TileAt(4, 4), 0);
             EXPECT_EQ(TileAt(6, 4), 0);
         }},
        {"more+", "more+", 5,
         [](const RunResult&) {
             EXPECT_EQ(Game.Minutes, 299);
             EXPECT_EQ(Game.Seconds, 59);
             EXPECT_EQ(Game.FrameCount, 5);
             EXPECT_EQ(Text(Game.TypedWindow5), " ");
             EXPECT_TRUE(ClockShows({"4:59", "299:59"}));
         }},
        // The longest clock text is cleared whole by the next second.
        {"more+, a second later", "more+", 101,
         [](const RunResult&) { EXPECT_TRUE(ClockShows({"299:58"})); }},
        {"more+ right after bang!", "bang!more+", 10,
         [](const RunResult&) {
             EXPECT_EQ(Game.Minutes, 299);
             EXPECT_EQ(Text(Game.TypedWindow5), " ");
         }},
        {"champ", "champ", 6,
         [](const RunResult& r) {
             EXPECT_EQ(r.End, RunEnd::Blocked);
             EXPECT_EQ(r.Frames, 5);
             EXPECT_EQ(Game.GameComplete, 1);
             EXPECT_EQ(LevelNameNow(), "One");
             int red = 0;
             for (int y = 290; y < 340; ++y)
                 for (int x = 170; x < 640; ++x) red += PixelAt(x, y) == 4;
             EXPECT_GT(red, 100) << "the completion line";
         }},
        {"hold!", "hold!", 5,
         [](const RunResult&) {
             EXPECT_EQ(Zombie(1).Stopped, 1);
             EXPECT_EQ(Zombie(2).Stopped, 1);
             EXPECT_EQ(Text(Game.TypedWindow5), " ");
         }},
        {"only the last five count", "xyzchamp", 9,
         [](const RunResult&) { EXPECT_EQ(Game.GameComplete, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = PlayLevels({Room(), Room()}, Start(c.keys) + Frames(c.frames));
        c.check(r);
    }
}

TEST(Words, CapitalsOrAKeyInBetweenBreakAWord) {
    const char* const broken[] = {"JUMPY",  "jumPy",    "RUSH ON", "rush On", "BANG!",  "bAng!",
                                  "MORE+",  "more=",    "CHAMP",   "Champ",   "HOLD!",  "hol d!",
                                  "jum6py", "rush 6on", "ban6g!",  "mo6re+",  "c6hamp", "hold6!"};
    for (const char* keys : broken) {
        SCOPED_TRACE(keys);
        std::string k = keys;
        LevelMap room = Room();
        RunResult r = PlayLevels({room, room}, Start(k) + Frames(static_cast<int>(k.size()) + 1));
        EXPECT_EQ(r.End, RunEnd::Tape);
        EXPECT_EQ(LevelNameNow(), "One");
        EXPECT_EQ(Game.GameComplete, 0);
        EXPECT_EQ(Game.Minutes, 4);
        EXPECT_EQ(Game.Seconds, 59);
        EXPECT_EQ(Zombie(1).Stopped + Zombie(2).Stopped, 0);
        EXPECT_TRUE(MapDifferences(room).empty());
        // The movement key in between moves the player.
        bool moved = k.find('6') != std::string::npos;
        EXPECT_EQ(Game.PageCol, moved ? 6 : 5);
    }
}

TEST(Words, BangOnTheMapsEdgeClearsOnlyCellsOfTheMap) {
    struct Case {
        int col, row;
        std::vector<CellChange> cleared;
    };
    // Walls all round the player; above row 1 and below row 40 lie no cells, and the cells at
    // the other end of the map keep their walls.
    const Case cases[] = {
        {2, 1, {{1, 1, Empty}, {3, 1, Empty}, {1, 2, Empty}, {2, 2, Empty}, {3, 2, Empty}}},
        {59,
         40,
         {{58, 40, Empty}, {60, 40, Empty}, {58, 39, Empty}, {59, 39, Empty}, {60, 39, Empty}}},
    };
    for (const Case& c : cases) {
        LevelMap map(false);
        for (int col = 1; col <= 60; ++col) map.Set(col, 1, '1').Set(col, 2, '1');
        for (int col = 1; col <= 60; ++col) map.Set(col, 39, '1').Set(col, 40, '1');
        map.Set(c.col, c.row, '2');
        PlayLevels({map}, Start("bang!") + Frames(6));
        for (const std::string& d : MapDifferences(map, c.cleared))
            ADD_FAILURE() << c.col << ", " << c.row << ": " << d;
    }
}

TEST(Words, JumpyInTheLastLevelEndsTheGameWithTheCompletionLine) {
    RunResult r = PlayLevels({Room()}, Start("jumpy") + Frames(6));
    EXPECT_EQ(r.End, RunEnd::Blocked);
    EXPECT_EQ(r.Frames, 5);
    EXPECT_EQ(Game.GameComplete, 1);
}

TEST(Words, JumpyActsOnceAndTheWindowsCarryOver) {
    // The key that ends the next level's intro pushes the word out of the window.
    RunResult r =
        PlayLevels({Room(), Room(), Room()}, Start("jumpy") + "wait\n" + Type("x") + Frames(3));
    EXPECT_EQ(r.End, RunEnd::Tape);
    EXPECT_EQ(LevelNameNow(), "Two");
    EXPECT_EQ(Text(Game.TypedWindow5), "umpyx");

    // A word spelt out over five levels, one letter each: every level but the last ends in its
    // first frame at the exit next to the player; in the last the word clears that exit first.
    LevelMap exitNext;
    exitNext.Set(5, 5, '2').Set(6, 6, '4');
    std::string tape = "type 1\n";
    for (char letter : std::string("bang!")) tape += std::string("wait\ntype ") + letter + "\n";
    r = PlayLevels({exitNext, exitNext, exitNext, exitNext, exitNext}, tape + Frames(3));
    EXPECT_EQ(r.End, RunEnd::Tape);
    EXPECT_EQ(r.Frames, 4 + 3);
    EXPECT_EQ(LevelNameNow(), "Five");
    EXPECT_EQ(Cell(6, 6), Empty);
}

TEST(Words, HoldStopsTheZombiesBeforeOrAfterTheirRelease) {
    // Before the release: they still leave their lairs but never step.
    LevelMap room = Room();
    RunResult r = PlayLevels({room}, Start("hold!rush on") + Frames(FirstStepFrame + 10));
    EXPECT_EQ(r.End, RunEnd::Tape);
    EXPECT_EQ(Game.ZombiesOut, 1);
    EXPECT_EQ(Cell(4, 6), OpenLair);
    EXPECT_EQ(Cell(20, 8), OpenLair);
    EXPECT_EQ(int(Zombie(2).Col), 19);
    EXPECT_EQ(int(Zombie(2).Row), 7);
    EXPECT_EQ(Cell(19, 7), Empty) << "no step ever wrote the zombie's cell";
    EXPECT_EQ(MinimapAt(19, 7), 0) << "no dot";

    // Between two steps: the zombies keep the dots they have until a redraw.
    r = PlayLevels({room},
                   Start("rush on") + Frames(ReleaseFrame + 50) + Type("hold!") + Frames(500));
    EXPECT_EQ(int(Zombie(2).Col), 19);
    EXPECT_EQ(MinimapAt(19, 7), 14);

    // In a level without zombies only the window changes.
    LevelMap empty;
    empty.Set(5, 5, '2');
    PlayLevels({empty}, Start("hold!") + Frames(6));
    EXPECT_EQ(Text(Game.TypedWindow5), " ");
    EXPECT_TRUE(MapDifferences(empty).empty());
}

TEST(Words, MoreAfterTheReleaseOnlyChangesTheShownTime) {
    LevelMap room = Room();
    RunResult r = PlayLevels({room}, Start("rush on") + Frames(ReleaseFrame + 5) + Type("more+") +
                                         Frames(500));
    EXPECT_EQ(r.End, RunEnd::Tape);
    EXPECT_EQ(Game.Minutes, 299);
    EXPECT_EQ(Game.Seconds, 59);
    EXPECT_EQ(Game.Running, 0);
    EXPECT_TRUE(ClockShows({"0:00", "299:59"}));
    EXPECT_NE(int(Zombie(2).Col), 19) << "the zombies keep walking";
}
} // namespace
