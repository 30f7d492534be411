// The zombies' hunt: a step every 500 frames towards the player, turning clockwise round what
// is in the way; crushed by blocks; the catch that ends the game.
#include <gtest/gtest.h>

#include "play_helpers.h"

namespace {
struct Dir {
    int Col, Row;
};

// The tries of a step that starts up and to the left, each 45 degrees further clockwise.
constexpr Dir FromUpLeft[] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

struct StepCase {
    std::string name;
    LevelMap map;
    int lairCol, lairRow;
    int fromCol, fromRow; // the zombie's cell from the release on
    int col, row;         // and after its first step
    int sprite;           // and its sprite
    Dir step;             // and its step
};

// A level with one zombie, which the release puts at (col, row): its lair lies down and to
// the right of that cell, the release's first try. The zombie's cell after its first step is
// filled in by each case.
StepCase Case(const std::string& name, int col, int row, int playerCol, int playerRow,
              bool ring = true) {
    StepCase c{name, LevelMap(ring), col + 1, row + 1, col, row, col, row, 0, {0, 0}};
    c.map.Set(playerCol, playerRow, '2');
    if (InMap(c.lairCol, c.lairRow)) c.map.Set(c.lairCol, c.lairRow, '3');
    return c;
}

// The lair right below the zombie's cell, with a wall to the left of that cell so that the
// release takes it.
void LairBelow(StepCase& c) {
    c.map.Set(c.lairCol, c.lairRow, '0');
    c.lairCol = c.col;
    c.map.Set(c.lairCol, c.lairRow, '3').Set(c.col - 1, c.row, '1');
}

TEST(ZombieStep, HeadsForThePlayerAndTurnsClockwiseRoundWhatIsInTheWay) {
    std::vector<StepCase> cases;
    // Every heading with its sprite: down 5, right 6, up 7, left 8, up-left 9, down-right 10,
    // up-right 11, down-left 12.
    const struct {
        Dir d;
        int sprite;
    } headings[] = {{{0, 1}, 5},   {{1, 0}, 6},  {{0, -1}, 7},  {{-1, 0}, 8},
                    {{-1, -1}, 9}, {{1, 1}, 10}, {{1, -1}, 11}, {{-1, 1}, 12}};
    for (const auto& h : headings) {
        StepCase c =
            Case("heading " + std::to_string(h.sprite), 8, 6, 8 + 4 * h.d.Col, 6 + 4 * h.d.Row);
        if (h.d.Col == 1 && h.d.Row == 1) LairBelow(c);
        c.col += h.d.Col;
        c.row += h.d.Row;
        c.sprite = h.sprite;
        c.step = h.d;
        cases.push_back(c);
    }
    // The player up and to the left; with the first t tries taken the zombie takes try t + 1,
    // and keeps the sprite of the heading it wanted.
    for (int t = 0; t <= 8; ++t) {
        StepCase c = Case("tries taken: " + std::to_string(t), 8, 6, 4, 2);
        // The lair is one of the taken cells, out of the way when try 5 is to be taken.
        if (t == 4) LairBelow(c);
        for (int i = 0; i < t; ++i) c.map.Set(8 + FromUpLeft[i].Col, 6 + FromUpLeft[i].Row, '1');
        c.map.Set(c.lairCol, c.lairRow, '3');
        // All eight taken: the zombie stays, its step turned full circle.
        Dir d = t < 8 ? FromUpLeft[t] : Dir{0, 0};
        c.col += d.Col;
        c.row += d.Row;
        c.sprite = 9;
        c.step = t < 8 ? d : FromUpLeft[0];
        cases.push_back(c);
    }
    {
        // On another page: straight on, and with a wall ahead the turn down and to the right.
        for (bool wall : {false, true}) {
            StepCase c = Case(wall ? "turn on page 2" : "straight on page 2", 20, 12, 25, 12);
            LairBelow(c);
            if (wall) c.map.Set(21, 12, '1');
            c.col = 21;
            c.row = wall ? 13 : 12;
            c.sprite = 6;
            c.step = {1, wall ? 1 : 0};
            cases.push_back(c);
        }
    }
    {
        // Without a ring of walls, cells beyond the map's edge are taken, and not the cells at
        // the map's other end.
        StepCase top = Case("top edge, enclosed", 5, 1, 10, 1, false);
        top.map.Set(6, 1, '1').Set(5, 2, '1').Set(4, 2, '1').Set(4, 1, '1');
        top.sprite = 6;
        top.step = {1, 0};
        cases.push_back(top);
        // The lair to the right of the zombie's cell, the release's fourth try.
        StepCase bottom = Case("bottom edge", 5, 40, 10, 40, false);
        bottom.lairCol = 6;
        bottom.lairRow = 40;
        bottom.map.Set(6, 40, '3').Set(5, 39, '1').Set(6, 39, '1').Set(7, 39, '1');
        bottom.col = 4;
        bottom.sprite = 6;
        bottom.step = {-1, 0};
        cases.push_back(bottom);
    }
    for (const StepCase& c : cases) {
        RunResult r = PlayLevels({c.map}, Start("rush on") + Frames(FirstStepFrame));
        EXPECT_EQ(r.End, RunEnd::Tape) << c.name;
        ASSERT_EQ(Game.ZombieCount, 1) << c.name;
        const ZombieEntry& z = Zombie(1);
        EXPECT_EQ(int(z.Col), c.col) << c.name;
        EXPECT_EQ(int(z.Row), c.row) << c.name;
        EXPECT_EQ(int(z.Sprite), c.sprite) << c.name;
        EXPECT_EQ(int(z.StepCol), c.step.Col) << c.name;
        EXPECT_EQ(int(z.StepRow), c.step.Row) << c.name;
        EXPECT_EQ(int(z.PrevCol), c.col) << c.name;
        EXPECT_EQ(int(z.PrevRow), c.row) << c.name;
        // The cell it entered holds ZombieCell; the one it left is Empty again.
        for (const std::string& d :
             MapDifferences(c.map, {{c.lairCol, c.lairRow, OpenLair}, {c.col, c.row, ZombieCell}}))
            ADD_FAILURE() << c.name << ": " << d;
        EXPECT_EQ(SpriteAt(c.col, c.row), c.sprite) << c.name;
        // The cell it left is cleared on the screen too.
        if (c.fromCol != c.col || c.fromRow != c.row) {
            EXPECT_EQ(SpriteAt(c.fromCol, c.fromRow), 0) << c.name;
            EXPECT_EQ(TileAt(c.fromCol, c.fromRow), 0) << c.name;
        }
    }
}

// The player at (5, 5); zombie 1 leaves its lair for (7, 5) and zombie 2 for (11, 8). The
// first step takes them to (6, 5) and (10, 7); at the second zombie 1 reaches the player.
LevelMap TwoZombies() {
    LevelMap map;
    map.Set(5, 5, '2').Set(8, 5, '3').Set(7, 4, '1').Set(8, 4, '1').Set(9, 4, '1');
    map.Set(12, 9, '3');
    return map;
}

TEST(ZombieStep, YellowDotsShowBetweenStepsAndOnlyTheLastZombieIsDrawnEveryFrame) {
    struct Case {
        int frames;
        int dot1, dot2; // the minimap at zombie 1's and zombie 2's cells
        int sprite1, sprite2;
    };
    const Case cases[] = {
        {FirstStepFrame - 499, 14, 14, 0, 7},
        {FirstStepFrame - 1, 14, 14, 0, 7},
        // The dots go out just before the step; the minimap does not show the new cells.
        {FirstStepFrame, 0, 0, 8, 9},
        {FirstStepFrame + 1, 14, 14, 8, 9},
    };
    for (const Case& c : cases) {
        PlayLevels({TwoZombies()}, Start("rush on") + Frames(c.frames));
        bool stepped = c.frames >= FirstStepFrame;
        int col1 = stepped ? 6 : 7, row1 = 5, col2 = stepped ? 10 : 11, row2 = stepped ? 7 : 8;
        EXPECT_EQ(int(Zombie(1).Col), col1) << c.frames;
        EXPECT_EQ(MinimapAt(col1, row1), c.dot1) << c.frames;
        EXPECT_EQ(MinimapAt(col2, row2), c.dot2) << c.frames;
        if (stepped) {
            EXPECT_EQ(MinimapAt(7, 5), 0) << c.frames;
            EXPECT_EQ(MinimapAt(11, 8), 0) << c.frames;
        }
        // Zombie 1 is not shown after the release's redraw until it steps.
        EXPECT_EQ(SpriteAt(col1, row1), c.sprite1) << c.frames;
        EXPECT_EQ(SpriteAt(col2, row2), c.sprite2) << c.frames;
        if (!stepped) {
            EXPECT_EQ(TileAt(col1, row1), 0) << c.frames;
        }
    }
}

TEST(ZombieStep, ZombiesStepInTableOrder) {
    struct Case {
        const char* name;
        LevelMap map;
        int frames;
        int col1, row1, col2, row2;
    };
    std::vector<Case> cases;
    {
        // A tube along row 5: the front zombie moves first and frees its cell for the one
        // behind it.
        LevelMap tube;
        for (int c = 2; c <= 13; ++c) tube.Set(c, 4, '1').Set(c, 6, '1');
        tube.Set(2, 5, '1').Set(13, 5, '1').Set(3, 5, '2').Set(11, 6, '3').Set(12, 6, '3');
        cases.push_back({"freed", tube, SecondStepFrame, 8, 5, 9, 5});
    }
    {
        // Two zombies heading for (5, 5): the first of the table takes it, the other turns.
        LevelMap a;
        a.Set(5, 8, '2').Set(3, 3, '3').Set(6, 5, '3').Set(5, 4, '1');
        for (Dir d : {Dir{2, 2}, Dir{3, 2}, Dir{4, 2}, Dir{2, 3}, Dir{4, 3}, Dir{2, 4}, Dir{3, 4}})
            a.Set(d.Col, d.Row, '1');
        cases.push_back({"left one first", a, FirstStepFrame, 5, 5, 5, 3});
        LevelMap b;
        b.Set(5, 8, '2').Set(7, 3, '3').Set(4, 5, '3').Set(3, 4, '1');
        for (Dir d : {Dir{6, 2}, Dir{7, 2}, Dir{8, 2}, Dir{6, 3}, Dir{8, 3}})
            b.Set(d.Col, d.Row, '1');
        cases.push_back({"right one first", b, FirstStepFrame, 5, 5, 3, 5});
    }
    for (const Case& c : cases) {
        PlayLevels({c.map}, Start("rush on") + Frames(c.frames));
        EXPECT_EQ(int(Zombie(1).Col), c.col1) << c.name;
        EXPECT_EQ(int(Zombie(1).Row), c.row1) << c.name;
        EXPECT_EQ(int(Zombie(2).Col), c.col2) << c.name;
        EXPECT_EQ(int(Zombie(2).Row), c.row2) << c.name;
        EXPECT_EQ(Cell(c.col1, c.row1), ZombieCell) << c.name;
        EXPECT_EQ(Cell(c.col2, c.row2), ZombieCell) << c.name;
    }
}

TEST(ZombieStep, APushedBlockCrushesAZombie) {
    LevelMap map;
    map.Set(4, 5, '2').Set(5, 5, '5').Set(8, 5, '3').Set(7, 4, '1').Set(8, 4, '1').Set(9, 4, '1');
    // The zombie steps to (6, 5); the block is pushed onto it, and at the next step it stops.
    std::string tape = Start("rush on") + Frames(FirstStepFrame) + Type("6");
    RunResult r = PlayLevels({map}, tape + Frames(500));
    EXPECT_EQ(Cell(6, 5), Block);
    EXPECT_EQ(Zombie(1).Stopped, 1);
    r = PlayLevels({map}, tape + Frames(1001));
    EXPECT_EQ(r.End, RunEnd::Tape) << "the player next to it is not caught";
    EXPECT_EQ(int(Zombie(1).Col), 6);
    EXPECT_EQ(int(Zombie(1).Row), 5);
    EXPECT_EQ(Zombie(1).Stopped, 1);
    EXPECT_EQ(Cell(6, 5), Block);
    EXPECT_EQ(MinimapAt(6, 5), 0) << "no dot for a stopped zombie";
    EXPECT_EQ(SpriteAt(6, 5), 8) << "the last zombie is drawn, over its block";
}

TEST(Catch, AZombieOnThePlayersCellEndsTheGame) {
    // The catch frame ends before the end screen: the play screen is still up, and zombie 2,
    // later in the table, has not stepped.
    RunResult r = PlayLevels({TwoZombies()}, Start("rush on") + Frames(SecondStepFrame));
    EXPECT_EQ(r.End, RunEnd::Tape);
    EXPECT_EQ(int(Zombie(1).Col), 5);
    EXPECT_EQ(int(Zombie(2).Col), 10);
    EXPECT_EQ(int(Zombie(2).Row), 7);
    EXPECT_EQ(PixelAt(1, 1), 2);

    // Then the end screen waits for a key, shows "GAME OVER" without the completion line and
    // ends the program.
    r = PlayLevels({TwoZombies()}, Start("rush on") + Frames(SecondStepFrame + 100));
    EXPECT_EQ(r.End, RunEnd::Blocked);
    EXPECT_EQ(r.Frames, SecondStepFrame);
    EXPECT_EQ(Game.GameComplete, 0);
    int green = 0, red = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            green += PixelAt(x, y) == 2;
            red += PixelAt(x, y) == 4;
        }
    EXPECT_GT(green, 500) << "GAME OVER";
    EXPECT_EQ(red, 0) << "no completion line";
    EXPECT_EQ(PixelAt(1, 1), 0);
    r = PlayLevels({TwoZombies()},
                   Start("rush on") + Frames(SecondStepFrame) + "wait\ntype x\nwait\n");
    EXPECT_EQ(r.End, RunEnd::Exit);
    EXPECT_EQ(r.ExitCode, 0);
}

