// lairs-art: contact sheets of the picture files, level maps, and pictures imported from PNG.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <sys/resource.h>

#include "art/art.h"
#include "platform/screen/font_bitmap.h"
#include "platform/screen/surface.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

struct ArtRun {
    int Code;
    std::string Out, Err;
};

ArtRun Art(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int code = RunArt(args, out, err);
    return {code, out.str(), err.str()};
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// count pictures of 20 lines; pixel (i, j) of picture k is digit(k, i, j).
template <class Digit> std::vector<std::string> PictureLines(int count, Digit digit) {
    std::vector<std::string> lines;
    for (int k = 1; k <= count; ++k)
        for (int j = 1; j <= 20; ++j) {
            std::string line;
            for (int i = 1; i <= 20; ++i) line += static_cast<char>('0' + digit(k, i, j));
            lines.push_back(line);
        }
    return lines;
}

std::vector<std::string> Repeated(int n, const std::string& line) {
    return std::vector<std::string>(static_cast<size_t>(n), line);
}

int PatternDigit(int k, int i, int j) {
    return (i + 2 * j + k + 8) % 10; // 0 at picture 12's last pixel: no trail
}

// The colours that a rectangle of the image holds.
std::set<int> ColoursIn(const ArtImage& img, int x0, int y0, int w, int h) {
    std::set<int> colours;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) colours.insert(img.At(x, y));
    return colours;
}

std::set<int> CellColours(const ArtImage& img, int col, int row) {
    ArtPoint o = MapCellOrigin(col, row);
    return ColoursIn(img, o.X, o.Y, MapCellSize, MapCellSize);
}

// True when the text, drawn in the game's font at that scale in colour, stands somewhere
// inside the rectangle (the font's unlit pixels in any other colour).
bool ShowsText(const ArtImage& img, int x0, int y0, int w, int h, const std::string& text,
               int colour, int scale = 1) {
    int tw = static_cast<int>(text.size()) * 8 * scale, th = 7 * scale;
    for (int y = y0; y + th <= y0 + h; ++y)
        for (int x = x0; x + tw <= x0 + w; ++x) {
            bool all = true;
            for (size_t n = 0; n < text.size() && all; ++n)
                for (int r = 0; r < 7 && all; ++r)
                    for (int b = 0; b < 8 && all; ++b) {
                        bool lit =
                            BitmapGlyphRow(static_cast<unsigned char>(text[n]), r) & (0x80 >> b);
                        for (int s = 0; s < scale * scale && all; ++s) {
                            int px = x + (static_cast<int>(n) * 8 + b) * scale + s % scale;
                            int py = y + r * scale + s / scale;
                            all = (img.At(px, py) == colour) == lit;
                        }
                    }
            if (all) return true;
        }
    return false;
}

bool CellShowsText(const ArtImage& img, int col, int row, const std::string& text, int colour) {
    ArtPoint o = MapCellOrigin(col, row);
    return ShowsText(img, o.X, o.Y, MapCellSize, MapCellSize, text, colour);
}

// --- Contact sheets ---

TEST(ArtSheet, EveryPixelAtEightTimesInRowsWithTheBackdropBetween) {
    GameDir dir;
    dir.Write("art/sprites.txt", CrLf(PictureLines(12, PatternDigit)));
    std::string out = dir.Path() + "/art/sprites.png";
    ArtRun r = Art({"render", dir.Path() + "/art/sprites.txt", out});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Err, "");

    PictureFile file;
    std::string error;
    ASSERT_TRUE(ReadPictureFile(dir.Path() + "/art/sprites.txt", file, error)) << error;
    ASSERT_EQ(file.Count, 12) << "240 lines make an actor file";
    ArtImage sheet = RenderContactSheet(file);
    RgbImage png;
    ASSERT_TRUE(ReadPngRgb(out, png, error)) << error;
    ASSERT_EQ(png.Width, sheet.Width);
    ASSERT_EQ(png.Height, sheet.Height);

    // Rows of four, every picture inside the sheet and clear of its neighbours.
    const int side = 20 * SheetScale;
    EXPECT_EQ(SheetPictureOrigin(12, 5).X, SheetPictureOrigin(12, 1).X);
    EXPECT_GT(SheetPictureOrigin(12, 5).Y, SheetPictureOrigin(12, 1).Y + side);
    EXPECT_GT(SheetPictureOrigin(12, 2).X, SheetPictureOrigin(12, 1).X + side);
    EXPECT_EQ(SheetPictureOrigin(12, 4).Y, SheetPictureOrigin(12, 1).Y);
    ArtPoint last = SheetPictureOrigin(12, 12);
    EXPECT_GE(sheet.Width, last.X + side);
    EXPECT_GE(sheet.Height, last.Y + side + 8) << "room for the last row's text";

    for (int k = 1; k <= 12; ++k) {
        ArtPoint o = SheetPictureOrigin(12, k);
        ASSERT_GE(o.X, 4);
        ASSERT_GE(o.Y, 4);
        int wrong = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                int want = PatternDigit(k, x / SheetScale + 1, y / SheetScale + 1);
                wrong += sheet.At(o.X + x, o.Y + y) != want;
            }
        EXPECT_EQ(wrong, 0) << "picture " << k;
        // A black pixel shows as a black square: the pixels just outside are backdrop.
        EXPECT_EQ(sheet.At(o.X - 1, o.Y + 5), SheetBackdrop);
        EXPECT_EQ(sheet.At(o.X + side, o.Y + 5), SheetBackdrop);
        EXPECT_NE(ArtPalette[SheetBackdrop], ArtPalette[0]);
    }
    // The PNG holds the palette's colours: picture 3's pixel (4, 5).
    ArtPoint o3 = SheetPictureOrigin(12, 3);
    EXPECT_EQ(png.Pixels[static_cast<size_t>(o3.Y + 4 * 8 + 3) * png.Width + o3.X + 3 * 8 + 3],
              Palette[PatternDigit(3, 4, 5)]);
    EXPECT_EQ(png.Pixels[static_cast<size_t>(o3.Y - 1) * png.Width + o3.X + 40],
              ArtPalette[SheetBackdrop]);
}

