/*
 * Turns the game's digit-text pictures and level files into PNG sheets and maps, and a PNG strip
 * back into digit lines. RunArt picks one of three commands, and each reads its whole input, then
 * draws or converts in memory and writes its output last. Text input goes through the game's own
 * line reader into one buffer that keeps its old characters, so the files the game reads earlier
 * are read first and the source of each position is tracked. Oddities in the input become warnings
 * and the run goes on; refusals come back as an error text and an exit code.
 */
#include "art/art.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string_view>
#include <sys/stat.h>

#include "data/level_loader.h"
#include "data/pictures.h"
#include "platform/font_bitmap.h"
#include "platform/surface.h"
#include "platform/textfile.h"

// The game's colours are copied first, under their own indices, so a digit from a picture file is
// already a valid pixel value here. The entries for backdrop, frame, hatch and borders are set
// after that copy and would win over a game colour with the same index.
const std::array<uint32_t, ArtColourCount> ArtPalette = [] {
    std::array<uint32_t, ArtColourCount> p{};
    for (size_t i = 0; i < Palette.size(); ++i) p[i] = Palette[i];
    p[SheetBackdrop] = 0x2E2E2E;
    p[SheetFrame] = 0x747474;
    p[HatchLine] = 0xF08C28;
    p[HatchGround] = 0x1C1C1C;
    p[PageBorder] = 0x2F7F2F;
    p[EmptyDot] = 0x383838;
    return p;
}();

// The width is widened to size_t before the multiplication, so the product is not computed in int.
// The pixel count comes from the parameters, not the members, so it does not depend on the order
// in which the members are declared.
ArtImage::ArtImage(int width, int height, uint8_t colour)
    : Width(width), Height(height), Pixels(static_cast<size_t>(width) * height, colour) {}

// Pixels outside the image are dropped. The drawing helpers below do no clipping of their own and
// rely on this check when a shape or a label reaches over an edge.
void ArtImage::Set(int x, int y, uint8_t colour) {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return;
    Pixels[static_cast<size_t>(y) * Width + x] = colour;
}

// The pixels are handed over as palette indices, one byte each, together with the whole of
// ArtPalette, so an image must hold only values below ArtColourCount.
bool WriteArtPng(const std::string& path, const ArtImage& image) {
    return WritePalettePng(path, image.Pixels.data(), image.Width, image.Height, ArtPalette.data(),
                           ArtColourCount);
}

namespace {

// The reads of the tool stand in no place of the game's code.
constexpr CallSite ToolSite = {0, 0};

// Indexed by colour number. The import names a colour only after matching it against 0..9, so it
// reads just the first ten.
const char* const ColourNames[16] = {
    "black",     "blue",          "green",     "cyan",       "red",         "magenta",
    "brown",     "light grey",    "dark grey", "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",    "white",
};

// Indexed by tile number, with 0 for the empty cell. TrailWarning turns a digit character into
// this index, and the legend of the map takes its texts from entries 1 to 6, so the order must
// follow the tile numbers.
const char* const TileUses[7] = {"black",       "wall", "exit",     "block",
                                 "zombie cell", "lair", "open lair"};

// Sprites are numbered from 1, so entry 0 is a filler that keeps the index equal to the picture
// number.
const char* const SpriteUses[13] = {
    "",
    "player down",
    "player right",
    "player up",
    "player left",
    "zombie down",
    "zombie right",
    "zombie up",
    "zombie left",
    "zombie up-left",
    "zombie down-right",
    "zombie up-right",
    "zombie down-left",
};

// Only a forward slash separates folders here. The result decides how many pictures a file is
// taken to hold, so "old/actor.txt" counts as "actor.txt", while a path that ends in a slash gives
// an empty name.
std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder part of a path with its slash, empty for a bare name.
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    // The slash stays in the result so that a file name can be appended directly:
    // "data/levels.txt" gives "data/", and "levels.txt" gives an empty string, which keeps the
    // joined path relative.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Num(long v) {
    return std::to_string(v);
}

// A character as a message shows it.
std::string Shown(char c) {
    // Where char is signed, a byte such as 200 would be negative; the cast makes it print as "byte
    // 200". Control characters take the same way, so a tab shows as "byte 9".
    auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127) return std::string("'") + c + "'";
    return "byte " + Num(u);
}

// The game's reader ends the program when a file cannot be opened, so every file is tried
// here first.
bool CheckReadable(const std::string& path, std::string& error) {
    // The folder test needs its own step because on some systems, Linux among them, fopen opens a
    // folder for reading without an error and only the later read fails.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = path + " is a folder, not a file";
        return false;
    }
    // A file can exist and still refuse to open, for example for lack of permission, which stat
    // does not tell. The file is closed again at once, as the reader opens it by its path.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::fclose(f);
    return true;
}

// For files that may be absent without stopping the run: the reason is thrown away and only the
// answer counts.
bool Readable(const std::string& path) {
    std::string ignored;
    return CheckReadable(path, ignored);
}

// Where each position of the line buffer got its character: 0 never written, otherwise the
// number of the source that wrote it last.
using BufferOrigins = std::array<int, LineLimit>;

// Reads count lines of a file into the buffer as the game does. each(lineNumber, endedBefore)
// runs after every read.
template <class Each>
void ReadLines(const std::string& path, int count, LineText& buffer, BufferOrigins& origins,
               int source, Each&& each) {
    TextFile file;
    OpenTextFile(file, path.c_str(), ToolSite);
    for (int n = 1; n <= count; ++n) {
        // The end must be asked for before the read, because afterwards the answer would be about
        // the next line. Reading goes on past the end until count is reached, and the callback
        // learns from this flag that the line was not really there.
        bool ended = ContentEnded(file);
        ReadLine(file, buffer, ToolSite);
        // Only the positions this line filled change their source. Those beyond its length keep
        // the number of whoever wrote them earlier, and that is how a short line's leftovers are
        // traced.
        for (int i = 0; i < buffer.Length; ++i) origins[static_cast<size_t>(i)] = source;
        each(n, ended);
    }
    CloseTextFile(file, ToolSite);
}

