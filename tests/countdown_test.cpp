// The countdown below the play area and the release of the zombies when it runs out.
#include <gtest/gtest.h>

#include "play_helpers.h"

namespace {
LevelMap Plain() {
    LevelMap map;
    map.Set(5, 5, '2');
    return map;
}

TEST(Countdown, ASecondIsThe101stCountedFrame) {
    struct Case {
        int frames;
        const char* text;
        int frameCount;
    };
    const Case cases[] = {
        {1, "4:59", 1},
        {100, "4:59", 100},
        {101, "4:58", 0},
        {102, "4:58", 1},
        // No leading zero for the minutes, always two digits for the seconds.
        {54 * 101, "4:05", 0},
        {59 * 101, "4:00", 0},
        {60 * 101 + 7, "3:59", 7},
    };
    for (const Case& c : cases) {
        RunResult r = PlayLevels({Plain()}, Start("x") + Frames(c.frames));
        EXPECT_EQ(r.End, RunEnd::Tape) << c.text;
        EXPECT_TRUE(ClockShows({c.text})) << c.text << " after " << c.frames;
        EXPECT_EQ(Game.FrameCount, c.frameCount) << c.frames;
        EXPECT_EQ(Game.Running, 1) << c.frames;
    }
}

TEST(Countdown, FramesThatEndEarlyAreNotCounted) {
    struct Case {
        const char* name;
        int startRow;
        const char* keys;
        int frames, frameCount;
    };
    const Case cases[] = {
        {"a page flip", 10, "2", 1, 0},
        {"a page flip, then the step again", 10, "2", 2, 1},
        {"the clearing word", 5, "bang!", 6, 5},
        {"the slowing word, which goes on", 5, "more+", 6, 6},
    };
    for (const Case& c : cases) {
        LevelMap map;
        map.Set(5, c.startRow, '2');
        PlayLevels({map}, Start(c.keys) + Frames(c.frames));
        EXPECT_EQ(Game.FrameCount, c.frameCount) << c.name;
    }
}

TEST(Countdown, RushOnRunsOutInSixSecondsFromTheCountSoFar) {
    LevelMap map = Plain();
    map.Set(10, 8, '3');
    struct Case {
        int frames;
        std::vector<std::string> shown; // the clock after the frames
    };
    // The word acts in frame 7 and leaves the frame count alone: 0:04 comes 94 frames later
    // and the sixth second releases the zombies.
    const Case cases[] = {
        {6, {"4:59"}},
        // Nothing clears the old text before the next second.
        {100, {"4:59", "0:05"}},
        {101, {"0:04"}},
        {ReleaseFrame - 1, {"0:00"}},
    };
    for (const Case& c : cases) {
        PlayLevels({map}, Start("rush on") + Frames(c.frames));
        EXPECT_TRUE(ClockShows(c.shown)) << c.frames;
        EXPECT_EQ(Game.Running, 1) << c.frames;
        EXPECT_EQ(Game.ZombiesOut, 0) << c.frames;
    }

    // The release frame ends with a page redraw before the clock, the exit test and the zombie
    // step: from the next frame on the clock reads 0:00 and the open lair shows.
    RunResult r = PlayLevels({map}, Start("rush on") + Frames(ReleaseFrame));
    EXPECT_EQ(Game.Running, 0);
    EXPECT_EQ(Game.ZombiesOut, 1);
    EXPECT_EQ(Game.Minutes, 0);
    EXPECT_EQ(Game.Seconds, 0);
    EXPECT_EQ(Game.FrameCount, 0);
    EXPECT_EQ(Game.ZombieTick, 0);
    EXPECT_EQ(Cell(10, 8), OpenLair);
    // The frame is over before the redraw: the zombie is drawn on its lair, still shown shut.
    EXPECT_EQ(TileAt(10, 8), 5);
    EXPECT_EQ(SpriteAt(10, 8), 7);
    r = PlayLevels({map}, Start("rush on") + Frames(ReleaseFrame + 202));
    EXPECT_EQ(TileAt(10, 8), 6);
    EXPECT_EQ(r.End, RunEnd::Tape);
    EXPECT_TRUE(ClockShows({"0:00"}));
    EXPECT_EQ(Game.Running, 0);
    EXPECT_EQ(Game.FrameCount, 0);
    EXPECT_EQ(Game.ZombieTick, 202);
}

TEST(Countdown, TheReleaseFrameKeepsItsKeyAndSkipsTheExitTest) {
    // The walk of the release frame brings the exit next to the player, but the level ends
    // only in the frame after, which walks once more with the same key.
    LevelMap map = Plain();
    map.Set(7, 4, '4').Set(30, 30, '3');
    RunResult r =
        PlayLevels({map}, Start("rush on") + Frames(ReleaseFrame - 1) + Type("6") + Frames(2));
    EXPECT_EQ(r.Frames, ReleaseFrame + 1);
    EXPECT_EQ(Game.ZombiesOut, 1);
    EXPECT_EQ(Game.PageCol, 7);
    EXPECT_EQ(Game.GameComplete, 0);
    r = PlayLevels({map}, Start("rush on") + Frames(ReleaseFrame - 1) + Type("6") + Frames(3));
    EXPECT_EQ(r.End, RunEnd::Blocked) << "the only level is over";
    EXPECT_EQ(r.Frames, ReleaseFrame + 1);
    EXPECT_EQ(Game.GameComplete, 1);
}

// Lays out the 3 x 3 cells round (col, row): a lair in the middle, walls where "1", Empty
// where "0", in the release's order of tries (the row above first, left to right).
void Around(LevelMap& map, int col, int row, const char* nine) {
    for (int i = 0; i < 9; ++i) {
        int c = col + i % 3 - 1, r = row + i / 3 - 1;
        if (InMap(c, r)) map.Set(c, r, i == 4 ? '3' : nine[i]);
    }
}

TEST(Release, EachZombieTakesTheFirstEmptyCellRoundItsLair) {
    struct Case {
        const char* name;
        int col, row;
        const char* nine;
        int toCol, toRow;
        bool ring = true;
    };
    std::vector<Case> cases = {
        {"the row above first", 10, 10,
         "101"
         "1x0"
         "111",
         10, 9},
        {"an enclosed lair keeps its zombie", 10, 10, "1111x1111", 10, 10},
        // Cells outside the map are not Empty, nor are the cells at the map's other end.
        {"corner", 1, 1,
         "111"
         "1x1"
         "110",
         2, 2, false},
        {"top row", 2, 1,
         "000"
         "1x1"
         "100",
         2, 2, false},
        {"bottom row, enclosed", 2, 40,
         "111"
         "1x1"
         "000",
         2, 40, false},
        {"bottom right corner", 60, 40,
         "111"
         "0x0"
         "000",
         59, 40, false},
    };
    // With the first t - 1 tries walled, the zombie takes try t.
    static const char* const firsts[] = {"000000000", "100000000", "110000000", "111000000",
                                         "111110000", "111111000", "111111100", "111111110"};
    for (int t = 0; t < 8; ++t) {
        int k = t < 4 ? t : t + 1; // the middle is the lair itself
        cases.push_back({"order of tries", 10, 10, firsts[t], 9 + k % 3, 9 + k / 3});
    }
    for (const Case& c : cases) {
        LevelMap map(c.ring);
        map.Set(30, 20, '2');
        Around(map, c.col, c.row, c.nine);
        PlayLevels({map}, Start("rush on") + Frames(ReleaseFrame + 1));
        EXPECT_EQ(Game.ZombieCount, 1) << c.name;
        EXPECT_EQ(Game.ZombiesOut, 1) << c.name;
        const ZombieEntry& z = Zombie(1);
        EXPECT_EQ(int(z.Col), c.toCol) << c.name << " " << c.nine;
        EXPECT_EQ(int(z.Row), c.toRow) << c.name << " " << c.nine;
        EXPECT_EQ(int(z.PrevCol), c.toCol) << c.name;
        EXPECT_EQ(int(z.PrevRow), c.toRow) << c.name;
        EXPECT_EQ(int(z.Sprite), 7) << c.name;
        // The lair opens; the zombie's new cell stays Empty until its first step.
        for (const std::string& d : MapDifferences(map, {{c.col, c.row, OpenLair}}))
            ADD_FAILURE() << c.name << ": " << d;
    }
}

TEST(Release, TwoLairsShareTheirOnlyFreeCell) {
    LevelMap map;
    map.Set(30, 20, '2');
    Around(map, 10, 10,
           "111"
           "1x0"
           "111");
    Around(map, 12, 10,
           "111"
           "0x1"
           "111");
    PlayLevels({map}, Start("rush on") + Frames(ReleaseFrame + 1));
    ASSERT_EQ(Game.ZombieCount, 2);
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(int(Zombie(k).Col), 11) << k;
        EXPECT_EQ(int(Zombie(k).Row), 10) << k;
    }
    EXPECT_TRUE(MapDifferences(map, {{10, 10, OpenLair}, {12, 10, OpenLair}}).empty());
}

TEST(Release, ALevelWithoutLairsJustStopsTheCountdown) {
    RunResult r = PlayLevels({Plain()}, Start("rush on") + Frames(ReleaseFrame + 600));
    EXPECT_EQ(r.End, RunEnd::Tape);
    EXPECT_EQ(Game.Running, 0);
    EXPECT_EQ(Game.ZombiesOut, 0);
    EXPECT_EQ(Game.ZombieTick, 0) << "no zombie step ran";
    EXPECT_TRUE(ClockShows({"0:00"}));
    EXPECT_TRUE(MapDifferences(Plain()).empty());
}
} // namespace