// Title pictures and tiles as the game shows them: each pixel on every other pixel of every
// other row, black between, at half the scale; sprites, which the game draws 1:1, as they are.
TEST(ArtSheet, AsShownSpacesTheTilesAsTheGameDrawsThem) {
    GameDir dir;
    dir.Write("art/picture.txt", CrLf(PictureLines(6, PatternDigit)));
    PictureFile file;
    std::string error;
    ASSERT_TRUE(ReadPictureFile(dir.Path() + "/art/picture.txt", file, error)) << error;
    ArtImage solid = RenderContactSheet(file);
    ArtImage shown = RenderContactSheet(file, true);
    ASSERT_EQ(shown.Width, solid.Width);
    ASSERT_EQ(shown.Height, solid.Height);
    const int half = SheetScale / 2;
    for (int k = 1; k <= 6; ++k) {
        ArtPoint o = SheetPictureOrigin(6, k);
        int wrong = 0;
        for (int y = 0; y < 20 * SheetScale; ++y)
            for (int x = 0; x < 20 * SheetScale; ++x) {
                int gx = x / half, gy = y / half; // the game's pixel in the 40 x 40 cell
                int want = gx % 2 || gy % 2 ? 0 : PatternDigit(k, gx / 2 + 1, gy / 2 + 1);
                wrong += shown.At(o.X + x, o.Y + y) != want;
            }
        EXPECT_EQ(wrong, 0) << "tile " << k;
    }
    ArtRun r = Art(
        {"render", "--as-shown", dir.Path() + "/art/picture.txt", dir.Path() + "/art/tiles.png"});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_NE(r.Out.find("6 map tiles as the game shows them, at 4x"), std::string::npos) << r.Out;

    dir.Write("art/actor.txt", CrLf(PictureLines(12, PatternDigit)));
    ASSERT_TRUE(ReadPictureFile(dir.Path() + "/art/actor.txt", file, error)) << error;
    EXPECT_EQ(RenderContactSheet(file, true).Pixels, RenderContactSheet(file).Pixels);
}

TEST(ArtSheet, EachPictureNumberedAboveItInTheGamesFont) {
    PictureFile file;
    file.Name = "actor.txt";
    file.Count = 12;
    file.Pictures.assign(12, DigitPicture{});
    ArtImage sheet = RenderContactSheet(file);
    for (int k = 1; k <= 12; ++k) {
        ArtPoint o = SheetPictureOrigin(12, k);
        // Between the picture and the row above, twice the font's size.
        EXPECT_TRUE(ShowsText(sheet, o.X - 8, o.Y - 30, 20 * SheetScale, 30, std::to_string(k),
                              LabelText, 2))
            << "picture " << k;
        EXPECT_FALSE(ShowsText(sheet, o.X - 8, o.Y - 30, 20 * SheetScale, 30, std::to_string(k + 1),
                               LabelText, 2))
            << "picture " << k;
    }
}

TEST(ArtSheet, CountFromTheNameOrTheNumberOfLinesAndRefusedOtherwise) {
    struct Case {
        const char* name;
        std::string bytes;
        int count; // 0: refused
        const char* message;
    };
    std::string lfOnly;
    for (const std::string& line : Repeated(240, std::string(20, '1'))) lfOnly += line + "\n";
    const Case cases[] = {
        {"OUT_TEXT.txt", CrLf(Repeated(100, "1")), 5, ""},
        {"picture.txt", CrLf(Repeated(120, "1")), 6, ""},
        {"actor.txt", CrLf(Repeated(240, "0")), 12, ""},
        {"title.txt", CrLf(Repeated(100, "1")), 5, ""},
        {"tiles.txt", CrLf(Repeated(120, "1")), 6, ""},
        {"sprites.txt", CrLf(Repeated(240, "0")), 12, ""},
        {"sprites.txt", CrLf(Repeated(239, "0")), 0, "239 lines"},
        {"sprites.txt", CrLf(Repeated(241, "0")), 0, "241 lines"},
        {"sprites.txt", "", 0, "0 lines"},
        {"sprites.txt", lfOnly, 0, "LF alone"},
        // The name wins over the lines; the missing rows repeat the last one.
        {"picture.txt", CrLf(Repeated(100, "1")), 6, ""},
    };
    GameDir dir;
    for (const Case& c : cases) {
        dir.Write(std::string("art/") + c.name, c.bytes);
        std::string png = dir.Path() + "/art/sheet.png";
        fs::remove(png);
        ArtRun r = Art({"render", dir.Path() + "/art/" + c.name, png});
        if (c.count == 0) {
            EXPECT_EQ(r.Code, 1) << c.name << " " << c.message;
            EXPECT_NE(r.Err.find(c.message), std::string::npos) << r.Err;
            EXPECT_FALSE(fs::exists(png));
            continue;
        }
        EXPECT_EQ(r.Code, 0) << c.name << r.Err;
        PictureFile file;
        std::string error;
        ASSERT_TRUE(ReadPictureFile(dir.Path() + "/art/" + c.name, file, error)) << error;
        EXPECT_EQ(file.Count, c.count) << c.name;
        EXPECT_EQ(file.Pictures.size(), static_cast<size_t>(c.count));
    }
    ArtRun missing = Art({"render", dir.Path() + "/art/none.txt", dir.Path() + "/x.png"});
    EXPECT_EQ(missing.Code, 1);
    EXPECT_NE(missing.Err.find("none.txt"), std::string::npos);
    EXPECT_EQ(Art({"render", dir.Path() + "/art", dir.Path() + "/x.png"}).Code, 1);
}