// The lines of a file as the game's reader sees them; an empty file has none.
int CountLines(const std::string& path) {
    TextFile file;
    // Counting uses a buffer of its own, so it leaves no characters behind in the one whose
    // leftovers matter.
    LineText scratch;
    OpenTextFile(file, path.c_str(), ToolSite);
    int n = 0;
    while (!ContentEnded(file)) {
        ReadLine(file, scratch, ToolSite);
        ++n;
    }
    CloseTextFile(file, ToolSite);
    return n;
}

// A word on a file whose line feeds stand alone: the game reads it as one long line.
std::string LineEndHint(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bool lf = false, cr = false;
    // The scan stops at byte 26, so anything behind that byte has no say. A single carriage return
    // before it is enough to suppress the hint, since the text speaks of files with LF alone.
    for (char c; in.get(c) && c != 26;) {
        lf = lf || c == '\n';
        cr = cr || c == '\r';
    }
    return lf && !cr ? " (its lines end with LF alone, and the game needs CR LF)" : "";
}

// The picture files the game reads before this one, in its order.
std::vector<std::string> FilesReadBefore(const std::string& name) {
    // The names must be ones PicturesByName knows, since PrimeBuffer takes the number of lines to
    // read from there. OUT_TEXT.txt and unknown names have nothing before them.
    if (name == "picture.txt") return {"OUT_TEXT.txt"};
    if (name == "actor.txt") return {"OUT_TEXT.txt", "picture.txt"};
    if (name == "levels.txt") return {"OUT_TEXT.txt", "picture.txt", "actor.txt"};
    return {};
}

// Reads the files the game reads before `name` from the folder into the buffer. Their names,
// as sources 1, 2, ..., are returned.
std::vector<std::string> PrimeBuffer(const std::string& folder, const std::string& name,
                                     LineText& buffer, BufferOrigins& origins) {
    std::vector<std::string> read;
    for (const std::string& before : FilesReadBefore(name)) {
        std::string path = folder + before;
        // A missing file is skipped and uses up no number: without OUT_TEXT.txt, picture.txt
        // becomes source 1. The caller can therefore take the size of the returned list plus one
        // as its own number.
        if (!Readable(path)) continue;
        // The name goes in before the read because the new size of the list is the source number
        // passed on the next line. Source s is thus found at index s - 1.
        read.push_back(before);
        ReadLines(path, 20 * PicturesByName(before), buffer, origins, static_cast<int>(read.size()),
                  [](int, bool) {});
    }
    return read;
}

// Keeps warnings of one kind to a few lines.
class WarningList {
  public:
    WarningList(std::vector<std::string>& to, std::string what) : to(to), what(std::move(what)) {}
    // The closing count is written only when the list goes out of scope, so the vector must
    // outlive the list and must not be used as complete before then.
    ~WarningList() {
        if (dropped > 0) to.push_back("... and " + Num(dropped) + " more " + what);
    }
    // A copy would carry the same dropped count and its destructor would append the closing line a
    // second time.
    WarningList(const WarningList&) = delete;
    WarningList& operator=(const WarningList&) = delete;
    void Add(const std::string& text) {
        // The first six texts go through and later ones are only counted: nine short lines give
        // six warnings and "... and 3 more short lines".
        if (kept < 6) {
            to.push_back(text);
            ++kept;
        } else {
            ++dropped;
        }
    }

  private:
    std::vector<std::string>& to;
    std::string what;
    int kept = 0, dropped = 0;
};

// Callers pass the raw character and only when it is not '0', so there is no text for a correct
// pixel. The message depends on what the character selects: '1' to '6' name a tile from TileUses,
// '7' to '9' no tile, and everything else reads as tile 0.
std::string TrailWarning(char last, const std::string& where) {
    std::string head = "the last pixel of the sprites (" + where + ") is " + Shown(last);
    if (last >= '1' && last <= '6')
        return head + ": the game draws tile " + std::string(1, last) + " (" +
               TileUses[last - '0'] +
               ") into every cell the player leaves; make it '0' for a black trail";
    if (last >= '7' && last <= '9')
        return head + ": the game draws tile " + std::string(1, last) +
               ", which does not exist, into every cell the player leaves (black); make it '0'";
    return head + ", no digit, which the game reads as tile 0; write '0'";
}

// --- Drawing ---

void FillRect(ArtImage& img, int x, int y, int w, int h, uint8_t colour) {
    // The right and bottom edges are exclusive, so a width or height of zero or less draws
    // nothing.
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx) img.Set(xx, yy, colour);
}

// The line lies inside the w x h rectangle and is one pixel thick. A thicker frame is made by
// calling again one pixel further in with both sizes reduced by 2, as DrawStartMark does.
void Outline(ArtImage& img, int x, int y, int w, int h, uint8_t colour) {
    for (int xx = x; xx < x + w; ++xx) {
        img.Set(xx, y, colour);
        img.Set(xx, y + h - 1, colour);
    }
    for (int yy = y; yy < y + h; ++yy) {
        img.Set(x, yy, colour);
        img.Set(x + w - 1, yy, colour);
    }
}

// Text in the game's 8 x 8 font, each font pixel scale x scale.
void DrawText(ArtImage& img, int x, int y, std::string_view text, uint8_t colour, int scale = 1) {
    for (size_t n = 0; n < text.size(); ++n)
        for (int r = 0; r < 8; ++r) {
            // The cast keeps characters above 127 from becoming negative glyph numbers. In the row
            // byte the highest bit is the leftmost pixel, and clear bits draw nothing, so the
            // ground shows through between the strokes.
            uint8_t bits = BitmapGlyphRow(static_cast<unsigned char>(text[n]), r);
            for (int b = 0; b < 8; ++b)
                if (bits & (0x80 >> b))
                    FillRect(img, x + (static_cast<int>(n) * 8 + b) * scale, y + r * scale, scale,
                             scale, colour);
        }
}

