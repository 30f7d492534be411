// lairs-art, the art authors' tool: contact sheets of the picture files, whole level maps with
// their tiles, and pictures brought in from PNG as digits. Every file is read the way the game
// reads it: lines end at CR, a lone LF is a character, byte 26 ends the file, and a short line
// leaves the old characters of the shared line buffer behind it.
#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "data/game_state.h"
#include "platform/files/png.h"

// A picture in the tool's palette: one index per pixel, row by row.
struct ArtImage {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;

    ArtImage() = default;
    ArtImage(int width, int height, uint8_t colour);
    uint8_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
    // Pixels outside the image are ignored.
    void Set(int x, int y, uint8_t colour);
};

// The game's sixteen colours as indices 0..15, then the tool's own colours.
enum ArtColour : uint8_t {
    SheetBackdrop = 16, // between the pictures of a sheet and around a map
    SheetFrame = 17,    // the thin frame and rulers around each picture
    HatchLine = 18,     // cells a level leaves as the level before had them
    HatchGround = 19,
    PageBorder = 20, // the gaps between the pages of a map
    EmptyDot = 21,   // the corner of an empty map cell
    StartMark = 15,  // white
    LairMark = 14,   // yellow
    LabelText = 15,
    NoteText = 7,
};
constexpr int ArtColourCount = 22;
extern const std::array<uint32_t, ArtColourCount> ArtPalette;

bool WriteArtPng(const std::string& path, const ArtImage& image);

// --- Picture files ---

struct PictureFile {
    std::string Name; // the file name without its folder
    int Count = 0;    // 5, 6 or 12
    std::vector<DigitPicture> Pictures;
    char LastPixel = 0; // line 20 * Count, position 20: the actor file's trail tile
    std::vector<std::string> Warnings;
};

// The number of pictures a file of the game holds by that name: OUT_TEXT.txt 5, picture.txt 6,
// actor.txt 12; 0 for any other name.
int PicturesByName(const std::string& name);
// Reads a picture file. The count comes from the name, or else from the number of lines (100,
// 120 or 240); anything else is refused. picture.txt and actor.txt start from the line buffer
// that the files the game reads before them (beside them in the same folder) leave behind.
bool ReadPictureFile(const std::string& path, PictureFile& file, std::string& error);

// The contact sheet: every picture at 8x, numbered above, its use written below, in rows of
// 5 (title), 3 (tiles) or 4 (sprites).
constexpr int SheetScale = 8;
struct ArtPoint {
    int X = 0, Y = 0;
};
int SheetColumns(int count);
ArtPoint SheetPictureOrigin(int count, int k); // top-left pixel of picture k (1-based)
// asShown: title pictures and tiles as the game draws them, each pixel on every other pixel of
// every other row with black between (at half the scale, so the sheet keeps its size); the
// sprites, drawn 1:1 by the game, are the same either way.
ArtImage RenderContactSheet(const PictureFile& file, bool asShown = false);

// --- Levels ---

struct LevelBlock {
    int Number = 0;     // 1-based
    int LevelCount = 0; // levels in the file before "End." or its end
    std::string Name;
    // The line buffer after each row line: Chars[row - 1][col - 1] is the cell's character.
    std::array<std::array<char, MapColumns>, MapRows> Chars{};
    std::vector<std::string> Warnings;
};

// Reads level n (1-based) of a level file, with the line buffer as the picture files beside it
// leave it. Refused when the file cannot be read or holds fewer than n levels. Positions in its
// warnings read "row R, column C", as lairs-check writes them.
bool ReadLevelBlock(const std::string& path, int n, LevelBlock& level, std::string& error);

// True when the character writes a cell (or is the start, whose cell the game empties).
bool CharacterSetsCell(char c);

// The map: 20 x 20 pixels a cell, the tiles 1:1, a two-pixel gap between pages.
constexpr int MapCellSize = 20;
constexpr int MapGutter = 2;
ArtPoint MapCellOrigin(int col, int row); // top-left pixel of cell (col, row), 1-based
// tiles[0..6] as the game's PictureBank (0 all black).
ArtImage RenderLevelMap(const LevelBlock& level, const DigitPicture* tiles);

// --- Import ---

// The most pictures one image may hold; the game's files hold 5, 6 and 12.
constexpr int MaxImportPictures = 1000;
// Whether an image of that size is a row of 20 x 20 pictures the import takes; false with the
// reason in error. Asked of a PNG's header before its pixels are read.
bool ImportSizeAccepted(uint32_t width, uint32_t height, std::string& error);
// The digits of a row of 20 x 20 pictures, picture after picture, CR LF after every line; each
// pixel becomes the nearest of colours 0..9. False with a message naming the picture and pixel
// when the image has the wrong size or a pixel lies more than 64 from every colour.
bool ImportPictures(const RgbImage& image, std::string& digits, std::string& error);

// The whole command line after the program name; messages go to out and err. 0 done, 1 input
// refused (or an output not written), 2 usage.
int RunArt(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