TEST(ArtSheet, ReadAsTheGameReadsWithTheLineBufferOfTheFilesBefore) {
    GameDir dir;
    // The title file leaves "1"s, the tile file "2"s, in positions 1..20 of the line buffer.
    dir.Write("Chars/OUT_TEXT.txt", CrLf(Repeated(100, std::string(20, '1'))));
    std::vector<std::string> tiles = Repeated(120, std::string(20, '2'));
    tiles[0] = "333";                  // columns 4..20 from the title file's last line
    tiles[1] = "4 a\n";                // a blank, a letter and a lone LF give colour 0
    tiles[2] = "";                     // an empty line repeats the row before
    tiles[3] = std::string(80, '5');   // long: the rest of the line is skipped
    tiles[119] = std::string(19, '2'); // ends on a short line: column 20 from the line before
    dir.Write("Chars/picture.txt", CrLf(tiles));
    std::vector<std::string> sprites = Repeated(240, std::string(20, '0'));
    sprites[0] = "7";
    dir.Write("Chars/actor.txt",
              CrLf(std::vector<std::string>(sprites.begin(), sprites.end() - 30)));

    PictureFile pic;
    std::string error;
    ASSERT_TRUE(ReadPictureFile(dir.Path() + "/Chars/picture.txt", pic, error)) << error;
    auto row = [](const DigitPicture& p, int j) {
        std::string s;
        for (int i = 1; i <= 20; ++i) s += static_cast<char>('0' + p.At(i, j));
        return s;
    };
    EXPECT_EQ(row(pic.Pictures[0], 1), "333" + std::string(17, '1'));
    EXPECT_EQ(row(pic.Pictures[0], 2), "4000" + std::string(16, '1'));
    EXPECT_EQ(row(pic.Pictures[0], 3), row(pic.Pictures[0], 2));
    EXPECT_EQ(row(pic.Pictures[0], 4), std::string(20, '5'));
    EXPECT_EQ(row(pic.Pictures[0], 5), std::string(20, '2'));
    EXPECT_EQ(row(pic.Pictures[5], 20), std::string(20, '2'));

    // The sprite file follows the tile file; it has only 210 lines.
    PictureFile actor;
    ASSERT_TRUE(ReadPictureFile(dir.Path() + "/Chars/actor.txt", actor, error)) << error;
    EXPECT_EQ(row(actor.Pictures[0], 1), "7" + std::string(19, '2'));
    EXPECT_EQ(row(actor.Pictures[11], 20), std::string(20, '0'));
    bool toldEnd = false;
    for (const std::string& w : actor.Warnings)
        toldEnd = toldEnd || w.find("ends after line 210") != std::string::npos;
    EXPECT_TRUE(toldEnd);

    // Alone in a folder a file starts from an empty buffer: missing columns are colour 0.
    dir.Write("solo/actor.txt", CrLf(sprites));
    PictureFile solo;
    ASSERT_TRUE(ReadPictureFile(dir.Path() + "/solo/actor.txt", solo, error)) << error;
    EXPECT_EQ(row(solo.Pictures[0], 1), "7" + std::string(19, '0'));
}

TEST(ArtSheet, WarnsWhenTheSpritesLastPixelLeavesATrail) {
    struct Case {
        char last;
        const char* says; // empty: no warning
    };
    const Case cases[] = {
        {'0', ""}, {'5', "tile 5 (lair)"}, {'1', "tile 1 (wall)"}, {'9', "tile 9"}, {' ', "tile 0"},
    };
    GameDir dir;
    for (const Case& c : cases) {
        std::vector<std::string> lines = Repeated(240, std::string(20, '0'));
        lines[239][19] = c.last;
        dir.Write("art/actor.txt", CrLf(lines));
        ArtRun r = Art({"render", dir.Path() + "/art/actor.txt", dir.Path() + "/art/a.png"});
        EXPECT_EQ(r.Code, 0);
        bool warned = r.Err.find("last pixel") != std::string::npos;
        EXPECT_EQ(warned, c.says[0] != 0) << "last pixel '" << c.last << "': " << r.Err;
        if (c.says[0]) {
            EXPECT_NE(r.Err.find(c.says), std::string::npos) << r.Err;
        }
    }
    // A tile file's last pixel means nothing of the kind.
    std::vector<std::string> tiles = Repeated(120, std::string(20, '5'));
    dir.Write("art/picture.txt", CrLf(tiles));
    ArtRun r = Art({"render", dir.Path() + "/art/picture.txt", dir.Path() + "/art/p.png"});
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Err.find("last pixel"), std::string::npos);
}