int TextWidth(std::string_view text, int scale = 1) {
    // Counts full 8-pixel cells, including the blank columns of the last glyph, to match the step
    // DrawText takes: "12" at scale 2 is 32 wide.
    return static_cast<int>(text.size()) * 8 * scale;
}

void DrawPicture(ArtImage& img, int x0, int y0, const DigitPicture& p, int scale) {
    // Pictures are addressed from 1, column first, while image positions start at 0, hence the
    // subtractions. The stored colour is used as the pixel value without translation.
    for (int j = 1; j <= 20; ++j)
        for (int i = 1; i <= 20; ++i)
            FillRect(img, x0 + (i - 1) * scale, y0 + (j - 1) * scale, scale, scale, p.At(i, j));
}

// --- Sheet geometry ---

constexpr int SheetMargin = 24;
constexpr int SheetHeader = 40;
constexpr int SheetGap = 32;
constexpr int SheetLabelBand = 28; // the number above a picture
constexpr int SheetUseBand = 24;   // its use below
constexpr int SheetRowGap = 20;
constexpr int SheetPicture = 20 * SheetScale;
// The distance from one row of pictures to the next. At a scale of 8 it is 28 + 160 + 24 + 20 =
// 232, and the gap at the end of the last row is taken off again by RenderContactSheet.
constexpr int SheetRowPitch = SheetLabelBand + SheetPicture + SheetUseBand + SheetRowGap;

// The number of pictures decides which table applies, and k counts from 1. Title pictures have no
// use line, so they get an empty text, which the sheet skips.
std::string PictureUse(int count, int k) {
    if (count == 6) return TileUses[k];
    if (count == 12) return SpriteUses[k];
    return "";
}

std::string SheetTitle(const PictureFile& file) {
    const char* what = file.Count == 5   ? "title pictures"
                       : file.Count == 6 ? "map tiles"
                                         : "actor sprites";
    return file.Name + ": " + Num(file.Count) + " " + what + " at " + Num(SheetScale) + "x";
}

// --- Map geometry ---

constexpr int MapLeft = 36;
constexpr int MapTop = 60;
constexpr int MapRight = 24;
// Four pages lie side by side and four one above the other, the last page across being only partly
// filled. That takes three inner borders and two outer ones, so five gutters each way;
// MapCellOrigin must place cells by the same count.
constexpr int MapWidth = MapColumns * MapCellSize + 5 * MapGutter;
constexpr int MapHeight = MapRows * MapCellSize + 5 * MapGutter;

// The page picture the game draws for a level character, 0 for none.
int TileOf(char c) {
    // The level's characters and the tile numbers run in different orders: '3' is a lair and uses
    // tile 5, '4' is the exit and uses tile 2. '0' and '2' fall to the default, as neither has a
    // picture; the start is drawn by DrawStartMark instead.
    switch (c) {
    case '1':
        return 1;
    case '3':
        return 5;
    case '4':
        return 2;
    case '5':
        return 3;
    case '6':
        return 4;
    case '7':
        return 6;
    default:
        return 0;
    }
}

void DrawHatch(ArtImage& img, int x0, int y0) {
    for (int y = y0; y < y0 + MapCellSize; ++y)
        for (int x = x0; x < x0 + MapCellSize; ++x)
            img.Set(x, y, (x + y) % 6 < 2 ? HatchLine : HatchGround);
}

// The table is indexed by tile number, so it needs entries up to 6. Entry 0 is not read, because
// an empty cell is filled here directly.
void DrawTileCell(ArtImage& img, int x0, int y0, const DigitPicture* tiles, int tile) {
    if (tile == 0) {
        // A faint dot in the corner of an empty cell helps to count the cells.
        FillRect(img, x0, y0, MapCellSize, MapCellSize, 0);
        img.Set(x0, y0, EmptyDot);
    } else
        DrawPicture(img, x0, y0, tiles[tile], 1);
}

// A short number or letter in the middle of a cell, on black so it reads over any tile.
void CellLabel(ArtImage& img, int x0, int y0, const std::string& text, uint8_t colour) {
    int w = TextWidth(text);
    // The added 1 rounds the left margin up for odd differences. In a 20-pixel cell one digit
    // starts at 6 and two digits at 2, and the black box begins one pixel to the left and above.
    int x = x0 + (MapCellSize - w + 1) / 2, y = y0 + 6;
    FillRect(img, x - 1, y - 1, w + 1, 9, 0);
    DrawText(img, x, y, text, colour);
}

// The order matters: the fill wipes the cell, two nested outlines make a frame two pixels thick,
// and the letter comes last so that nothing covers it.
void DrawStartMark(ArtImage& img, int x0, int y0) {
    FillRect(img, x0, y0, MapCellSize, MapCellSize, 0);
    Outline(img, x0, y0, MapCellSize, MapCellSize, StartMark);
    Outline(img, x0 + 1, y0 + 1, MapCellSize - 2, MapCellSize - 2, StartMark);
    CellLabel(img, x0, y0, "S", StartMark);
}

void DrawLairMark(ArtImage& img, int x0, int y0, const DigitPicture* tiles, int number) {
    DrawTileCell(img, x0, y0, tiles, TileOf('3'));
    // Lairs past the zombie limit get colour 12, light red, to stand out as ones without a zombie.
    // The number is the lair's place in reading order, counted from 1 by the caller.
    uint8_t colour = number <= MaxZombies ? LairMark : 12;
    Outline(img, x0, y0, MapCellSize, MapCellSize, colour);
    CellLabel(img, x0, y0, Num(number), colour);
}

// Both values count from 1, as in the messages, so {0, 0} can stand for no cell.
struct CellPos {
    int Col, Row;
};

std::string PosText(CellPos p) {
    return "(" + Num(p.Col) + ", " + Num(p.Row) + ")";
}

// What a level's characters make of the map.
struct LevelSummary {
    std::vector<CellPos> Starts, Lairs;
    int CellsKept = 0;
};

