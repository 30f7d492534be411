// The contact sheets of the picture files.
#include <algorithm>

#include "art/internal.h"
#include "data/pictures.h"

using namespace artdetail;

namespace {

// Indexed by picture number, which counts from 1, so entry 0 is a filler that keeps PictureUse
// free of an offset.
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

// --- Sheet geometry ---

constexpr int SheetMargin = 24;
constexpr int SheetHeader = 40;
constexpr int SheetGap = 32;
constexpr int SheetLabelBand = 28; // the number above a picture
constexpr int SheetUseBand = 24;   // its use below
constexpr int SheetRowGap = 20;
constexpr int SheetPicture = 20 * SheetScale;
// From one row of pictures to the next: 28 + 24 + 20 = 72 pixels around a picture of 20 *
// SheetScale.
constexpr int SheetRowPitch = SheetLabelBand + SheetPicture + SheetUseBand + SheetRowGap;

std::string PictureUse(int count, int k) {
    if (count == 6) return TileUse(k);
    if (count == 12) return SpriteUses[k];
    return "";
}

} // namespace

namespace artdetail {

// The picture count stands for the kind of file: 5 title pictures, 6 map tiles, 12 actor sprites.
// Sprites are the kind drawn without gaps.
bool DrawnSpaced(const PictureFile& file) {
    return file.Count == 5 || file.Count == 6;
}

std::string SheetTitle(const PictureFile& file, bool asShown) {
    const char* what = file.Count == 5   ? "title pictures"
                       : file.Count == 6 ? "map tiles"
                                         : "actor sprites";
    std::string title = file.Name + ": " + Num(file.Count) + " " + what + " at ";
    // Cuts the four characters " at " off the end again to put the other wording there. The scale
    // is halved because the spaced pixels fill twice the width.
    if (asShown && DrawnSpaced(file))
        return title.substr(0, title.size() - 4) + " as the game shows them, at " +
               Num(SheetScale / 2) + "x";
    return title + Num(SheetScale) + "x";
}

} // namespace artdetail

// Matches the bare name exactly. 0 means an unknown name, and ReadPictureFile then goes by the
// number of lines.
int PicturesByName(const std::string& name) {
    for (const PictureFileInfo& info : PictureFiles)
        if (name == info.Name) return info.Pictures;
    return 0;
}