// --- Level maps ---

// Tile t all of colour t, so a cell's colours tell its tile.
std::string FlatTiles() {
    return CrLf(PictureLines(6, [](int k, int, int) { return k; }));
}

class ArtMap : public ::testing::Test {
  protected:
    GameDir dir;
    std::string levels() const { return dir.Path() + "/Chars/levels.txt"; }

    void SetUp() override {
        dir.Remove("Chars/OUT_TEXT.txt");
        dir.Write("Chars/picture.txt", FlatTiles());
        // The sprite file leaves "6"s in positions 1..20 of the line buffer.
        dir.Write("Chars/actor.txt", CrLf(Repeated(240, std::string(20, '6'))));
    }

    ArtImage Render(int n, LevelBlock& level) const {
        std::string error;
        EXPECT_TRUE(ReadLevelBlock(levels(), n, level, error)) << error;
        DigitPicture tiles[7] = {};
        for (int t = 1; t <= 6; ++t)
            for (int j = 1; j <= 20; ++j)
                for (int i = 1; i <= 20; ++i) tiles[t].At(i, j) = static_cast<uint8_t>(t);
        return RenderLevelMap(level, tiles);
    }
};

TEST_F(ArtMap, TilesStartLairsInReadingOrderAndPageBorders) {
    LevelMap m;
    m.Set(3, 4, '2').Set(5, 2, '3').Set(3, 7, '3').Set(40, 30, '3');
    m.Set(16, 8, '4').Set(6, 3, '5').Set(7, 3, '6').Set(8, 3, '7');
    dir.Write("Chars/levels.txt", LevelFile({m.Block("First"), LevelMap().Block("Second")}));
    std::string png = dir.Path() + "/map.png";
    ArtRun r = Art({"map", levels(), "1", png});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_TRUE(fs::exists(png));

    LevelBlock level;
    ArtImage img = Render(1, level);
    EXPECT_EQ(level.Name, "First");
    EXPECT_EQ(level.LevelCount, 2);
    // The tiles the game draws for each character (the picture bank's numbering).
    struct Tile {
        int col, row, colour;
    };
    for (Tile t : {Tile{1, 1, 1}, Tile{60, 40, 1}, Tile{16, 8, 2}, Tile{6, 3, 3}, Tile{7, 3, 4},
                   Tile{8, 3, 6}, Tile{10, 10, 0}}) {
        std::set<int> cs = CellColours(img, t.col, t.row);
        cs.erase(EmptyDot);
        EXPECT_EQ(cs, std::set<int>{t.colour}) << "cell " << t.col << "," << t.row;
    }
    // The start: a white outline and an S; the game empties its cell.
    ArtPoint s = MapCellOrigin(3, 4);
    EXPECT_EQ(img.At(s.X, s.Y), StartMark);
    EXPECT_EQ(img.At(s.X + 19, s.Y + 19), StartMark);
    EXPECT_TRUE(CellShowsText(img, 3, 4, "S", StartMark));
    // Lairs: the lair tile, a yellow outline and the zombie's number in reading order.
    struct Lair {
        int col, row;
        const char* number;
    };
    for (Lair l : {Lair{5, 2, "1"}, Lair{3, 7, "2"}, Lair{40, 30, "3"}}) {
        ArtPoint o = MapCellOrigin(l.col, l.row);
        EXPECT_EQ(img.At(o.X, o.Y), LairMark);
        EXPECT_TRUE(CellColours(img, l.col, l.row).count(5)) << "the lair tile shows";
        EXPECT_TRUE(CellShowsText(img, l.col, l.row, l.number, LairMark))
            << "lair at " << l.col << "," << l.row << " is number " << l.number;
    }
    // A gap in the border colour between pages, and none inside a page.
    for (int c = 2; c <= 60; ++c) {
        int gap = MapCellOrigin(c, 1).X - MapCellOrigin(c - 1, 1).X - MapCellSize;
        EXPECT_EQ(gap > 0, (c - 1) % 16 == 0) << "before column " << c;
        if (gap > 0) {
            EXPECT_EQ(img.At(MapCellOrigin(c, 1).X - 1, MapCellOrigin(c, 25).Y + 3), PageBorder);
        }
    }
    for (int row = 2; row <= 40; ++row) {
        int gap = MapCellOrigin(1, row).Y - MapCellOrigin(1, row - 1).Y - MapCellSize;
        EXPECT_EQ(gap > 0, (row - 1) % 10 == 0) << "before row " << row;
        if (gap > 0) {
            EXPECT_EQ(img.At(MapCellOrigin(30, row).X + 3, MapCellOrigin(1, row).Y - 1),
                      PageBorder);
        }
    }
    // Nothing of this level is hatched.
    EXPECT_FALSE(ColoursIn(img, 0, 0, img.Width, MapCellOrigin(1, 40).Y + 20).count(HatchLine));
    EXPECT_EQ(r.Err, "") << "a well-formed level draws without a word";
}