// The scan goes row by row from the top left. Two rules follow from that order: the last entry of
// Starts is the start that counts, and a lair's place in Lairs is the number it bears on the map.
LevelSummary Summarise(const LevelBlock& level) {
    LevelSummary s;
    for (int r = 1; r <= MapRows; ++r)
        for (int c = 1; c <= MapColumns; ++c) {
            char ch = level.Chars[r - 1][c - 1];
            if (ch == '2') s.Starts.push_back({c, r});
            if (ch == '3') s.Lairs.push_back({c, r});
            if (!CharacterSetsCell(ch)) ++s.CellsKept;
        }
    // CharacterSetsCell accepts '2', so the loop did not count any start as kept. Only the last
    // one takes effect, so the others are added here: three starts add 2. The test avoids adding
    // -1 when there is no start.
    s.CellsKept += s.Starts.size() > 1 ? static_cast<int>(s.Starts.size()) - 1 : 0;
    return s;
}

// --- Command line ---

const char* const UsageText =
    "usage: lairs-art render PICTURES.txt OUT.png\n"
    "       lairs-art map LEVELS.txt N OUT.png\n"
    "       lairs-art import IN.png OUT.txt\n"
    "\n"
    "render  a contact sheet of a picture file at 8x, each picture numbered: OUT_TEXT.txt\n"
    "        (5 title pictures), picture.txt (6 tiles), actor.txt (12 sprites), or any file\n"
    "        of 100, 120 or 240 lines\n"
    "map     level N (from 1) of a level file drawn whole, with the tiles of the picture.txt\n"
    "        beside it: start, lairs, page borders and the cells the level leaves unset\n"
    "import  a PNG of 20 x 20 pictures side by side turned into digit lines (CR LF), each\n"
    "        pixel the nearest of the game's colours 0..9\n"
    "\n"
    "exit codes: 0 done, 1 input refused or output not written, 2 usage\n";

// Returns the exit code along with printing, so a command can end with "return Usage(err)". Code 2
// is kept apart from the 1 that Refuse returns for bad input or failed output.
int Usage(std::ostream& err) {
    err << UsageText;
    return 2;
}

int Refuse(std::ostream& err, const std::string& message) {
    err << "lairs-art: " << message << "\n";
    return 1;
}

void PrintWarnings(std::ostream& err, const std::vector<std::string>& warnings) {
    for (const std::string& w : warnings) err << "lairs-art: warning: " << w << "\n";
}

int Render(const std::string& in, const std::string& outPath, std::ostream& out,
           std::ostream& err) {
    PictureFile file;
    std::string error;
    if (!ReadPictureFile(in, file, error)) return Refuse(err, error);
    // Warnings are printed before anything is written, so they also appear when the output then
    // fails. They leave the exit code at 0.
    PrintWarnings(err, file.Warnings);
    ArtImage sheet = RenderContactSheet(file);
    if (!WriteArtPng(outPath, sheet)) return Refuse(err, "cannot write " + outPath);
    out << "wrote " << outPath << ": " << SheetTitle(file) << ", " << sheet.Width << " x "
        << sheet.Height << "\n";
    return 0;
}

bool ParseLevelNumber(const std::string& text, int& n) {
    // Nine digits are at most 999999999, which fits a 32-bit int, so atoi cannot overflow. Signs
    // and spaces are refused, leading zeros pass ("007" is 7), and "0" fails the test at the end.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    n = std::atoi(text.c_str());
    return n >= 1;
}

// The game's tiles as it loads them from the picture.txt beside the level file.
bool LoadTilesBeside(const std::string& levelsPath, DigitPicture* tiles, std::string& error) {
    std::string path = FolderOf(levelsPath) + "picture.txt";
    if (!Readable(path)) {
        error =
            "the map needs its tiles, and there is no readable " + path + " beside the level file";
        return false;
    }
    PictureFile file;
    if (!ReadPictureFile(path, file, error)) return false;
    // The caller must supply room for seven pictures. Entry 0 stays all zero and the file's
    // pictures move up by one, so the index equals the tile number TileOf returns.
    std::memset(tiles, 0, sizeof(DigitPicture) * 7);
    for (int k = 1; k <= 6; ++k) tiles[k] = file.Pictures[static_cast<size_t>(k - 1)];
    return true;
}

int Map(const std::string& in, const std::string& number, const std::string& outPath,
        std::ostream& out, std::ostream& err) {
    int n = 0;
    if (!ParseLevelNumber(number, n)) {
        err << "lairs-art: the level number must be 1 or more, not \"" << number << "\"\n";
        return Usage(err);
    }
    LevelBlock level;
    std::string error;
    // The level is read before the tiles, so a wrong level number is reported even when
    // picture.txt is missing too.
    if (!ReadLevelBlock(in, n, level, error)) return Refuse(err, error);
    DigitPicture tiles[7];
    if (!LoadTilesBeside(in, tiles, error)) return Refuse(err, error);
    PrintWarnings(err, level.Warnings);
    ArtImage map = RenderLevelMap(level, tiles);
    if (!WriteArtPng(outPath, map)) return Refuse(err, "cannot write " + outPath);
    out << "wrote " << outPath << ": level " << n << " of " << level.LevelCount << ", \""
        << level.Name << "\", " << map.Width << " x " << map.Height << "\n";
    return 0;
}