TEST(Catch, APlayerOnAZombiesCellIsCaughtAtItsNextStepUnlessGone) {
    struct Case {
        const char* keys; // after the first step
        bool caught;
        int col, row; // zombie 1 after the second step
    };
    // Onto the zombie's cell: it does not move and catches; gone again before the step: it
    // follows.
    const Case cases[] = {{"6", true, 6, 5}, {"6222", false, 6, 6}};
    for (const Case& c : cases) {
        RunResult r = PlayLevels({TwoZombies()}, Start("rush on") + Frames(FirstStepFrame) +
                                                     Type(c.keys) + Frames(501));
        EXPECT_EQ(r.End, c.caught ? RunEnd::Blocked : RunEnd::Tape) << c.keys;
        EXPECT_EQ(r.Frames, c.caught ? SecondStepFrame : SecondStepFrame + 1) << c.keys;
        EXPECT_EQ(int(Zombie(1).Col), c.col) << c.keys;
        EXPECT_EQ(int(Zombie(1).Row), c.row) << c.keys;
        EXPECT_EQ(int(Zombie(1).StepCol), 0) << c.keys;
        EXPECT_EQ(int(Zombie(1).StepRow), c.caught ? 0 : 1) << c.keys;
        EXPECT_EQ(int(Zombie(1).Sprite), c.caught ? 8 : 5) << c.keys;
    }
}