TEST_F(ArtMap, CellsTheBlockDoesNotSetAreHatchedButRepeatedCharactersSetCells) {
    std::vector<std::string> first = LevelMap().Block("Odd");
    first[1] = "";                         // row 1: the buffer still holds the sprites' "6"s
    first[5] = "2" + std::string(59, '5'); // row 5: a start and blocks
    first[6] = "1111";                     // row 6: columns 5..60 repeat row 5's blocks
    first[7] = "";                         // row 7: all of row 6 again
    first[9] = "1" + std::string(8, '0') + "8 x" + std::string(47, '0') + "1";
    first[12] = "End."; // as a row line: four characters of no cell
    std::vector<std::string> second = LevelMap().Set(3, 3, '2').Block("Next");
    second[1] = "33"; // columns 3..60 from the first level's last row, all walls
    dir.Write("Chars/levels.txt", LevelFile({first, second}));

    LevelBlock level;
    ArtImage img = Render(1, level);
    struct Case {
        int col, row;
        bool hatched;
        int colour; // when not hatched
    };
    const Case cases[] = {
        {1, 1, false, 4},  {20, 1, false, 4},  {21, 1, true, 0},  {60, 1, true, 0},
        {2, 5, false, 3},  {4, 6, false, 1},   {5, 6, false, 3},  {60, 6, false, 3},
        {4, 7, false, 1},  {30, 7, false, 3},  {9, 9, false, 0},  {10, 9, true, 0},
        {11, 9, true, 0},  {12, 9, true, 0},   {13, 9, false, 0}, {60, 9, false, 1},
        {1, 12, true, 0},  {4, 12, true, 0},   {5, 12, false, 0}, {60, 12, false, 1},
        {1, 11, false, 1}, {30, 40, false, 1},
    };
    for (const Case& c : cases) {
        std::set<int> cs = CellColours(img, c.col, c.row);
        cs.erase(EmptyDot);
        if (c.hatched) {
            EXPECT_EQ(cs, (std::set<int>{HatchLine, HatchGround})) << c.col << "," << c.row;
        } else {
            EXPECT_EQ(cs, std::set<int>{c.colour}) << c.col << "," << c.row;
        }
    }
    EXPECT_EQ(img.At(MapCellOrigin(1, 5).X, MapCellOrigin(1, 5).Y), StartMark);
    bool toldKept = false;
    for (const std::string& w : level.Warnings) toldKept |= w.find("47 cells") == 0;
    EXPECT_TRUE(toldKept) << "40 in row 1, 3 in row 9, 4 in row 12";

    LevelBlock next;
    ArtImage img2 = Render(2, next);
    EXPECT_EQ(next.Name, "Next");
    EXPECT_TRUE(CellColours(img2, 2, 1).count(5));
    EXPECT_TRUE(CellShowsText(img2, 2, 1, "2", LairMark));
    for (int c = 3; c <= 60; ++c) EXPECT_EQ(CellColours(img2, c, 1), std::set<int>{1}) << c;
}

TEST_F(ArtMap, LevelNumbersBeyondTheFileAndMissingTilesAreRefused) {
    LevelMap m;
    m.Set(2, 2, '2');
    dir.Write("Chars/levels.txt", LevelFile({m.Block("One"), m.Block("Two")}));
    std::string png = dir.Path() + "/map.png";
    struct Case {
        std::string n;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"2", 0, ""},
        {"3", 1, "2 levels"},
        {"0", 2, "usage"},
        {"x", 2, "usage"},
        {"-1", 2, "usage"},
        {"99999", 1, "no level 99999"},
        // Too large for any file: said so, not called less than 1.
        {"1234567890", 2, "from 1 to 1000000, not \"1234567890\""},
    };
    for (const Case& c : cases) {
        fs::remove(png);
        ArtRun r = Art({"map", levels(), c.n, png});
        EXPECT_EQ(r.Code, c.code) << "level " << c.n << ": " << r.Err;
        EXPECT_NE(r.Err.find(c.says), std::string::npos) << r.Err;
        EXPECT_EQ(fs::exists(png), c.code == 0);
    }
    // A file without "End." ends where it runs out, as the game's does.
    std::string noEnd = CrLf(m.Block("One"));
    dir.Write("Chars/levels.txt", noEnd);
    EXPECT_EQ(Art({"map", levels(), "1", png}).Code, 0);
    EXPECT_EQ(Art({"map", levels(), "2", png}).Err.find("1 level;") != std::string::npos, true);
    // "End." first, an empty file, byte 26 first: no level at all.
    for (const std::string& none :
         {LevelFile({}), std::string(), "\x1A" + LevelFile({m.Block("One")})}) {
        dir.Write("Chars/levels.txt", none);
        ArtRun r = Art({"map", levels(), "1", png});
        EXPECT_EQ(r.Code, 1);
        EXPECT_NE(r.Err.find("holds no level"), std::string::npos) << r.Err;
    }
    // The tiles come from the picture file beside the level file.
    dir.Write("Chars/levels.txt", LevelFile({m.Block("One")}));
    dir.Remove("Chars/picture.txt");
    fs::remove(png);
    ArtRun r = Art({"map", levels(), "1", png});
    EXPECT_EQ(r.Code, 1);
    EXPECT_NE(r.Err.find("picture.txt beside the level file (name one with --pictures FILE)"),
              std::string::npos)
        << r.Err;
    EXPECT_FALSE(fs::exists(png));
    EXPECT_EQ(Art({"map", dir.Path() + "/none.txt", "1", png}).Code, 1);
    // or from the picture file named.
    dir.Write("art/tiles.txt", FlatTiles());
    r = Art({"map", "--pictures", dir.Path() + "/art/tiles.txt", levels(), "1", png});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_TRUE(fs::exists(png));
    r = Art({"map", levels(), "1", png, "--pictures", dir.Path() + "/art/none.txt"});
    EXPECT_EQ(r.Code, 1);
    EXPECT_NE(r.Err.find("cannot read the tiles from " + dir.Path() + "/art/none.txt"),
              std::string::npos)
        << r.Err;
}