int Import(const std::string& in, const std::string& outPath, std::ostream& out,
           std::ostream& err) {
    RgbImage image;
    std::string error, digits;
    if (!ReadPngRgb(in, image, error)) return Refuse(err, error);
    if (!ImportPictures(image, digits, error)) return Refuse(err, in + ": " + error);
    int count = image.Width / 20;
    std::string name = BaseName(outPath);
    int wanted = PicturesByName(name);
    // A count that does not match the name brings only a warning, and the file is written all the
    // same. Names the game does not know give 0 and are not compared.
    if (wanted != 0 && wanted != count)
        err << "lairs-art: warning: the game reads " << wanted << " pictures from " << name
            << "; this image holds " << count << "\n";
    // Line 20 of the last picture, column 20: the digit before the last CR LF.
    char last = digits[digits.size() - 3];
    // The trail matters only for sprites: the file is either named actor.txt or has an unknown
    // name and twelve pictures, the number of a sprite file.
    if ((name == "actor.txt" || (wanted == 0 && count == 12)) && last != '0')
        err << "lairs-art: warning: "
            << TrailWarning(last, "picture " + Num(count) + ", pixel (20, 20)") << "\n";
    // Opening truncates an existing file, so it waits until the image has been converted; a
    // refused image leaves the old output alone. Binary mode keeps the CR LF pairs as they are.
    std::ofstream file(outPath, std::ios::binary | std::ios::trunc);
    file << digits;
    // Closing flushes what is still buffered, so the test after it also catches a disk that filled
    // up at the end.
    file.close();
    if (!file) return Refuse(err, "cannot write " + outPath);
    out << "wrote " << outPath << ": " << count << " picture" << (count == 1 ? "" : "s") << ", "
        << 20 * count << " lines\n";
    return 0;
}

} // namespace

// The exact names, case included, that have a fixed number of pictures. 0 means the name says
// nothing, and callers then go by the line count or skip their check.
int PicturesByName(const std::string& name) {
    if (name == "OUT_TEXT.txt") return 5;
    if (name == "picture.txt") return 6;
    if (name == "actor.txt") return 12;
    return 0;
}

bool ReadPictureFile(const std::string& path, PictureFile& file, std::string& error) {
    if (!CheckReadable(path, error)) return false;
    file = PictureFile{};
    file.Name = BaseName(path);
    int lines = CountLines(path);
    int count = PicturesByName(file.Name);
    if (count == 0) {
        // A known name fixes the count whatever the file's length. For other names the length must
        // match exactly: 120 lines are six pictures, 121 are refused.
        count = lines == 100 ? 5 : lines == 120 ? 6 : lines == 240 ? 12 : 0;
        if (count == 0) {
            error = path + " has " + Num(lines) + (lines == 1 ? " line" : " lines") +
                    LineEndHint(path) +
                    "; a picture file holds 100 (title, like OUT_TEXT.txt), 120 (tiles, "
                    "like picture.txt) or 240 (sprites, like actor.txt) lines of 20 digits";
            return false;
        }
    }
    file.Count = count;
    file.Pictures.assign(static_cast<size_t>(count), DigitPicture{});

    LineText buffer;
    BufferOrigins origins{};
    std::vector<std::string> before = PrimeBuffer(FolderOf(path), file.Name, buffer, origins);
    // The own number follows those of the files read before. For a name outside the game's list
    // nothing was read before, so it is 1.
    const int self = static_cast<int>(before.size()) + 1;

    const int needed = 20 * count;
    bool lineFeedTold = false;
    std::vector<std::string> notes;
    {
        // These lists live in a block of their own because their destructors append the "... and N
        // more" lines to notes. The block must end before notes is copied into the warnings below.
        WarningList shortLines(notes, "short lines");
        WarningList strange(notes, "characters that are no digit");
        ReadLines(path, needed, buffer, origins, self, [&](int n, bool ended) {
            int k = (n - 1) / 20, j = (n - 1) % 20 + 1;
            // All 20 columns are taken whatever the line's length, so a short line shows the older
            // characters behind it, as the warnings describe.
            for (int i = 1; i <= 20; ++i)
                file.Pictures[static_cast<size_t>(k)].At(i, j) = DigitColour(buffer.Chars[i - 1]);
            // The raw character is kept beside the colour because a non-digit and '0' would both
            // show as colour 0, while TrailWarning has to tell them apart.
            if (n == needed) file.LastPixel = buffer.Chars[19];
            // Rows past the end of the file have been stored by now; only the notes about single
            // lines are skipped for them.
            if (ended) return; // told once below
            int length = buffer.Length;
            if (length < 20) {
                std::string text = length == 0 ? "line " + Num(n) +
                                                     " is empty: its row repeats "
                                                     "the characters of the lines before it"
                                               : "line " + Num(n) + " has only " + Num(length) +
                                                     " characters: columns " + Num(length + 1) +
                                                     "..20 repeat those of longer lines before it";
                // Looks for the first leftover that did not come from this file and names its
                // source. One such note per line is enough, so the search then stops.
                for (int i = length; i < 20; ++i)
                    if (origins[static_cast<size_t>(i)] != self) {
                        int o = origins[static_cast<size_t>(i)];
                        text += o == 0 ? " (where no line reached yet: colour 0)"
                                       : " (some from " + before[static_cast<size_t>(o - 1)] +
                                             ", which the game reads first)";
                        break;
                    }
                shortLines.Add(text);
            }
            // Only characters this line brought itself are checked; leftovers were reported with
            // the line they came from. Characters beyond column 20 are not part of the picture and
            // are ignored.
            for (int i = 0; i < std::min(length, 20); ++i) {
                char c = buffer.Chars[i];
                if (c == '\n') {
                    if (!lineFeedTold)
                        notes.push_back("line " + Num(n) +
                                        " holds a line feed without a carriage return: the game "
                                        "reads LF-only line ends as one long line");
                    lineFeedTold = true;
                } else if (c < '0' || c > '9') {
                    strange.Add("line " + Num(n) + ", column " + Num(i + 1) + ": " + Shown(c) +
                                " is no digit and shows as colour 0");
                }
            }
        });
    }
    if (count == 12 && file.LastPixel != '0')
        file.Warnings.push_back(TrailWarning(file.LastPixel, "line 240, position 20"));
    if (lines < needed)
        file.Warnings.push_back(
            file.Name + " ends after line " + Num(lines) + " of the " + Num(needed) +
            " the game reads: every row after it repeats " +
            (lines == 0 ? std::string("what the line buffer held before") : "the row before"));
    if (lines > needed)
        file.Warnings.push_back(file.Name + " has " + Num(lines) + " lines; the game reads only " +
                                "the first " + Num(needed));
    file.Warnings.insert(file.Warnings.end(), notes.begin(), notes.end());
    return true;
}