TEST(Catch, AZombieLeftInItsLairLeavesAnEmptyCellBehind) {
    // Nothing round the lair is Empty at the release; then the player pushes a block out of
    // the way and stands in the gap, where the zombie's first step catches it.
    LevelMap map;
    map.Set(8, 9, '2').Set(9, 9, '5').Set(10, 10, '3').Set(10, 9, '6');
    for (Dir d : {Dir{11, 9}, Dir{9, 10}, Dir{11, 10}, Dir{9, 11}, Dir{10, 11}, Dir{11, 11}})
        map.Set(d.Col, d.Row, '1');
    RunResult r =
        PlayLevels({map}, Start("rush on") + Frames(ReleaseFrame) + Type("6") + Frames(600));
    EXPECT_EQ(r.End, RunEnd::Blocked);
    EXPECT_EQ(r.Frames, FirstStepFrame);
    EXPECT_EQ(int(Zombie(1).Col), 9);
    EXPECT_EQ(int(Zombie(1).Row), 9);
    EXPECT_EQ(Cell(10, 10), Empty);
    EXPECT_EQ(Cell(10, 9), Block);
}

TEST(ZombieTick, CarriesIntoTheNextLevel) {
    // The first level is left with the zombies out and the tick at 237; in the next level the
    // first step comes 263 frames after the release, and the dots only after it.
    LevelMap one = TwoZombies();
    one.Set(3, 4, '4');
    std::string tape = Start("rush on") + Frames(ReleaseFrame + 237) + Type("4") + Frames(1);
    PlayLevels({one, TwoZombies()}, tape);
    EXPECT_EQ(Game.ZombieTick, 237);
    tape += "wait\n" + Type("rush on");
    struct Case {
        int frames, tick, col, dotAtZombie;
    };
    const Case cases[] = {
        {ReleaseFrame + 1, 238, 7, 0},
        {ReleaseFrame + 262, 499, 7, 0},
        {ReleaseFrame + 263, 0, 6, 0},
        {ReleaseFrame + 264, 1, 6, 14},
    };
    for (const Case& c : cases) {
        RunResult r = PlayLevels({one, TwoZombies()}, tape + Frames(c.frames));
        EXPECT_EQ(LevelNameNow(), "Two");
        EXPECT_EQ(r.Frames, ReleaseFrame + 238 + c.frames);
        EXPECT_EQ(Game.ZombieTick, c.tick) << c.frames;
        EXPECT_EQ(int(Zombie(1).Col), c.col) << c.frames;
        EXPECT_EQ(MinimapAt(c.col, 5), c.dotAtZombie) << c.frames;
    }
}
} // namespace