// The map's warnings write positions as lairs-check does, and say which rows.
TEST_F(ArtMap, WarningsNameRowsAndColumns) {
    LevelMap m;
    m.Set(4, 3, '2').Set(9, 8, '2');
    std::vector<std::string> block = m.Block("One");
    block[3].resize(50);
    dir.Write("Chars/levels.txt", LevelFile({block}));
    LevelBlock level;
    Render(1, level);
    std::string all;
    for (const std::string& w : level.Warnings) all += w + "\n";
    EXPECT_NE(all.find("2 starts ('2'): row 3, column 4; row 8, column 9; the last one counts"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("row 3 is shorter than 60 characters: the missing columns repeat"),
              std::string::npos)
        << all;
    block[3] = block[3].substr(0, 40);
    block[7].resize(30);
    dir.Write("Chars/levels.txt", LevelFile({block}));
    Render(1, level);
    all.clear();
    for (const std::string& w : level.Warnings) all += w + "\n";
    EXPECT_NE(all.find("rows 3 and 7 are shorter than 60 characters"), std::string::npos) << all;
}

// --- Import ---

// A palette PNG of the given colours; pixel (x, y) takes colour index(x, y).
template <class Index>
void WritePng(const std::string& path, int w, int h, const std::vector<uint32_t>& colours,
              Index index) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(static_cast<uint8_t>(index(x, y)));
    ASSERT_TRUE(WritePalettePng(path, pixels.data(), w, h, colours.data(),
                                static_cast<int>(colours.size())));
}

TEST(ArtImport, TwoPicturesRoundTripToDigitsWithCrLf) {
    GameDir dir;
    // The ten game colours, then near ones: 64 away from black is still black.
    std::vector<uint32_t> colours(Palette.begin(), Palette.begin() + 10);
    colours.push_back(0x0A0AB4); // 10: near blue (1)
    colours.push_back(0x000040); // 11: exactly 64 from black (0)
    colours.push_back(0x5F5A50); // 12: near dark grey (8)
    auto digit = [](int x, int y) { return (x % 20 + 3 * y + x / 20) % 10; };
    auto index = [&](int x, int y) {
        if (x == 5 && y == 0) return 10;
        if (x == 25 && y == 19) return 11;
        if (x == 39 && y == 7) return 12;
        return digit(x, y);
    };
    std::string png = dir.Path() + "/in.png", txt = dir.Path() + "/out.txt";
    WritePng(png, 40, 20, colours, index);
    ArtRun r = Art({"import", png, txt});
    ASSERT_EQ(r.Code, 0) << r.Err;

    std::vector<std::string> want =
        PictureLines(2, [&](int k, int i, int j) { return digit((k - 1) * 20 + i - 1, j - 1); });
    want[0][5] = '1';
    want[20 + 19][5] = '0';
    want[20 + 7][19] = '8';
    EXPECT_EQ(ReadBytes(txt), CrLf(want));
}

