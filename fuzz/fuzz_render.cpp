// lairs-art's contact sheets and level maps from fuzzed files. The input is cut at bytes 0x1E
// into a byte of choices (which picture file to draw, whether as shown, which level), then
// OUT_TEXT.txt, picture.txt, actor.txt and levels.txt; a file the input does not give is the
// shipped one. A file refused must say why; a sheet must show every picture at its place, a map
// every cell of the level with its tile, and the level's characters must be those lairs-check
// reads from the same files.
#include <cstdint>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "art/art.h"
#include "art/internal.h"
#include "check/check.h"
#include "data/cell_kinds.h"
#include "harness.h"

namespace {
const char* const Names[] = {"OUT_TEXT.txt", "picture.txt", "actor.txt", "levels.txt"};

// Whether the cell at o shows tile (0: empty, a dot in its corner); where it does not, x and y
// say the first pixel that differs. The harness's own loops need no sanitizer.
__attribute__((no_sanitize("address", "undefined"))) bool
CellDrawn(const ArtImage& map, ArtPoint o, const DigitPicture* tiles, int tile, int& x, int& y) {
    for (y = 0; y < MapCellSize; ++y)
        for (x = 0; x < MapCellSize; ++x) {
            uint8_t want = tile ? tiles[tile].Pixels[x][y] : x == 0 && y == 0 ? EmptyDot : 0;
            if (map.Pixels[static_cast<size_t>(o.Y + y) * map.Width + o.X + x] != want)
                return false;
        }
    return true;
}

__attribute__((no_sanitize("address", "undefined"))) void CheckPalette(const ArtImage& image,
                                                                       const char* what) {
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() != static_cast<size_t>(image.Width) * image.Height)
        fuzz::Fail("%s: an image of %d x %d with %zu pixels", what, image.Width, image.Height,
                   image.Pixels.size());
    for (uint8_t colour : image.Pixels)
        if (colour >= ArtColourCount) fuzz::Fail("%s: a pixel of colour %d", what, colour);
}

void CheckSheet(const std::string& path, bool asShown) {
    PictureFile file;
    std::string error;
    if (!ReadPictureFile(path, file, error)) {
        if (error.empty()) fuzz::Fail("%s refused without a word", path.c_str());
        return;
    }
    if ((file.Count != 5 && file.Count != 6 && file.Count != 12) ||
        file.Pictures.size() != static_cast<size_t>(file.Count))
        fuzz::Fail("%s read as %d pictures (%zu)", path.c_str(), file.Count, file.Pictures.size());
    ArtImage sheet = RenderContactSheet(file, asShown);
    CheckPalette(sheet, "the sheet");
    bool spaced = asShown && file.Count != 12;
    for (int k = 1; k <= file.Count; ++k) {
        ArtPoint o = SheetPictureOrigin(file.Count, k);
        const DigitPicture& p = file.Pictures[static_cast<size_t>(k - 1)];
        for (int j = 1; j <= 20; ++j)
            for (int i = 1; i <= 20; ++i) {
                int x = o.X + (i - 1) * SheetScale, y = o.Y + (j - 1) * SheetScale;
                if (p.At(i, j) > 9) fuzz::Fail("picture %d: a pixel of colour %d", k, p.At(i, j));
                // Spaced, a pixel is the top-left quarter of its place, black beside it.
                if (sheet.At(x, y) != p.At(i, j) ||
                    sheet.At(x + SheetScale - 1, y + SheetScale - 1) != (spaced ? 0 : p.At(i, j)))
                    fuzz::Fail("picture %d, pixel (%d, %d) is not drawn at its place", k, i, j);
            }
    }
}

