// Whole level maps with their tiles.
#include <algorithm>

#include "art/internal.h"
#include "data/cell_kinds.h"
#include "data/level_loader.h"

using namespace artdetail;

namespace {

// --- Map geometry ---

constexpr int MapLeft = 36;
constexpr int MapTop = 60;
constexpr int MapRight = 24;
// The 60 columns make four pages of 16, 16, 16 and 12, with three gutters between them and one on
// each outer side, hence 5. The 40 rows come to four pages and the same 5.
constexpr int MapWidth = MapColumns * MapCellSize + 5 * MapGutter;
constexpr int MapHeight = MapRows * MapCellSize + 5 * MapGutter;

// The page picture the game draws for a level character, 0 for none.
int TileOf(char c) {
    // A character without a cell kind and a kind without a page picture both come out as 0, which
    // DrawTileCell paints as an empty cell.
    const CellKind* kind = KindOfChar(c);
    return kind ? kind->PagePicture : 0;
}

void DrawHatch(ArtImage& img, int x0, int y0) {
    // The sum x + y is constant along a diagonal, so two pixels of every six give slanted stripes.
    // Image coordinates, not cell ones, let the stripes run on from one hatched cell to the next.
    for (int y = y0; y < y0 + MapCellSize; ++y)
        for (int x = x0; x < x0 + MapCellSize; ++x)
            img.Set(x, y, (x + y) % 6 < 2 ? HatchLine : HatchGround);
}

// tiles is indexed by the tile number itself, so entry 0 is never looked at and the array must
// reach to the highest tile asked for.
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
    int x = x0 + (MapCellSize - w + 1) / 2, y = y0 + 6;
    FillRect(img, x - 1, y - 1, w + 1, 9, 0);
    DrawText(img, x, y, text, colour);
}

void DrawStartMark(ArtImage& img, int x0, int y0) {
    FillRect(img, x0, y0, MapCellSize, MapCellSize, 0);
    Outline(img, x0, y0, MapCellSize, MapCellSize, StartMark);
    Outline(img, x0 + 1, y0 + 1, MapCellSize - 2, MapCellSize - 2, StartMark);
    CellLabel(img, x0, y0, "S", StartMark);
}

void DrawLairMark(ArtImage& img, int x0, int y0, const DigitPicture* tiles, int number) {
    DrawTileCell(img, x0, y0, tiles, PagePicture(Lair));
    // Lairs are numbered from 1 in reading order. Those past MaxZombies get no zombie and change
    // colour, which the warning in ReadLevelBlock calls red.
    uint8_t colour = number <= MaxZombies ? LairMark : 12;
    Outline(img, x0, y0, MapCellSize, MapCellSize, colour);
    CellLabel(img, x0, y0, Num(number), colour);
}

struct CellPos {
    int Col, Row;
};

std::string PosText(CellPos p) {
    return "row " + Num(p.Row) + ", column " + Num(p.Col);
}

// What a level's characters make of the map.
struct LevelSummary {
    std::vector<CellPos> Starts, Lairs;
    int CellsKept = 0;
};

// Scans row by row, left to right. Both lists keep that order, and callers lean on it:
// Starts.back() is the start that counts, and a lair's place in the list is its zombie's number.
LevelSummary Summarise(const LevelBlock& level) {
    LevelSummary s;
    for (int r = 1; r <= MapRows; ++r)
        for (int c = 1; c <= MapColumns; ++c) {
            char ch = level.Chars[r - 1][c - 1];
            if (ch == StartChar) s.Starts.push_back({c, r});
            if (ch == LevelCharOf(Lair)) s.Lairs.push_back({c, r});
            if (!CharacterSetsCell(ch)) ++s.CellsKept;
        }
    // Each start but the last leaves its cell as it was, so three starts add 2 to the count.
    s.CellsKept += s.Starts.size() > 1 ? static_cast<int>(s.Starts.size()) - 1 : 0;
    return s;
}

} // namespace

bool CharacterSetsCell(char c) {
    return IsLevelChar(c);
}