TEST(ArtImport, WrongSizesAndFarColoursAreRefusedWithoutAFile) {
    GameDir dir;
    std::vector<uint32_t> colours(Palette.begin(), Palette.end());
    colours.push_back(0x000041); // 16: 65 from black
    struct Case {
        const char* what;
        int w, h;
        int badX, badY, badColour; // -1: none
        const char* says;
    };
    const Case cases[] = {
        {"too tall", 40, 21, -1, -1, 0, "40 x 21"},
        {"too short", 20, 19, -1, -1, 0, "20 x 19"},
        {"not whole pictures", 30, 20, -1, -1, 0, "30 x 20"},
        {"a column of pictures", 20, 40, -1, -1, 0, "20 x 40"},
        {"narrower than a picture", 10, 20, -1, -1, 0, "10 x 20"},
        {"yellow is no colour of a picture", 40, 20, 26, 2, 14, "picture 2, row 3, column 7"},
        {"white", 60, 20, 0, 0, 15, "picture 1, row 1, column 1"},
        {"65 from black", 60, 20, 59, 19, 16, "picture 3, row 20, column 20"},
    };
    for (const Case& c : cases) {
        std::string png = dir.Path() + "/in.png", txt = dir.Path() + "/out.txt";
        WritePng(png, c.w, c.h, colours, [&](int x, int y) {
            return x == c.badX && y == c.badY ? c.badColour : (x + y) % 10;
        });
        ArtRun r = Art({"import", png, txt});
        EXPECT_EQ(r.Code, 1) << c.what;
        EXPECT_NE(r.Err.find(c.says), std::string::npos) << c.what << ": " << r.Err;
        EXPECT_FALSE(fs::exists(txt)) << c.what;
    }
    // An existing picture file is kept unless --replace is given.
    std::string png = dir.Path() + "/in.png", txt = dir.Path() + "/picture.txt";
    WritePng(png, 20, 20, colours, [](int x, int y) { return (x + y) % 10; });
    dir.Write("picture.txt", "the author's own\r\n");
    ArtRun kept = Art({"import", png, txt});
    EXPECT_EQ(kept.Code, 1);
    EXPECT_NE(kept.Err.find(txt + " exists and is kept; give --replace to write over it"),
              std::string::npos)
        << kept.Err;
    EXPECT_EQ(ReadBytes(txt), "the author's own\r\n");
    ArtRun replaced = Art({"import", "--replace", png, txt});
    EXPECT_EQ(replaced.Code, 0) << replaced.Err;
    EXPECT_NE(replaced.Out.find("in place of the file that was there"), std::string::npos);
    EXPECT_EQ(ReadBytes(txt).size(), 20u * 22u);

    dir.Write("notpng.png", "not a picture");
    EXPECT_EQ(Art({"import", dir.Path() + "/notpng.png", dir.Path() + "/o.txt"}).Code, 1);
    EXPECT_EQ(Art({"import", dir.Path() + "/none.png", dir.Path() + "/o.txt"}).Code, 1);
    EXPECT_FALSE(fs::exists(dir.Path() + "/o.txt"));
}

TEST(ArtImport, APngIsSizedFromItsHeaderBeforeAnythingIsAllocatedAndMayStopEarly) {
    // Reproducers kept with the fuzz corpus: 69 bytes claiming 1000000 x 1000000 pixels and
    // 1000000 x 1000, and a 20 x 20 picture whose image data stops early (which leaked once).
    std::string corpus = SourceDir() + "/fuzz/corpus/art/";
    GameDir dir;
    dir.MakeFifo("fifo.png");
    struct Case {
        std::string png;
        const char* says;
    } const cases[] = {
        {corpus + "repro-huge", "the image is 1000000 x 1000000; it must be a row of 20 x 20"},
        {corpus + "repro-wide", "the image is 1000000 x 1000; it must be"},
        {corpus + "repro-short-data", "is not a readable PNG"},
        {dir.Path() + "/fifo.png", "is not a regular file"},
    };
    for (const Case& c : cases) {
        ArtRun r = Art({"import", c.png, dir.Path() + "/o.txt"});
        EXPECT_EQ(r.Code, 1) << c.png;
        EXPECT_NE(r.Err.find(c.says), std::string::npos) << r.Err;
        EXPECT_FALSE(fs::exists(dir.Path() + "/o.txt"));
    }
}

// The most memory the process has held so far, in megabytes.
long PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

TEST(ArtImport, ChunksOfTextAreSkippedWhateverLengthTheyClaim) {
    // A fuzzer's finding of 87 bytes: a zTXt chunk that claims 1,946,157,056 bytes was
    // allocated as claimed; so were tEXt, iTXt and sPLT chunks. And a whole picture with text
    // around its image data (one chunk inflating to 4 MB): the text is skipped, the picture
    // read.
    std::string corpus = SourceDir() + "/fuzz/corpus/art/";
    GameDir dir;
    for (const char* kind : {"ztxt", "text", "itxt", "splt"}) {
        long before = PeakMegabytes();
        ArtRun r =
            Art({"import", corpus + "repro-" + kind + "-claims-gigabytes", dir.Path() + "/o.txt"});
        EXPECT_EQ(r.Code, 1) << kind;
        EXPECT_NE(r.Err.find("is not a readable PNG"), std::string::npos) << r.Err;
        EXPECT_EQ(r.Err.find("libpng"), std::string::npos) << "libpng's own words: " << r.Err;
        EXPECT_LT(PeakMegabytes(), before + 100) << kind << ": megabytes at the peak";
    }

    ArtRun text = Art({"import", corpus + "text-chunks", dir.Path() + "/o.txt"});
    ASSERT_EQ(text.Code, 0) << text.Err;
    EXPECT_EQ(text.Err, "");
    EXPECT_EQ(ReadBytes(dir.Path() + "/o.txt"),
              CrLf(PictureLines(1, [](int, int i, int j) { return (i + j - 2) % 3; })));
}

// --- The command line ---