int SheetColumns(int count) {
    // Five title pictures make one row, six tiles two rows of three and twelve sprites three rows
    // of four.
    return count == 5 ? 5 : count == 6 ? 3 : 4;
}

// Gives the top left pixel of the picture itself, below its label band, with k from 1. With six
// pictures at a scale of 8, picture 5 is in column 1, row 1 from zero: x = 24 + 192 = 216 and y =
// 40 + 232 + 28 = 300.
ArtPoint SheetPictureOrigin(int count, int k) {
    int cols = SheetColumns(count);
    int col = (k - 1) % cols, row = (k - 1) / cols;
    return {SheetMargin + col * (SheetPicture + SheetGap),
            SheetHeader + row * SheetRowPitch + SheetLabelBand};
}

ArtImage RenderContactSheet(const PictureFile& file) {
    int cols = SheetColumns(file.Count);
    // Rounds up, so a row that is only partly filled still gets its space.
    int rows = (file.Count + cols - 1) / cols;
    int width = 2 * SheetMargin + cols * SheetPicture + (cols - 1) * SheetGap;
    // The gap below the last row is removed and half a margin put in its place. Six pictures at a
    // scale of 8 give 40 + 464 - 20 + 12 = 496.
    int height = SheetHeader + rows * SheetRowPitch - SheetRowGap + SheetMargin / 2;
    ArtImage img(width, height, SheetBackdrop);
    DrawText(img, SheetMargin, 16, SheetTitle(file), LabelText);
    for (int k = 1; k <= file.Count; ++k) {
        ArtPoint o = SheetPictureOrigin(file.Count, k);
        // A thin frame two pixels out, with ticks every five picture pixels.
        Outline(img, o.X - 3, o.Y - 3, SheetPicture + 6, SheetPicture + 6, SheetFrame);
        // Three ticks a side are enough, since a fourth would fall on the edge. Each is two pixels
        // wide, one on either side of the border between picture pixels, and lies just outside the
        // frame.
        for (int m = 1; m < 4; ++m) {
            int at = m * 5 * SheetScale;
            for (int t = 4; t <= 6; ++t) {
                img.Set(o.X + at - 1, o.Y - t, SheetFrame);
                img.Set(o.X + at, o.Y - t, SheetFrame);
                img.Set(o.X - t, o.Y + at - 1, SheetFrame);
                img.Set(o.X - t, o.Y + at, SheetFrame);
            }
        }
        DrawPicture(img, o.X, o.Y, file.Pictures[static_cast<size_t>(k - 1)], SheetScale);
        DrawText(img, o.X - 2, o.Y - SheetLabelBand, Num(k), LabelText, 2);
        std::string use = PictureUse(file.Count, k);
        if (!use.empty()) DrawText(img, o.X - 2, o.Y + SheetPicture + 10, use, NoteText);
    }
    return img;
}

// '2' counts as setting its cell although only the last start of a level does; code that needs the
// difference tests for '2' itself, as Summarise and RenderLevelMap do.
bool CharacterSetsCell(char c) {
    return c >= '0' && c <= '7';
}

// The whole file is read even when the wanted level comes first, because the number of levels and
// the closing line are reported too. On a failure for a missing level, the level's count is
// already filled in.
bool ReadLevelBlock(const std::string& path, int n, LevelBlock& level, std::string& error) {
    if (!CheckReadable(path, error)) return false;
    level = LevelBlock{};
    level.Number = n;
    LineText buffer;
    BufferOrigins origins{};
    // The fixed name makes a level file of any name start with the leftovers of all three picture
    // files, as far as they lie in the same folder.
    std::vector<std::string> before = PrimeBuffer(FolderOf(path), "levels.txt", buffer, origins);
    const int self = static_cast<int>(before.size()) + 1;

    std::vector<int> shortRows;
    std::vector<int> fromPictures; // rows that take characters left by a picture file
    int endedAfterRow = -1;        // the last row the file had, once it has run out
    bool terminated = false;
    TextFile file;
    // Names go into a buffer apart from the rows, so a level's name leaves no characters behind
    // for a short row to pick up.
    LineText name;
    OpenTextFile(file, path.c_str(), ToolSite);
    int count = 0;
    // A file that runs out where a name is due ends the levels as "End." does; an empty file
    // (or one that starts with byte 26) has run out before its first name.
    for (;;) {
        // Asked before the read and acted on after it: the read of a name happens at the end of
        // the file too, but what it yields is not taken as a level.
        bool ranOut = ContentEnded(file);
        ReadLine(file, name, ToolSite);
        if (ranOut) break;
        if (IsLevelTerminator(name)) {
            terminated = true;
            break;
        }
        ++count;
        bool wanted = count == n;
        if (wanted) level.Name.assign(name.Chars, name.Length);
        for (int j = 1; j <= MapRows; ++j) {
            bool ended = ContentEnded(file);
            // Rows of the other levels are read into the same buffer as well, since a short row in
            // the wanted level can take over characters from a level before it.
            ReadLine(file, buffer, ToolSite);
            for (int i = 0; i < buffer.Length; ++i) origins[static_cast<size_t>(i)] = self;
            if (!wanted) continue;
            std::copy(buffer.Chars, buffer.Chars + MapColumns, level.Chars[j - 1].begin());
            if (ended) {
                // Only the first row found missing sets this. If the file runs out before row 13,
                // the value stays 12 and the warning speaks of rows 13..40.
                if (endedAfterRow < 0) endedAfterRow = j - 1;
                continue;
            }
            if (buffer.Length < MapColumns) shortRows.push_back(j);
            for (int i = 0; i < MapColumns; ++i) {
                int o = origins[static_cast<size_t>(i)];
                // A leftover counts only if it changes a cell: positions never written and
                // characters outside '0' to '7' are passed over. The break lists a row once,
                // however many such cells it has.
                if (o != 0 && o != self && CharacterSetsCell(buffer.Chars[i])) {
                    fromPictures.push_back(j);
                    break;
                }
            }
        }
    }
    CloseTextFile(file, ToolSite);
    level.LevelCount = count;
    if (n > count) {
        error = path + " holds " +
                (count == 0   ? std::string("no level")
                 : count == 1 ? std::string("1 level")
                              : Num(count) + " levels") +
                "; there is no level " + Num(n);
        return false;
    }

    // Keeps a warning readable: fifteen rows are shown as the first twelve followed by "and 3
    // more".
    auto rowList = [](const std::vector<int>& rows) {
        std::string s;
        for (size_t k = 0; k < rows.size() && k < 12; ++k) s += (k ? ", " : "") + Num(rows[k]);
        if (rows.size() > 12) s += " and " + Num(static_cast<long>(rows.size()) - 12) + " more";
        return s;
    };
    std::vector<std::string>& w = level.Warnings;
    LevelSummary s = Summarise(level);
    if (s.Starts.empty())
        w.push_back("no start ('2'): the player starts where the level before started");
    if (s.Starts.size() > 1) {
        std::string all;
        for (size_t k = 0; k < s.Starts.size() && k < 8; ++k)
            all += (k ? ", " : "") + PosText(s.Starts[k]);
        w.push_back(Num(static_cast<long>(s.Starts.size())) + " starts ('2'): " + all +
                    "; the last one counts, the others leave their cells unset");
    }
    if (!s.Starts.empty()) {
        CellPos p = s.Starts.back();
        if (p.Col > PageColumns || p.Row > PageRows)
            w.push_back("the start " + PosText(p) +
                        " lies outside the first page (columns 1..16, rows 1..10); the game "
                        "opens on the page that holds it");
    }
    if (s.Lairs.size() > MaxZombies)
        w.push_back(Num(static_cast<long>(s.Lairs.size())) + " lairs: only the first " +
                    Num(MaxZombies) + " have zombies (the others are marked in red)");
    if (!shortRows.empty())
        w.push_back("rows shorter than 60 characters: " + rowList(shortRows) +
                    "; their missing columns repeat the characters of longer lines before");
    if (!fromPictures.empty())
        w.push_back("rows " + rowList(fromPictures) +
                    " take cells from characters the picture files left in the line buffer");
    if (endedAfterRow >= 0)
        w.push_back("the file ends after row " + Num(endedAfterRow) + " of this level: rows " +
                    Num(endedAfterRow + 1) + "..40 repeat the row before it");
    if (s.CellsKept > 0)
        w.push_back(Num(s.CellsKept) + " cells are not set by this level (hatched): they keep " +
                    (n == 1 ? std::string("the empty cell the game starts with")
                            : "what the level before had there"));
    if (!terminated)
        w.push_back("the file has no \"End.\" line; the levels end where the file runs out");
    return true;
}

