// The play screen: its two frames, the minimap, the tiles of the page shown, and the cells the
// player and the zombies are drawn into.
#include <functional>
#include <gtest/gtest.h>

#include "data/game_state.h"
#include "display/cells.h"
#include "display/play_screen.h"
#include "platform/screen/screen.h"
#include "platform/screen/surface.h"
#include "support.h"

namespace {
// Tile k of the fixture picture file is colour k all over, so a pixel tells the tile drawn.
std::string PictureFile() {
    std::vector<std::string> lines;
    for (int k = 1; k <= 6; ++k)
        for (int j = 0; j < 20; ++j) lines.push_back(std::string(20, static_cast<char>('0' + k)));
    return CrLf(lines);
}

// The fixture sprites are black on their left half and one colour on their right half: 9 for
// sprite 1 (the player facing down), 8 for sprite 7 (a zombie heading up), 1 for the rest.
// The very last character of the file picks the tile left behind the player.
constexpr int Sprite1Colour = 9, Sprite7Colour = 8, OtherSpriteColour = 1;
std::string ActorFile(char last = '0') {
    std::vector<std::string> lines;
    for (int k = 1; k <= 12; ++k) {
        char c = k == 1 ? '9' : k == 7 ? '8' : '1';
        for (int j = 0; j < 20; ++j) lines.push_back(std::string(10, '0') + std::string(10, c));
    }
    lines.back().back() = last;
    return CrLf(lines);
}

struct Fixture {
    GameDir Dir;
    explicit Fixture(const LevelMap& map, char lastActorChar = '0',
                     const std::string& name = "Screen") {
        Dir.Write("Chars/picture.txt", PictureFile());
        Dir.Write("Chars/actor.txt", ActorFile(lastActorChar));
        Dir.Write("Chars/levels.txt", LevelFile({map.Block(name)}));
    }
    // The game started and the level's intro over; then the tape's own steps.
    RunResult Play(const std::string& steps) const { return Dir.Run("type 1\nwait\n" + steps); }
};

bool OnPlayAreaFrame(int x, int y) {
    return ((x == 1 || x == 639) && y >= 1 && y <= 400) ||
           ((y == 1 || y == 400) && x >= 1 && x <= 639);
}
bool OnMinimapFrame(int x, int y) {
    return ((x == 576 || x == 639) && y >= 436 && y <= 479) ||
           ((y == 436 || y == 479) && x >= 576 && x <= 639);
}
// Both tile offsets even: a pixel that a tile drawn at that cell origin covers.
bool TilePixel(int x, int y, int x0, int y0) {
    return (x - x0) % 2 == 0 && (y - y0) % 2 == 0;
}

// The page picture that each level character shows (the fixture tile of that number has that
// colour).
const struct {
    char c;
    int picture;
} Tiles[] = {{'0', 0}, {'1', 1}, {'3', 5}, {'4', 2}, {'5', 3}, {'6', 4}, {'7', 6}};

// The page picture of a cell code, the code being its level character's digit; 0 for none.
int PagePictureOf(int code) {
    for (const auto& t : Tiles)
        if (t.c - '0' == code) return t.picture;
    return 0;
}

TEST(PlayScreen, FramesMinimapAndTheTilesOfTheFirstPage) {
    LevelMap map(false);
    map.Set(1, 1, '5').Set(60, 1, '6').Set(1, 40, '1').Set(60, 40, '7').Set(5, 5, '2');
    map.Set(17, 1, '1').Set(30, 25, '4');
    // One of each level character in row 8, two columns apart, with the picture it shows.
    for (size_t k = 0; k < std::size(Tiles); ++k)
        map.Set(2 + 2 * static_cast<int>(k), 8, Tiles[k].c);
    Fixture f(map);
    f.Play("type x\nframes 1\n");

    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (OnPlayAreaFrame(x, y) || OnMinimapFrame(x, y)) {
                ASSERT_EQ(PixelAt(x, y), 2) << x << "," << y;
            }
    EXPECT_EQ(PixelAt(0, 0), 3) << "the corner tile, inside the frame's corner";
    EXPECT_EQ(PixelAt(2, 2), 3);
    // The minimap: one pixel a cell, a black gap round it inside its frame.
    EXPECT_EQ(PixelAt(578, 438), Block);
    EXPECT_EQ(PixelAt(637, 438), ZombieCell);
    EXPECT_EQ(PixelAt(578, 477), Wall);
    EXPECT_EQ(PixelAt(637, 477), OpenLair);
    EXPECT_EQ(PixelAt(577 + 17, 437 + 1), Wall);
    EXPECT_EQ(PixelAt(577 + 30, 437 + 25), Exit);
    for (int y = 437; y <= 478; ++y) {
        EXPECT_EQ(PixelAt(577, y), 0);
        EXPECT_EQ(PixelAt(638, y), 0);
    }
    for (int x = 577; x <= 638; ++x) {
        EXPECT_EQ(PixelAt(x, 437), 0);
        EXPECT_EQ(PixelAt(x, 478), 0);
    }
    for (int i = 1; i <= 60; ++i)
        for (int j = 1; j <= 40; ++j) ASSERT_EQ(PixelAt(577 + i, 437 + j), Cell(i, j)) << i << j;
    // Each tile covers the even offsets of its cell and nothing else.
    for (size_t k = 0; k < std::size(Tiles); ++k) {
        int x0 = (2 + 2 * static_cast<int>(k) - 1) * 40, y0 = 7 * 40;
        int wrong = 0;
        for (int y = y0; y < y0 + 40; ++y)
            for (int x = x0; x < x0 + 40; ++x)
                wrong += PixelAt(x, y) != (TilePixel(x, y, x0, y0) ? Tiles[k].picture : 0);
        EXPECT_EQ(wrong, 0) << "level character " << Tiles[k].c;
    }
}

TEST(PlayScreen, AnEmptyLevelShowsFramesABlackMinimapAndOnlyThePlayer) {
    struct Case {
        const char* what;
        bool start;
        std::string steps;
        int dotX, dotY, dotColour;
    };
    const Case cases[] = {
        // Facing 0 before the first move: the player shows as facing down.
        {"a start at (5, 5), after a frame", true, "type x\nframes 1\n", 582, 442, 0},
        // No start: the player stands at (0, 0), off the page; its dot lands in the gap. The
        // skip word ends the frame before the dot goes black.
        {"no start, as the skip word ends a frame", false, "type jumpy\nframes 5\n", 577, 437, 15},
    };
    for (const Case& c : cases) {
        LevelMap map(false);
        if (c.start) map.Set(5, 5, '2');
        Fixture f(map);
        RunResult r = f.Play(c.steps);
        ASSERT_EQ(r.End, RunEnd::Tape) << c.what;
        int wrong = 0;
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x) {
                int p = PixelAt(x, y), want = 0;
                if (OnPlayAreaFrame(x, y) || OnMinimapFrame(x, y))
                    want = 2;
                else if (c.start && x >= 170 && x < 190 && y >= 170 && y < 190)
                    want = x >= 180 ? Sprite1Colour : 0;
                else if (x == c.dotX && y == c.dotY)
                    want = c.dotColour;
                else if (x < 100 && y >= 460)
                    continue; // the countdown's text
                if (p != want && ++wrong <= 5) ADD_FAILURE() << c.what << ": " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

TEST(PlayScreen, ThePlayersDotIsWhiteUntilTheMoveAndTheMinimapWaitsForARedraw) {
    // The player walks over a zombie cell at (4, 3), then onto (5, 3) and pushes the block at
    // (6, 3) to (7, 3), standing at (6, 3) after two frames.
    LevelMap map(false);
    map.Set(3, 3, '2').Set(4, 3, '6').Set(6, 3, '5');
    Fixture f(map);
    f.Play("type 66\nframes 2\n");
    ASSERT_EQ(Game.PageCol, 6);
    ASSERT_EQ(Cell(7, 3), Block);
    EXPECT_EQ(PixelAt(577 + 4, 440), 0) << "the dot went black on the zombie cell it left";
    EXPECT_EQ(PixelAt(577 + 6, 440), Block) << "the block's old place, the player's dot to come";
    EXPECT_EQ(PixelAt(577 + 7, 440), 0) << "the pushed block is not on the minimap yet";
    EXPECT_EQ(PixelAt(6 * 40, 2 * 40), 3) << "but it is on the page";
    // The skip word ends its frame after the dot is lit and before it goes black.
    f.Play("type 66jumpy\nframes 7\n");
    EXPECT_EQ(PixelAt(577 + 6, 440), 15);
    EXPECT_EQ(PixelAt(577 + 4, 440), 0);
}

TEST(PlayScreen, TheFirstPageShownIsTheOneHoldingTheStart) {
    struct Case {
        const char* what;
        int startCol, startRow, originCol, originRow;
        // The bytes right after the map in memory hold the level's name: a page that read past
        // column 60 would show these as walls.
        std::string name;
    };
    const Case cases[] = {
        {"(17, 11): the corner of the second page across and down", 17, 11, 16, 10, "Later"},
        {"(50, 5): the last page across, columns 61..64 outside", 50, 5, 48, 0,
         std::string(60, '\x01')},
    };
    for (const Case& c : cases) {
        LevelMap map;
        map.Set(c.startCol, c.startRow, '2').Set(c.startCol + 1, c.startRow, '1');
        map.Set(3, 2, '5').Set(33, 12, '6').Set(59, 9, '7');
        Fixture f(map, '0', c.name);
        f.Play("type jumpy\nframes 5\n");
        ASSERT_EQ(Game.PageOriginCol, c.originCol) << c.what;
        ASSERT_EQ(Game.PageOriginRow, c.originRow) << c.what;
        int pageCol = c.startCol - c.originCol, pageRow = c.startRow - c.originRow;
        EXPECT_EQ(Game.PageCol, pageCol) << c.what;
        EXPECT_EQ(Game.PageRow, pageRow) << c.what;
        EXPECT_EQ(PixelAt(577 + c.startCol, 437 + c.startRow), 15) << c.what;
        // The player faces down in the middle of its page cell.
        EXPECT_EQ(PixelAt((pageCol - 1) * 40 + 25, (pageRow - 1) * 40 + 15), Sprite1Colour)
            << c.what;
        for (int row = 1; row <= 10; ++row)
            for (int col = 1; col <= 16; ++col) {
                if (col == pageCol && row == pageRow) continue;
                int mapCol = c.originCol + col, mapRow = c.originRow + row;
                int want = InMap(mapCol, mapRow) ? PagePictureOf(Cell(mapCol, mapRow)) : 0;
                int x0 = (col - 1) * 40, y0 = (row - 1) * 40;
                EXPECT_EQ(PixelAt(x0, y0), want) << c.what << ": page cell " << col << "," << row;
                EXPECT_EQ(PixelAt(x0 + 38, y0 + 38), want)
                    << c.what << ": page cell " << col << "," << row;
            }
        // The wall right of the start is the next page cell's tile.
        EXPECT_EQ(PixelAt(pageCol * 40, (pageRow - 1) * 40), 1) << c.what;
    }
}

TEST(Cells, EachOperationDrawsOnlyItsPartOfPageCellSixteenTen) {
    // A short game leaves the screen open and the banks loaded; the operations are then called
    // on a screen of colour 7, with patterned pictures so a pixel tells where it came from.
    LevelMap map(false);
    map.Set(3, 3, '2');
    Fixture f(map);
    f.Play("type x\nframes 1\n");
    for (int i = 1; i <= 20; ++i)
        for (int j = 1; j <= 20; ++j) {
            Game.PictureBank[5].At(i, j) = static_cast<uint8_t>((3 * i + j) % 10);
            Game.ActorBank[1].At(i, j) = static_cast<uint8_t>((i + 7 * j) % 4);
            Game.ActorBank[2].At(i, j) = 0;
        }
    NotePicturesWritten();
    enum class Op { ErasePlayer, Paint, Player, Zombie, EraseZombie, ZombieBoth };
    // What page cell (16, 10) then shows; everything else keeps its colour 7.
    enum class Look { Unchanged, ClearedTile, SeeThroughSprite, SolidSprite };
    struct Case {
        const char* what;
        int originCol, originRow, col, row; // the player's or zombie's map cell; PaintCell's cell
        uint8_t code;                       // the zombie's map cell
        Op op;
        int number; // the picture or sprite
        Look look;
    };
    const Case cases[] = {
        {"the player's cell erased", 0, 0, 16, 10, Empty, Op::ErasePlayer, 5, Look::ClearedTile},
        {"a cell painted", 0, 0, 16, 10, Empty, Op::Paint, 5, Look::ClearedTile},
        {"a cell painted in page row 11", 0, 0, 16, 11, Empty, Op::Paint, 5, Look::Unchanged},
        {"a cell painted in page column 17", 0, 0, 17, 10, Empty, Op::Paint, 5, Look::Unchanged},
        {"the player", 0, 0, 16, 10, Empty, Op::Player, 1, Look::SeeThroughSprite},
        {"the player all black", 0, 0, 16, 10, Empty, Op::Player, 2, Look::Unchanged},
        {"a zombie", 16, 10, 32, 20, Empty, Op::Zombie, 1, Look::SolidSprite},
        {"a zombie all black", 16, 10, 32, 20, Empty, Op::Zombie, 2, Look::SolidSprite},
        {"a zombie's empty cell erased", 16, 10, 32, 20, Empty, Op::EraseZombie, 0,
         Look::ClearedTile},
        // The cell's code itself names the tile: a block's 5 gives the lair's picture.
        {"a zombie's block cell erased", 16, 10, 32, 20, Block, Op::EraseZombie, 5,
         Look::ClearedTile},
        {"a zombie right of the page", 16, 10, 33, 20, Empty, Op::ZombieBoth, 1, Look::Unchanged},
        {"a zombie below the page", 16, 10, 32, 21, Empty, Op::ZombieBoth, 1, Look::Unchanged},
        {"a zombie in the origin's column", 16, 10, 16, 20, Empty, Op::ZombieBoth, 1,
         Look::Unchanged},
        {"a zombie in the origin's row", 16, 10, 32, 10, Empty, Op::ZombieBoth, 1, Look::Unchanged},
    };
    const int x0 = 600, y0 = 360;
    for (const Case& c : cases) {
        ScreenSurface().Pixels.fill(7);
        // Only a painted cell relies on the fill being black; the erasers set it themselves.
        SetFill(SolidFill, c.op == Op::Paint ? 0 : 12);
        Game.PageOriginCol = static_cast<int16_t>(c.originCol);
        Game.PageOriginRow = static_cast<int16_t>(c.originRow);
        Game.PageCol = static_cast<int16_t>(c.col - c.originCol);
        Game.PageRow = static_cast<int16_t>(c.row - c.originRow);
        Game.VacatedPicture = static_cast<uint8_t>(c.number);
        Zombie(1).Col = static_cast<int8_t>(c.col);
        Zombie(1).Row = static_cast<int8_t>(c.row);
        Cell(c.col, c.row) = c.code;
        switch (c.op) {
        case Op::ErasePlayer:
            ErasePlayerCell();
            break;
        case Op::Paint:
            PaintCell(c.col, c.row, c.number);
            break;
        case Op::Player:
            DrawPlayer(c.number);
            break;
        case Op::Zombie:
            DrawZombie(1, c.number);
            break;
        case Op::EraseZombie:
            EraseZombieCell(1);
            break;
        case Op::ZombieBoth:
            DrawZombie(1, c.number);
            EraseZombieCell(1);
            break;
        }
        int wrong = 0;
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x) {
                int dx = x - x0, dy = y - y0, want = 7;
                bool inCell = dx >= 0 && dx < 40 && dy >= 0 && dy < 40;
                bool inBar = dx >= 2 && dx <= 37 && dy >= 2 && dy <= 37;
                bool inSprite = dx >= 10 && dx <= 29 && dy >= 10 && dy <= 29;
                int spritePixel = inSprite ? Game.ActorBank[c.number].At(dx - 9, dy - 9) : 0;
                if (c.look == Look::ClearedTile && inCell && TilePixel(x, y, x0, y0))
                    want = Game.PictureBank[c.number].At(dx / 2 + 1, dy / 2 + 1);
                else if (c.look == Look::ClearedTile && inBar)
                    want = 0;
                else if (c.look == Look::SolidSprite && inSprite)
                    want = spritePixel;
                else if (c.look == Look::SeeThroughSprite && spritePixel != 0)
                    want = spritePixel;
                if (PixelAt(x, y) != want && ++wrong <= 5)
                    ADD_FAILURE() << c.what << ": " << x << "," << y << " is " << PixelAt(x, y)
                                  << ", not " << want;
            }
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

// The display writes the pixels of tiles, sprites and the minimap itself, word by word where
// the picture lies wholly on the screen and through the clipping primitives where it does not:
// every pixel it changes lies in a box it marks as changed. The pictures light every pixel, so
// a box a column or a row short leaves a changed pixel out.
TEST(Cells, EveryPixelTheDisplayChangesLiesInAChangedBox) {
    LevelMap map;
    map.Set(3, 3, '2');
    for (int c = 2; c <= 8; ++c) map.Set(c, 6, "0134567"[c - 2]); // every kind on the minimap
    Fixture f(map);
    f.Play("type x\nframes 1\n");
    for (int i = 1; i <= 20; ++i)
        for (int j = 1; j <= 20; ++j) {
            for (int k = 1; k <= 6; ++k)
                Game.PictureBank[k].At(i, j) = static_cast<uint8_t>(1 + (i + j + k) % 9);
            for (int k = 1; k <= 12; ++k)
                Game.ActorBank[k].At(i, j) = static_cast<uint8_t>(1 + (i * j + k) % 9);
        }
    NotePicturesWritten();
    const struct {
        const char* what;
        std::function<void()> draw;
    } cases[] = {
        {"a tile", [] { DrawTile(40, 80, 3); }},
        {"a tile at the bottom right, clipped", [] { DrawTile(620, 460, 1); }},
        {"a tile past the top left, clipped", [] { DrawTile(-10, -3, 6); }},
        {"a cell painted", [] { PaintCell(16, 10, 2); }},
        {"the player", [] { DrawPlayer(4); }},
        {"the player and the dot", [] { ShowPlayer(); }},
        {"a zombie", [] { DrawZombie(1, 9); }},
        {"the play screen with the minimap", [] { DrawPlayScreen(); }},
    };
    Game.PageCol = 5;
    Game.PageRow = 7;
    Zombie(1).Col = 16;
    Zombie(1).Row = 10;
    Surface& s = ScreenSurface();
    constexpr uint8_t Unwritten = 0xEE; // no colour the display draws
    for (const auto& c : cases) {
        s.Pixels.fill(Unwritten);
        SurfaceTakeChanged(s);
        c.draw();
        ChangedBoxes boxes = SurfaceTakeChanged(s);
        int changed = 0, outside = 0;
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x) {
                if (SurfaceAt(s, x, y) == Unwritten) continue;
                ++changed;
                bool covered = false;
                for (const PixelBox& b : boxes) covered |= b.Contains({x, y, x + 1, y + 1});
                if (!covered && ++outside <= 3)
                    ADD_FAILURE() << c.what << ": " << x << "," << y << " outside every box";
            }
        EXPECT_GT(changed, 0) << c.what;
    }
}

TEST(Cells, TheCellThePlayerLeavesGetsTheTileTheActorFileNames) {
    // The player steps down onto the zombie cell at (16, 10) and back up. The cell it leaves is
    // cleared and gets the tile named by the actor file's last character, all over, even at
    // the offsets 0 and 38 that the bar leaves; tiles 7, 8 and 9 do not exist: black.
    LevelMap map(false);
    map.Set(16, 9, '2').Set(16, 10, '6');
    const int x0 = 600, y0 = 360;
    const struct {
        char last;
        int tile;
    } cases[] = {{'0', 0}, {'5', 5}, {'7', 0}, {'8', 0}, {'9', 0}};
    for (auto c : cases) {
        Fixture f(map, c.last);
        f.Play("type 28\nframes 2\n");
        ASSERT_EQ(Game.PageRow, 9);
        ASSERT_EQ(Game.VacatedPicture, c.last - '0');
        int wrong = 0;
        for (int y = y0; y <= 400; ++y)
            for (int x = x0; x <= 639; ++x) {
                bool frame = x == 639 || y == 400;
                int want = frame ? 2 : TilePixel(x, y, x0, y0) ? c.tile : 0;
                if (PixelAt(x, y) != want && ++wrong <= 5)
                    ADD_FAILURE() << "left behind with '" << c.last << "': " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0) << c.last;
    }
}

TEST(Cells, ThePlayerIsSeeThroughAndAZombieIsSolidOnlyOnThePage) {
    struct Case {
        const char* what;
        int col, row;
        bool drawn;
    };
    const Case cases[] = {
        {"a lair in the page", 8, 6, true},
        {"a lair in the page's last cell", 16, 10, true},
        {"a lair one row below the page", 8, 11, false},
    };
    for (const Case& c : cases) {
        // The lair is walled in, so its zombie stays there when it is let out.
        LevelMap map(false);
        map.Set(3, 3, '2').Set(4, 3, '6');
        for (int dc = -1; dc <= 1; ++dc)
            for (int dr = -1; dr <= 1; ++dr) map.Set(c.col + dc, c.row + dr, dc || dr ? '1' : '3');
        Fixture f(map);
        // A step onto the zombie cell, then the countdown cut short to let the zombie out.
        f.Play("type 6rush on\nframes 700\n");
        ASSERT_EQ(Game.ZombiesOut, 1) << c.what;
        ASSERT_EQ(Zombie(1).Col, c.col) << c.what;
        ASSERT_EQ(Zombie(1).Row, c.row) << c.what;
        ASSERT_EQ(Cell(c.col, c.row), OpenLair) << c.what;
        // The player faces right: its black half shows the zombie cell's tile.
        int wrong = 0;
        for (int y = 90; y < 110; ++y)
            for (int x = 130; x < 150; ++x) {
                int want = x >= 140 ? OtherSpriteColour : TilePixel(x, y, 120, 80) ? 4 : 0;
                if (PixelAt(x, y) != want && ++wrong <= 5)
                    ADD_FAILURE() << c.what << ": player " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0) << c.what;
        int zombiePixels = 0;
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x) zombiePixels += PixelAt(x, y) == Sprite7Colour;
        EXPECT_EQ(zombiePixels, c.drawn ? 200 : 0) << c.what;
        if (!c.drawn) continue;
        // The zombie's black half covers the open lair's tile.
        int x0 = (c.col - 1) * 40, y0 = (c.row - 1) * 40;
        for (int y = y0; y < y0 + 40; ++y)
            for (int x = x0; x < x0 + 40; ++x) {
                int want = 0;
                if (x == 639 || y == 400)
                    want = 2;
                else if (x >= x0 + 10 && x < x0 + 30 && y >= y0 + 10 && y < y0 + 30)
                    want = x >= x0 + 20 ? Sprite7Colour : 0;
                else if (TilePixel(x, y, x0, y0))
                    want = 6;
                if (PixelAt(x, y) != want && ++wrong <= 5)
                    ADD_FAILURE() << c.what << ": zombie " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0) << c.what;
    }
}
} // namespace