// Reads on to the end of the levels even after level n, because LevelCount and a missing "End."
// are known only there. False comes back with an error for a file that cannot be opened or a level
// past the last; oddities in the level itself go to its Warnings and still give true. n counts
// from 1.
bool ReadLevelBlock(const std::string& path, int n, LevelBlock& level, std::string& error) {
    if (!CheckReadable(path, error)) return false;
    level = LevelBlock{};
    level.Number = n;
    LineText buffer;
    BufferOrigins origins{};
    // The picture files must pass through the buffer first: a short row of the first level shows
    // what they left there.
    std::vector<std::string> before = PrimeBuffer(FolderOf(path), "levels.txt", buffer, origins);
    // One past the picture files' numbers: with three of them read, this file is source 4.
    const int self = static_cast<int>(before.size()) + 1;

    std::vector<int> shortRows;
    std::vector<int> fromPictures; // rows that take characters left by a picture file
    int endedAfterRow = -1;        // the last row the file had, once it has run out
    bool terminated = false;
    TextFile file;
    // Names get a buffer of their own, so that they do not overwrite what earlier rows left for
    // short ones.
    LineText name;
    OpenTextFile(file, path.c_str(), ToolSite);
    int count = 0;
    // A file that runs out where a name is due ends the levels as "End." does; an empty file
    // (or one that starts with byte 26) has run out before its first name.
    for (;;) {
        // Asked before the read, since after it the last real line would look like a read past the
        // end.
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
        ReadLevelRows(file, buffer, ToolSite, [&](int j, bool ended) {
            // Marked before the early return, because rows of other levels also overwrite the
            // picture files' remains in this buffer.
            for (int i = 0; i < buffer.Length; ++i) origins[static_cast<size_t>(i)] = self;
            if (!wanted) return;
            // Copies the full width whatever the line's length, so that the columns past a short
            // row hold the old characters the game would use.
            std::copy(buffer.Chars, buffer.Chars + MapColumns, level.Chars[j - 1].begin());
            if (ended) {
                if (endedAfterRow < 0) endedAfterRow = j - 1;
                return;
            }
            if (buffer.Length < MapColumns) shortRows.push_back(j);
            for (int i = 0; i < MapColumns; ++i) {
                int o = origins[static_cast<size_t>(i)];
                // Looks for remains that matter: written by a picture file (neither 0 nor this
                // file) and able to set a cell. One such column is enough to list the row.
                if (o != 0 && o != self && CharacterSetsCell(buffer.Chars[i])) {
                    fromPictures.push_back(j);
                    break;
                }
            }
        });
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

    // "row 3", "rows 3, 5 and 7", "rows 1, 2, ... 12 and 4 more"
    auto rowList = [](const std::vector<int>& rows) {
        std::string s = rows.size() == 1 ? "row " : "rows ";
        size_t shown = std::min<size_t>(rows.size(), 12);
        // The " and " depends on the full count, not on how many are shown, so a list of 16 rows
        // cut at 12 keeps its commas and then gets "and 4 more".
        for (size_t k = 0; k < shown; ++k)
            s += (k == 0 ? "" : k + 1 == rows.size() ? " and " : ", ") + Num(rows[k]);
        if (rows.size() > shown)
            s += " and " + Num(static_cast<long>(rows.size() - shown)) + " more";
        return s;
    };
    auto are = [](const std::vector<int>& rows) { return rows.size() == 1 ? " is" : " are"; };
    std::vector<std::string>& w = level.Warnings;
    LevelSummary s = Summarise(level);
    if (s.Starts.empty())
        w.push_back("no start ('2'): the player starts where the level before left him");
    if (s.Starts.size() > 1) {
        std::string all;
        for (size_t k = 0; k < s.Starts.size() && k < 8; ++k)
            all += (k ? "; " : "") + PosText(s.Starts[k]);
        w.push_back(Num(static_cast<long>(s.Starts.size())) + " starts ('2'): " + all +
                    "; the last one counts, the others leave their cells unset");
    }
    if (!s.Starts.empty()) {
        CellPos p = s.Starts.back();
        if (p.Col > PageColumns || p.Row > PageRows)
            w.push_back("the start at " + PosText(p) +
                        " lies outside the first page (columns 1..16, rows 1..10); the game "
                        "opens on the page that holds it");
    }
    if (s.Lairs.size() > MaxZombies)
        w.push_back(Num(static_cast<long>(s.Lairs.size())) + " lairs: only the first " +
                    Num(MaxZombies) + " have zombies (the others are marked in red)");
    if (!shortRows.empty())
        w.push_back(rowList(shortRows) + are(shortRows) +
                    " shorter than 60 characters: the missing columns repeat the characters of "
                    "longer lines before");
    if (!fromPictures.empty())
        w.push_back(rowList(fromPictures) + (fromPictures.size() == 1 ? " takes" : " take") +
                    " cells from characters the picture files left in the line buffer");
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

// col and row count from 1. Each full page before the cell adds a gutter to the outer one: column
// 16 has 15 / 16 = 0 extra, column 17 has 16 / 16 = 1.
ArtPoint MapCellOrigin(int col, int row) {
    return {MapLeft + MapGutter + (col - 1) * MapCellSize + MapGutter * ((col - 1) / PageColumns),
            MapTop + MapGutter + (row - 1) * MapCellSize + MapGutter * ((row - 1) / PageRows)};
}

// Lays out the legend, which fixes the height, makes the image, then draws title, rulers, cells,
// legend and summary. The legend draws tiles 1 to 6 whatever the level holds, so tiles must have
// entries up to index 6.
ArtImage RenderLevelMap(const LevelBlock& level, const DigitPicture* tiles) {
    LevelSummary s = Summarise(level);

    // The legend, laid out first to know the image's height.
    struct LegendItem {
        int Kind; // 1..6 a tile, 7 start, 8 lair, 9 hatch, 10 page border
        std::string Text;
    };
    std::vector<LegendItem> legend;
    for (int t = 1; t <= 6; ++t) legend.push_back({t, TileUse(t)});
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
        if (x + w > width - MapRight) {
            x = MapLeft;
            y += 28;
        }
        places.push_back({x, y});
        x += w;
    }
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
            DrawText(img, MapLeft - 4 - TextWidth(t), o.Y + 6, t, NoteText);
        }

    // The pages' borders are what shows between the cells.
    FillRect(img, MapLeft, MapTop, MapWidth, MapHeight, PageBorder);
    // {0, 0} matches no cell, as the loops below start at 1.
    CellPos start = s.Starts.empty() ? CellPos{0, 0} : s.Starts.back();
    // Counts up as lairs are met in reading order, the order of Summarise, so a number over
    // MaxZombies marks the same lairs the warning speaks of.
    int lairNumber = 0;
    for (int r = 1; r <= MapRows; ++r)
        for (int c = 1; c <= MapColumns; ++c) {
            char ch = level.Chars[r - 1][c - 1];
            ArtPoint o = MapCellOrigin(c, r);
            if (ch == LevelCharOf(Lair))
                DrawLairMark(img, o.X, o.Y, tiles, ++lairNumber);
            else if (ch == StartChar && c == start.Col && r == start.Row)
                DrawStartMark(img, o.X, o.Y);
            else if (KindOfChar(ch))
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
            // A strip as wide as the gutter, drawn on a black cell, stands for the border.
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