// Column and row count from 1. Besides the outer border, the integer division adds one gutter for
// each full page passed: columns 1 to 16 add none, column 17 is the first to add one.
ArtPoint MapCellOrigin(int col, int row) {
    return {MapLeft + MapGutter + (col - 1) * MapCellSize + MapGutter * ((col - 1) / PageColumns),
            MapTop + MapGutter + (row - 1) * MapCellSize + MapGutter * ((row - 1) / PageRows)};
}

ArtImage RenderLevelMap(const LevelBlock& level, const DigitPicture* tiles) {
    LevelSummary s = Summarise(level);

    // The legend, laid out first to know the image's height.
    struct LegendItem {
        int Kind; // 1..6 a tile, 7 start, 8 lair, 9 hatch, 10 page border
        std::string Text;
    };
    std::vector<LegendItem> legend;
    for (int t = 1; t <= 6; ++t) legend.push_back({t, TileUses[t]});
    legend.push_back({7, "start"});
    legend.push_back({8, "lair and its zombie's number, in reading order"});
    legend.push_back({9, "not set by this level: kept from the level before"});
    legend.push_back({10, "page border, 16 x 10 cells"});
    const int width = MapLeft + MapWidth + MapRight;
    const int legendTop = MapTop + MapHeight + 14;
    std::vector<ArtPoint> places;
    int x = MapLeft, y = legendTop;
    for (const LegendItem& item : legend) {
        int w = MapCellSize + 6 + TextWidth(item.Text) + 22;
        // An item that would reach into the right margin moves to a new line. The width includes
        // the 22 pixels of space after the text, so the last item on a line needs that room too.
        if (x + w > width - MapRight) {
            x = MapLeft;
            y += 28;
        }
        places.push_back({x, y});
        x += w;
    }
    // y is now the top of the last legend line, so the summary and the image height follow however
    // many lines the legend took.
    const int summaryTop = y + 32;
    const int height = summaryTop + 8 + 16;

    ArtImage img(width, height, SheetBackdrop);
    std::string title = "Level " + Num(level.Number) + " of " + Num(level.LevelCount) + ": ";
    DrawText(img, MapLeft, 10, title, NoteText, 2);
    DrawText(img, MapLeft + TextWidth(title, 2), 10, level.Name, LabelText, 2);

    // Rulers: every fifth column and row, and the first.
    for (int c = 1; c <= MapColumns; ++c)
        if (c == 1 || c % 5 == 0) {
            std::string t = Num(c);
            ArtPoint o = MapCellOrigin(c, 1);
            DrawText(img, o.X + (MapCellSize - TextWidth(t) + 1) / 2, MapTop - 12, t, NoteText);
        }
    for (int r = 1; r <= MapRows; ++r)
        if (r == 1 || r % 5 == 0) {
            std::string t = Num(r);
            ArtPoint o = MapCellOrigin(1, r);
            // The numbers are right-aligned, ending 4 pixels left of the map, so one and two
            // digits line up.
            DrawText(img, MapLeft - 4 - TextWidth(t), o.Y + 6, t, NoteText);
        }

    // The pages' borders are what shows between the cells.
    FillRect(img, MapLeft, MapTop, MapWidth, MapHeight, PageBorder);
    CellPos start = s.Starts.empty() ? CellPos{0, 0} : s.Starts.back();
    int lairNumber = 0;
    for (int r = 1; r <= MapRows; ++r)
        for (int c = 1; c <= MapColumns; ++c) {
            char ch = level.Chars[r - 1][c - 1];
            ArtPoint o = MapCellOrigin(c, r);
            // The order of the tests carries the meaning. Lairs and the last start are taken out
            // first; an earlier '2' fails both the second and the third test and ends as hatch, in
            // agreement with the count from Summarise.
            if (ch == '3')
                DrawLairMark(img, o.X, o.Y, tiles, ++lairNumber);
            else if (ch == '2' && c == start.Col && r == start.Row)
                DrawStartMark(img, o.X, o.Y);
            else if (CharacterSetsCell(ch) && ch != '2')
                DrawTileCell(img, o.X, o.Y, tiles, TileOf(ch));
            else
                DrawHatch(img, o.X, o.Y);
        }

    for (size_t k = 0; k < legend.size(); ++k) {
        ArtPoint p = places[k];
        int kind = legend[k].Kind;
        if (kind <= 6)
            DrawTileCell(img, p.X, p.Y, tiles, kind);
        else if (kind == 7)
            DrawStartMark(img, p.X, p.Y);
        else if (kind == 8)
            DrawLairMark(img, p.X, p.Y, tiles, 1);
        else if (kind == 9)
            DrawHatch(img, p.X, p.Y);
        else {
            FillRect(img, p.X, p.Y, MapCellSize, MapCellSize, 0);
            FillRect(img, p.X + 9, p.Y, MapGutter, MapCellSize, PageBorder);
        }
        DrawText(img, p.X + MapCellSize + 6, p.Y + 6, legend[k].Text, NoteText);
    }

    std::string summary =
        s.Starts.empty() ? std::string("no start") : "start " + PosText(s.Starts.back());
    summary += ", " + Num(static_cast<long>(s.Lairs.size())) +
               (s.Lairs.size() == 1 ? " lair" : " lairs") + ", " + Num(s.CellsKept) +
               (s.CellsKept == 1 ? " cell" : " cells") + " not set by this level";
    DrawText(img, MapLeft, summaryTop, summary, LabelText);
    return img;
}