// Settles the picture count, primes the buffer as the game would have it, then reads 20 lines a
// picture through the game's reader, past the end of a short file if need be. Oddities in the
// digits become Warnings; false is for a file that cannot be opened or whose kind cannot be told.
bool ReadPictureFile(const std::string& path, PictureFile& file, std::string& error) {
    if (!CheckReadable(path, error)) return false;
    file = PictureFile{};
    file.Name = BaseName(path);
    int lines = CountLines(path);
    int count = PicturesByName(file.Name);
    // A known name decides the count whatever the length, so a short actor.txt still gives 12
    // pictures and a warning. Other names need exactly 20 lines a picture: 120 lines make 6.
    if (count == 0) {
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
    // For a file whose name the game does not know the list is empty, and self is 1.
    std::vector<std::string> before = PrimeBuffer(FolderOf(path), file.Name, buffer, origins);
    const int self = static_cast<int>(before.size()) + 1;

    const int needed = 20 * count;
    bool lineFeedTold = false;
    std::vector<std::string> notes;
    {
        // These lists add their "... and N more" line when destroyed, so the block must close
        // before notes is copied into the warnings.
        WarningList shortLines(notes, "short lines");
        WarningList strange(notes, "characters that are no digit");
        ReadLines(path, needed, buffer, origins, self, [&](int n, bool ended) {
            int k = (n - 1) / 20, j = (n - 1) % 20 + 1;
            for (int i = 1; i <= 20; ++i)
                file.Pictures[static_cast<size_t>(k)].At(i, j) = DigitColour(buffer.Chars[i - 1]);
            // Taken before the return for a file that has run out, so LastPixel is what the buffer
            // holds then too.
            if (n == needed) file.LastPixel = buffer.Chars[19];
            if (ended) return; // told once below
            int length = buffer.Length;
            if (length < 20) {
                std::string text = length == 0 ? "line " + Num(n) +
                                                     " is empty: its row repeats "
                                                     "the characters of the lines before it"
                                               : "line " + Num(n) + " has only " + Num(length) +
                                                     " characters: columns " + Num(length + 1) +
                                                     "..20 repeat those of longer lines before it";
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
            for (int i = 0; i < std::min(length, 20); ++i) {
                char c = buffer.Chars[i];
                // Told once however many lines have it, and kept out of the list of strange
                // characters.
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
        file.Warnings.push_back(TrailWarning(file.LastPixel, "line 240, column 20"));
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

// 5 pictures stand in one row, 6 in two rows of 3, 12 in three rows of 4.
int SheetColumns(int count) {
    return count == 5 ? 5 : count == 6 ? 3 : 4;
}

// k counts from 1, and the point is the picture's own corner, below its label band. Picture 5 of 6
// gives col = 4 % 3 = 1 and row = 4 / 3 = 1: second row, middle.
ArtPoint SheetPictureOrigin(int count, int k) {
    int cols = SheetColumns(count);
    int col = (k - 1) % cols, row = (k - 1) / cols;
    return {SheetMargin + col * (SheetPicture + SheetGap),
            SheetHeader + row * SheetRowPitch + SheetLabelBand};
}

ArtImage RenderContactSheet(const PictureFile& file, bool asShown) {
    int cols = SheetColumns(file.Count);
    int rows = (file.Count + cols - 1) / cols;
    int width = 2 * SheetMargin + cols * SheetPicture + (cols - 1) * SheetGap;
    int height = SheetHeader + rows * SheetRowPitch - SheetRowGap + SheetMargin / 2;
    ArtImage img(width, height, SheetBackdrop);
    DrawText(img, SheetMargin, 16, SheetTitle(file, asShown), LabelText);
    for (int k = 1; k <= file.Count; ++k) {
        ArtPoint o = SheetPictureOrigin(file.Count, k);
        // A thin frame two pixels out, with ticks every five picture pixels.
        Outline(img, o.X - 3, o.Y - 3, SheetPicture + 6, SheetPicture + 6, SheetFrame);
        for (int m = 1; m < 4; ++m) {
            int at = m * 5 * SheetScale;
            // Three pixels long and two wide, outside the frame, the ticks straddle the edge
            // between picture pixels 5 and 6, 10 and 11, 15 and 16.
            for (int t = 4; t <= 6; ++t) {
                img.Set(o.X + at - 1, o.Y - t, SheetFrame);
                img.Set(o.X + at, o.Y - t, SheetFrame);
                img.Set(o.X - t, o.Y + at - 1, SheetFrame);
                img.Set(o.X - t, o.Y + at, SheetFrame);
            }
        }
        const DigitPicture& picture = file.Pictures[static_cast<size_t>(k - 1)];
        if (asShown && DrawnSpaced(file)) {
            // The game puts a title picture's or tile's pixels on every other pixel of every
            // other row, black between (a page cell is cleared first): 40 x 40 at half the scale.
            constexpr int half = SheetScale / 2;
            // The black fill supplies the gaps. Pixel 20 starts at 2 * 19 = 38 halves and ends at
            // 39, inside the 40 the picture takes.
            FillRect(img, o.X, o.Y, SheetPicture, SheetPicture, 0);
            for (int j = 1; j <= 20; ++j)
                for (int i = 1; i <= 20; ++i)
                    FillRect(img, o.X + 2 * (i - 1) * half, o.Y + 2 * (j - 1) * half, half, half,
                             picture.At(i, j));
        } else {
            DrawPicture(img, o.X, o.Y, picture, SheetScale);
        }
        DrawText(img, o.X - 2, o.Y - SheetLabelBand, Num(k), LabelText, 2);
        std::string use = PictureUse(file.Count, k);
        if (!use.empty()) DrawText(img, o.X - 2, o.Y + SheetPicture + 10, use, NoteText);
    }
    return img;
}