TEST(ArtCommandLine, BadArgumentsGiveTheUsageAndExitTwo) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"render"},
        {"render", "a.txt"},
        {"render", "a.txt", "b.png", "c"},
        {"map", "levels.txt", "b.png"},
        {"import", "a.png"},
        {"draw", "a.txt", "b.png"},
    };
    for (const auto& args : bad) {
        ArtRun r = Art(args);
        EXPECT_EQ(r.Code, 2) << args.size();
        EXPECT_NE(r.Err.find("usage: lairs-art render"), std::string::npos);
        EXPECT_EQ(r.Out, "");
    }
    // What was wrong comes first.
    const std::pair<std::vector<std::string>, const char*> said[] = {
        {{"render", "--bogus", "a.txt", "b.png"}, "lairs-art: unknown option --bogus for render\n"},
        {{"import", "--as-shown", "a.png", "b.txt"},
         "lairs-art: unknown option --as-shown for import\n"},
        {{"draw", "a.txt", "b.png"}, "lairs-art: unknown command draw\n"},
        {{"map", "levels.txt", "b.png"}, "lairs-art: map takes LEVELS.txt, N and OUT.png\n"},
        {{"map", "levels.txt", "1", "b.png", "--pictures"}, "lairs-art: --pictures needs a file\n"},
    };
    for (const auto& [args, text] : said) {
        ArtRun r = Art(args);
        EXPECT_EQ(r.Code, 2) << text;
        EXPECT_EQ(r.Err.rfind(text, 0), 0u) << r.Err;
    }
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"map", "--help"}}) {
        ArtRun help = Art(args);
        EXPECT_EQ(help.Code, 0);
        EXPECT_EQ(help.Err, "");
        EXPECT_NE(help.Out.find("lairs-art map [--pictures PICTURES.txt] LEVELS.txt N OUT.png"),
                  std::string::npos);
    }
}

// Every file below the folder, by its path, with its bytes.
std::map<std::string, std::string> FilesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && !entry.is_symlink())
            files[entry.path().string()] = ReadBytes(entry.path().string());
    return files;
}

// An output named as a file the command reads, in any spelling, through a link or as a hard
// link of it, is refused before anything is read or written.
TEST(ArtCommandLine, NoCommandWritesOverAFileItReads) {
    GameDir dir;
    const std::string d = dir.Path(), chars = d + "/Chars/";
    fs::create_directory(d + "/sub");
    fs::copy_file(chars + "picture.txt", d + "/tiles.txt");
    fs::create_symlink(chars + "picture.txt", d + "/link.txt");
    fs::create_hard_link(chars + "picture.txt", d + "/hard.txt");
    fs::create_hard_link(chars + "levels.txt", d + "/levels-hard.txt");
    fs::create_directory_symlink("Chars", d + "/c");
    WritePng(d + "/sheet.png", 20, 20, std::vector<uint32_t>(Palette.begin(), Palette.begin() + 10),
             [](int x, int y) { return (x + y) % 10; });
    const std::string pic = chars + "picture.txt", lv = chars + "levels.txt";
    struct Case {
        std::vector<std::string> args;
        std::string input; // as the message names it
    } const cases[] = {
        {{"render", pic, pic}, pic},
        {{"render", pic, chars + "./picture.txt"}, pic},
        {{"render", pic, d + "/Chars//picture.txt"}, pic},
        {{"render", pic, d + "/sub/../Chars/picture.txt"}, pic},
        {{"render", "--as-shown", pic, d + "/link.txt"}, pic},
        {{"render", pic, d + "/hard.txt"}, pic},
        {{"render", d + "/hard.txt", pic}, d + "/hard.txt"},
        {{"render", pic, d + "/c/picture.txt"}, pic},
        // The picture files the game reads before it leave the line buffer it is read with.
        {{"render", chars + "actor.txt", chars + "OUT_TEXT.txt"}, chars + "OUT_TEXT.txt"},
        {{"map", lv, "1", lv}, lv},
        {{"map", lv, "1", d + "/levels-hard.txt"}, lv},
        {{"map", lv, "1", d + "/c/picture.txt"}, pic},
        {{"map", lv, "1", chars + "actor.txt"}, chars + "actor.txt"},
        {{"map", "--pictures", d + "/tiles.txt", lv, "1", d + "/./tiles.txt"}, d + "/tiles.txt"},
        {{"import", "--replace", d + "/sheet.png", d + "/sub/../sheet.png"}, d + "/sheet.png"},
    };
    const auto before = FilesBelow(d);
    for (const Case& c : cases) {
        ArtRun r = Art(c.args);
        const std::string& out = c.args.back();
        EXPECT_EQ(r.Code, 2) << out << ": " << r.Err;
        EXPECT_EQ(r.Err, "lairs-art: cannot write " + out + ": it is " + c.input +
                             ", which this command reads; nothing was written\n");
        EXPECT_EQ(r.Out, "");
        EXPECT_TRUE(FilesBelow(d) == before) << out << ": a file was written";
    }
    // Another file is written as ever.
    EXPECT_EQ(Art({"map", "--pictures", d + "/tiles.txt", lv, "1", d + "/map.png"}).Code, 0);
    EXPECT_EQ(Art({"import", "--replace", d + "/sheet.png", d + "/sub/actor.txt"}).Code, 0);
}

TEST(ArtCommandLine, TheShippedFilesDrawWithoutAWarning) {
    std::string chars = SourceDir() + "/game/Chars/";
    GameDir dir;
    for (const char* name : {"OUT_TEXT", "picture", "actor"}) {
        ArtRun r = Art({"render", chars + name + ".txt", dir.Path() + "/" + name + ".png"});
        EXPECT_EQ(r.Code, 0) << name;
        EXPECT_EQ(r.Err, "") << name;
    }
    ArtRun r = Art({"map", chars + "levels.txt", "1", dir.Path() + "/map.png"});
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Err, "");
}

} // namespace