bool ImportPictures(const RgbImage& image, std::string& digits, std::string& error) {
    if (image.Height != 20 || image.Width < 20 || image.Width % 20 != 0) {
        error = "the image is " + Num(image.Width) + " x " + Num(image.Height) +
                "; it must be a row of 20 x 20 pictures: 20 pixels high and 20, 40, 60, ... "
                "wide";
        return false;
    }
    int count = image.Width / 20;
    std::string text;
    // A picture takes 20 lines of 22 characters, 20 digits and CR LF, which is 440.
    text.reserve(static_cast<size_t>(count) * 20 * 22);
    int bad = 0;
    std::string firstBad;
    // The pictures lie side by side in the image but one after another in the text, so all 20 rows
    // of one are finished before the next begins.
    for (int k = 1; k <= count; ++k)
        for (int j = 1; j <= 20; ++j) {
            for (int i = 1; i <= 20; ++i) {
                // Picture 2, pixel (3, 1) is image column 20 + 2 = 22 in row 0.
                uint32_t rgb =
                    image.Pixels[static_cast<size_t>(j - 1) * image.Width + (k - 1) * 20 + i - 1];
                int best = 0;
                long bestDist = LONG_MAX;
                for (int c = 0; c <= 9; ++c) {
                    long dr = static_cast<long>(rgb >> 16 & 0xFF) - (Palette[c] >> 16 & 0xFF);
                    long dg = static_cast<long>(rgb >> 8 & 0xFF) - (Palette[c] >> 8 & 0xFF);
                    long db = static_cast<long>(rgb & 0xFF) - (Palette[c] & 0xFF);
                    long d = dr * dr + dg * dg + db * db;
                    // The strict comparison lets the lower colour number win when two are equally
                    // near.
                    if (d < bestDist) {
                        bestDist = d;
                        best = c;
                    }
                }
                // Distances stay squared, so the limit is squared as well: 4096, a distance of
                // exactly 64, is still taken.
                if (bestDist > 64 * 64) {
                    // Only the first bad pixel is described in full. The scan goes on to count the
                    // others, and the digit appended for a bad pixel does no harm because the text
                    // is dropped below.
                    if (bad++ == 0) {
                        char hex[8];
                        std::snprintf(hex, sizeof hex, "%06X", rgb & 0xFFFFFF);
                        firstBad = "picture " + Num(k) + ", pixel (" + Num(i) + ", " + Num(j) +
                                   "): colour #" + hex + " is no game colour 0..9 (the nearest, " +
                                   Num(best) + " " + ColourNames[best] + ", lies " +
                                   Num(std::lround(std::sqrt(static_cast<double>(bestDist)))) +
                                   " away; at most 64 is taken)";
                    }
                }
                text += static_cast<char>('0' + best);
            }
            text += "\r\n";
        }
    if (bad > 0) {
        error = firstBad;
        if (bad > 1) error += "; " + Num(bad - 1) + " more such pixels";
        return false;
    }
    // Assigned only on success, so the caller's string is unchanged after a refusal.
    digits = std::move(text);
    return true;
}

// Expects the arguments without the program's name, and the result is the exit code. A known
// command with the wrong number of arguments falls through to the usage text and 2, while a lone
// request for help prints the same text to out and returns 0.
int RunArt(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return Usage(err);
    const std::string& command = args[0];
    if (args.size() == 1 && (command == "-h" || command == "--help" || command == "help")) {
        out << UsageText;
        return 0;
    }
    if (command == "render" && args.size() == 3) return Render(args[1], args[2], out, err);
    if (command == "map" && args.size() == 4) return Map(args[1], args[2], args[3], out, err);
    if (command == "import" && args.size() == 3) return Import(args[1], args[2], out, err);
    return Usage(err);
}