void CheckMap(const std::string& path, int n) {
    LevelBlock level;
    std::string error;
    if (!ReadLevelBlock(path, n, level, error)) {
        if (error.empty()) fuzz::Fail("level %d refused without a word", n);
        return;
    }
    if (level.Number != n || level.LevelCount < n)
        fuzz::Fail("level %d read as %d of %d", n, level.Number, level.LevelCount);
    // The same file as lairs-check reads it.
    levelcheck::CheckOptions options;
    options.FindingsOnly = true;
    levelcheck::Report report = levelcheck::CheckLevelFile(path, options);
    if (report.Readable && report.ReadWhole && static_cast<int>(report.Levels.size()) >= n) {
        const levelcheck::Level& checked = report.Levels[static_cast<size_t>(n - 1)];
        for (int r = 1; r <= MapRows; ++r)
            for (int c = 1; c <= MapColumns; ++c)
                if (checked.Taken[r - 1][c - 1] != level.Chars[r - 1][c - 1])
                    fuzz::Fail("level %d, row %d, column %d: lairs-art reads %d, lairs-check %d", n,
                               r, c, level.Chars[r - 1][c - 1], checked.Taken[r - 1][c - 1]);
    }

    PictureFile tileFile;
    if (!ReadPictureFile("art/picture.txt", tileFile, error) || tileFile.Count != 6) return;
    DigitPicture tiles[7] = {};
    for (int k = 1; k <= 6; ++k) tiles[k] = tileFile.Pictures[static_cast<size_t>(k - 1)];
    ArtImage map = RenderLevelMap(level, tiles);
    CheckPalette(map, "the map");
    // A lair's number is written over it, in reading order; a number wider than the cell
    // (a level of a hundred lairs or more) reaches into the cells beside it.
    bool besideWideNumber[MapRows + 2][MapColumns + 2] = {};
    int lairs = 0;
    for (int r = 1; r <= MapRows; ++r)
        for (int c = 1; c <= MapColumns; ++c)
            if (level.Chars[r - 1][c - 1] == LevelCharOf(Lair) &&
                artdetail::TextWidth(std::to_string(++lairs)) > MapCellSize - 2)
                besideWideNumber[r][c - 1] = besideWideNumber[r][c + 1] = true;
    for (int r = 1; r <= MapRows; ++r)
        for (int c = 1; c <= MapColumns; ++c) {
            char ch = level.Chars[r - 1][c - 1];
            const CellKind* kind = KindOfChar(ch);
            // A lair carries its number; the start and cells left unset are marked otherwise.
            if (!kind || kind->Code == Lair || besideWideNumber[r][c]) continue;
            int x = 0, y = 0;
            if (!CellDrawn(map, MapCellOrigin(c, r), tiles, kind->PagePicture, x, y))
                fuzz::Fail("level %d, row %d, column %d ('%c'): pixel (%d, %d) is not its tile's",
                           n, r, c, ch, x, y);
        }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::PrepareScratchGame(argc, argv);
    fuzz::InScratchGame inside;
    mkdir("art", 0755);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts = fuzz::SplitParts(input, 5);
    uint8_t choices = parts[0].empty() ? 0 : static_cast<uint8_t>(parts[0][0]);
    fuzz::InScratchGame inside;
    for (int f = 0; f < 4; ++f)
        fuzz::WriteFile(std::string("art/") + Names[f],
                        static_cast<size_t>(f) + 1 < parts.size()
                            ? parts[static_cast<size_t>(f) + 1]
                            : fuzz::Shipped(std::string("Chars/") + Names[f]));
    std::string sheetPath = std::string("art/") + Names[(choices >> 3) % 3];
    bool asShown = choices & 4;
    int level = 1 + (choices & 3);
    CheckSheet(sheetPath, asShown);
    CheckMap("art/levels.txt", level);

    // The command line around them, up to the file it cannot write.
    std::ostringstream out, err;
    std::vector<std::string> args = {"render", sheetPath, "art/no/sheet.png"};
    if (asShown) args.insert(args.begin() + 1, "--as-shown");
    int code = RunArt(args, out, err);
    if (code != 1 || err.str().empty())
        fuzz::Fail("render to a folder that is not there: exit code %d: %s", code,
                   err.str().c_str());
    return 0;
}
