// Reading a level file as the game reads it, and what the author is told about it.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "check/internal.h"
#include "data/cell_kinds.h"
#include "data/game_state.h"
#include "data/level_loader.h"
#include "data/pictures.h"
#include "platform/files/files.h"
#include "platform/files/textfile.h"
#include "play/countdown.h"

namespace fs = std::filesystem;

namespace levelcheck {

namespace {

constexpr CallSite CheckSite = {0, 0};

// What cells keep when the level writes nothing there.
std::string KeptCells(const Map& before, int row, int col, int colTo, bool firstLevel) {
    if (firstLevel) return "Empty (0), as no level comes before";
    uint8_t first = before.At(col, row);
    bool same = true;
    std::string digits;
    for (int c = col; c <= colTo; ++c) {
        same = same && before.At(c, row) == first;
        digits += static_cast<char>('0' + before.At(c, row) % 10);
    }
    return same ? CodeName(first) : "\"" + digits + "\"";
}

// ---------------------------------------------------------------------------------------------
// The file's lines as the game's reader splits them, read forward through a buffer of fixed
// size: of each line its length in full, its first bytes and where its first lone line feeds
// stand. Memory stays bounded whatever one line holds, as the game's own reader's does.

constexpr size_t KeptLineBytes = 256; // of each line: more than a name or a row needs
constexpr size_t KeptLineFeeds = 8;   // lone line feeds named one by one in a line

struct ScannedLine {
    std::string Head;           // the first KeptLineBytes bytes
    size_t Length = 0;          // bytes in all, the line end not counted
    std::vector<size_t> LoneLf; // the first KeptLineFeeds positions of LFs without a CR
    size_t LoneLfCount = 0;     // all of them
};

class LineScanner {
  public:
    explicit LineScanner(FILE* f) : file(f) {}
    // The next line of the readable content; false when it has ended (at the end of the file
    // or a byte 26).
    bool Next(ScannedLine& line) {
        line = ScannedLine{};
        int c = Peek();
        if (c == EOF || c == 26) return false;
        ++lines;
        for (;;) {
            c = Peek();
            if (c == EOF || c == 26) {
                lastEndedByCr = false;
                return true;
            }
            Take();
            if (c == '\r') {
                if (Peek() == '\n') Take();
                lastEndedByCr = true;
                return true;
            }
            if (c == '\n' && line.LoneLfCount++ < KeptLineFeeds) line.LoneLf.push_back(line.Length);
            if (line.Head.size() < KeptLineBytes) line.Head += static_cast<char>(c);
            ++line.Length;
        }
    }
    size_t Lines() const { return lines; }
    // The last line ended with a CR, before whatever came next.
    bool LastEndedByCr() const { return lastEndedByCr; }

  private:
    int Peek() {
        if (at == filled) {
            at = 0;
            filled = std::fread(buffer.data(), 1, buffer.size(), file);
            if (filled == 0) return EOF;
        }
        return static_cast<unsigned char>(buffer[at]);
    }
    void Take() { ++at; }

    FILE* file;
    std::vector<char> buffer = std::vector<char>(65536);
    size_t at = 0, filled = 0;
    size_t lines = 0;
    bool lastEndedByCr = false;
};

// What a first pass over the bytes tells before the levels are read.
struct FileShape {
    bool ByteOrderMark = false;
    bool LineFeed = false, CarriageReturn = false; // in the readable content
    bool Stopped = false;                          // a byte 26 ends the content
    uint64_t ContentEnd = 0, Size = 0;
};

FileShape ShapeOf(FILE* f) {
    FileShape shape;
    unsigned char head[3] = {};
    std::vector<char> chunk(65536);
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) {
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = static_cast<unsigned char>(chunk[i]);
            if (shape.Size + i < 3) head[shape.Size + i] = c;
            if (shape.Stopped) continue;
            if (c == 26) {
                shape.Stopped = true;
                shape.ContentEnd = shape.Size + i;
                continue;
            }
            shape.LineFeed = shape.LineFeed || c == '\n';
            shape.CarriageReturn = shape.CarriageReturn || c == '\r';
        }
        shape.Size += n;
    }
    if (!shape.Stopped) shape.ContentEnd = shape.Size;
    shape.ByteOrderMark = shape.Size >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
    return shape;
}

bool ReadableFile(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return false;
    std::ifstream in(p, std::ios::binary);
    return static_cast<bool>(in);
}

// The game reads its picture files, in their order, into the same line buffer before the first
// level; a short row of the first level shows what they left there.
void SeedFromPictures(const fs::path& dir, LineText& buffer) {
    for (const PictureFileInfo& pic : PictureFiles) {
        fs::path p = dir / pic.Name;
        if (!ReadableFile(p)) return; // the game would stop here; the levels are never read
        TextFile file;
        OpenTextFile(file, p.string().c_str(), CheckSite);
        for (int j = 0; j < 20 * pic.Pictures; ++j) ReadLine(file, buffer, CheckSite);
        CloseTextFile(file, CheckSite);
    }
}

// ---------------------------------------------------------------------------------------------
// The level as the game loads it.

// The loader's rules over the taken characters. The start's own cell becomes Empty; without a
// start the player stays where he was.
void LoadTaken(const Level& level, Map& map, Position& player) {
    LevelMarks marks;
    for (int j = 1; j <= Rows; ++j) ApplyLevelRow(map.Cells, j, level.Taken[j - 1].data(), marks);
    FinishLevelRows(map.Cells, marks);
    if (marks.StartRead) player = {marks.StartCol, marks.StartRow};
}

struct RowRead {
    ScannedLine Raw; // the line; empty for a row read after the content ended
    bool PastEnd = false;
    int Reach = 0; // how far rows of this file had filled the line buffer before this one
};

void NameFindings(Level& level, const ScannedLine& line) {
    auto warn = [&](std::string text) { level.Findings.push_back({false, 0, 0, 0, 0, 0, text}); };
    const std::string& name = level.Name; // its first KeptLineBytes bytes
    if (line.LoneLfCount > 0)
        level.Findings.push_back({true, 0, 0, 0, 0, 0,
                                  "the name line holds a line feed without a carriage return: "
                                  "the game reads on to the next carriage return as one line",
                                  true});
    if (line.Length == 0) warn("the name is empty: the intro screen stays black");
    if (line.Length > static_cast<size_t>(LineLimit))
        warn("the name is " + std::to_string(line.Length) +
             " characters long (the game shows the first 60)");
    std::string folded;
    for (char c : name)
        if (c != ' ' && c != '\t') folded += static_cast<char>(std::tolower(c));
    if (folded == "end." && line.Length == name.size())
        warn("the name reads almost like the terminator \"End.\", but is a level to the game");
    if (line.Length == static_cast<size_t>(Columns) &&
        std::all_of(name.begin(), name.end(), IsLevelChar))
        level.Findings.push_back(
            {false, 0, 0, 0, 0, 0,
             "the name looks like a row of the map: is the block before it a row short?", true});
}

void RowFindings(Level& level, const std::vector<RowRead>& rows, const Map& before,
                 bool firstLevel) {
    auto add = [&](bool error, int row, int col, int colTo, std::string text, bool shifts = false) {
        level.Findings.push_back({error, 0, row, 0, col, colTo == col ? 0 : colTo, text, shifts});
    };
    for (int j = 1; j <= Rows; ++j) {
        const RowRead& r = rows[j - 1];
        if (r.PastEnd) {
            std::string text = j == 1 ? "the file ends before the block's first row"
                                      : "the file ends after row " + std::to_string(j - 1);
            text += ": the game reads rows " + std::to_string(j) + "..40 as empty lines, each ";
            text += "repeating what the line buffer holds";
            level.Findings.push_back({true, 0, j, Rows, 0, 0, text});
            break;
        }
    }
    for (int j = 1; j <= Rows; ++j) {
        const RowRead& r = rows[j - 1];
        const auto& taken = level.Taken[j - 1];
        int len = r.PastEnd ? 0 : static_cast<int>(std::min<size_t>(r.Raw.Length, INT_MAX));
        int own = std::min(len, Columns); // columns that this row's own characters fill
        if (!r.PastEnd) {
            if (r.Raw.Length == 4 && r.Raw.Head == "End.")
                add(true, j, 0, 0,
                    "\"End.\" stands where row " + std::to_string(j) + " is due: the block is " +
                        Plural(Rows + 1 - j, "row", "rows") +
                        " short, and the game reads the terminator as a row",
                    true);
            else if (len > Columns)
                add(true, j, Columns + 1, 0,
                    "row is " + std::to_string(len) +
                        " characters long (the game uses the first 60)");
            else if (len < Columns) {
                std::string held(taken.begin() + len, taken.end());
                std::string text =
                    "row is " + std::to_string(len) + " characters long (for " +
                    (len + 1 == Columns ? "column 60"
                                        : "columns " + std::to_string(len + 1) + "..60") +
                    " the game takes what the line buffer still holds: " + Quoted(held);
                // Positions no row of this file has reached hold what the picture files
                // left there, or nothing.
                size_t fresh = static_cast<size_t>(std::max(r.Reach, len));
                if (fresh < static_cast<size_t>(Columns)) {
                    bool none = std::all_of(taken.begin() + static_cast<long>(fresh), taken.end(),
                                            [](char c) { return c == '\0'; });
                    text += none ? (r.Reach > len ? ", partly never filled by any line"
                                                  : ", never filled by any line")
                                 : ", left there by the picture files read before the levels";
                }
                add(true, j, len + 1, 0, text + ")");
            }
            for (size_t p : r.Raw.LoneLf)
                add(true, j, static_cast<int>(std::min<size_t>(p, INT_MAX - 1)) + 1, 0,
                    "a line feed without a carriage return: the game reads it as a character "
                    "and takes the next line as part of this row",
                    true);
            if (r.Raw.LoneLfCount > r.Raw.LoneLf.size())
                add(true, j, 0, 0,
                    std::to_string(r.Raw.LoneLfCount - r.Raw.LoneLf.size()) +
                        " more line feeds without a carriage return in this row",
                    true);
        }
        // Characters that stand for no cell, in runs of the same character.
        for (int i = 1; i <= Columns;) {
            char c = taken[i - 1];
            if (IsLevelChar(c)) {
                ++i;
                continue;
            }
            bool fromRow = i <= own;
            int to = i;
            while (to < Columns && taken[to] == c && (to + 1 <= own) == fromRow) ++to;
            std::string kept = KeptCells(before, j, i, to, firstLevel);
            if (fromRow) {
                if (c != '\n')
                    add(true, j, i, to,
                        CharName(c) + " stands for no cell, so the game leaves " +
                            (to > i ? "the cells as they were: " : "the cell as it was: ") + kept);
            } else {
                add(false, j, i, to,
                    std::string(to > i ? "the cells carry" : "the cell carries") +
                        " over from the level before, as the line buffer holds " + CharName(c) +
                        " there: " + kept);
            }
            i = to + 1;
        }
    }
}

void StartFindings(Level& level) {
    std::vector<Position> starts;
    std::vector<Position> lairs;
    for (int j = 1; j <= Rows; ++j)
        for (int i = 1; i <= Columns; ++i) {
            char c = level.Taken[j - 1][i - 1];
            if (c == StartChar) starts.push_back({i, j});
            if (c == LevelCharOf(Lair)) lairs.push_back({i, j});
        }
    if (lairs.size() > static_cast<size_t>(MaxZombies)) {
        Position p = lairs[MaxZombies];
        level.Findings.push_back({true, 0, p.Row, 0, p.Col, 0,
                                  "lair 17 of " + std::to_string(lairs.size()) +
                                      ": a level holds at most 16 lairs, and the game gives no "
                                      "zombie to the 17th and later ones"});
    }
    if (starts.empty()) {
        level.Findings.push_back(
            {true, 0, 0, 0, 0, 0,
             "no start (\"2\"): the player starts where the level before left him"});
        return;
    }
    // Each later start is pointed at; the game takes the last in reading order.
    Position first = starts.front(), last = starts.back();
    auto at = [](Position p) {
        return "row " + std::to_string(p.Row) + ", column " + std::to_string(p.Col);
    };
    for (size_t k = 1; k < starts.size(); ++k)
        level.Findings.push_back(
            {true, 0, starts[k].Row, 0, starts[k].Col, 0,
             "another start after the one at " + at(first) + ": the game uses the last one, " +
                 (k + 1 == starts.size() ? std::string("this one") : "at " + at(last))});
    if (last.Col > PageColumns || last.Row > PageRows)
        level.Findings.push_back({true, 0, last.Row, 0, last.Col, 0,
                                  "the start lies outside the first page (columns 1..16, rows "
                                  "1..10); the game opens on the page that holds it"});
}

// The outer ring: open cells let the player walk along the edge; blocks and lairs there sit
// where a push or a zombie step would leave the map.
void RingFindings(Level& level) {
    const Map& m = level.Loaded;
    auto kindOf = [&](int col, int row) -> int {
        uint8_t c = m.At(col, row);
        if (Walkable(c)) return 1;
        if (c == Block) return 2;
        if (c == Lair) return 3;
        return 0;
    };
    auto text = [&](int kind, uint8_t code, bool many) -> std::string {
        if (kind == 1)
            return std::string("the outer ring is open here (") + CodeName(code) +
                   "): nothing stops the player at the map's edge";
        if (kind == 2) return many ? "blocks on the map's edge" : "a block on the map's edge";
        return many ? "lairs on the map's edge: their zombies start at the edge"
                    : "a lair on the map's edge: its zombie starts at the edge";
    };
    for (int row : {1, Rows})
        for (int i = 1; i <= Columns;) {
            int kind = kindOf(i, row);
            int to = i;
            while (to < Columns && kindOf(to + 1, row) == kind &&
                   (kind != 1 || m.At(to + 1, row) == m.At(i, row)))
                ++to;
            if (kind)
                level.Findings.push_back(
                    {false, 0, row, 0, i, to == i ? 0 : to, text(kind, m.At(i, row), to > i)});
            i = to + 1;
        }
    for (int col : {1, Columns})
        for (int j = 2; j < Rows;) {
            int kind = kindOf(col, j);
            int to = j;
            while (to < Rows - 1 && kindOf(col, to + 1) == kind &&
                   (kind != 1 || m.At(col, to + 1) == m.At(col, j)))
                ++to;
            if (kind)
                level.Findings.push_back(
                    {false, 0, j, to == j ? 0 : to, col, 0, text(kind, m.At(col, j), to > j)});
            j = to + 1;
        }
}

// What a compact report keeps of the levels read so far: where the first finding that shifts
// the reading stands, and how many of each kind it has kept.
struct CompactKeeping {
    bool Shifted = false;
    int LevelNumber = 0, Row = 0;
    std::map<std::string, int> Listed;
    std::map<std::string, int> Reasons; // 1 + its place in the report's Reasons
};

// A checked level as a compact report keeps it: none of its cells, and of its findings only
// those FormatReport lists (the others counted), none at all of a level the report leaves out.
void KeepCompact(Report& report, Level& level, bool shown, CompactKeeping& keeping) {
    std::vector<std::array<char, Columns>>().swap(level.Taken);
    std::vector<int>().swap(level.RowLengths);
    level.Loaded.LetGo();
    if (!level.Result.Why.empty()) {
        int& at = keeping.Reasons[level.Result.Why];
        if (at == 0) {
            report.Reasons.push_back(level.Result.Why);
            at = static_cast<int>(report.Reasons.size());
        }
        level.WhyAt = at;
        std::string().swap(level.Result.Why);
    }
    std::vector<Finding> kept;
    for (Finding& f : shown ? level.Findings : kept) {
        if (keeping.Shifted &&
            !(f.Row != 0 && level.Number == keeping.LevelNumber && f.Row == keeping.Row)) {
            ++(f.Error ? report.UnkeptShiftedErrors : report.UnkeptShiftedWarnings);
            continue;
        }
        if (f.Shifts && !keeping.Shifted) {
            keeping.Shifted = true;
            keeping.LevelNumber = level.Number;
            keeping.Row = f.Row;
        }
        std::string key = AlikeKey(f);
        if (keeping.Listed[key]++ >= ListedAlike) {
            ++report.Unkept[key];
            continue;
        }
        kept.push_back(std::move(f));
    }
    level.Findings = std::move(kept);
}

// Of the level's findings of one kind past the first ListedAlike, one finding under the last
// one kept sums up the rest: how many, in which rows.
void SumInLevel(Level& level) {
    struct Sum {
        size_t After = 0; // the place in kept of the last one kept
        Finding Summed;
    };
    std::map<std::string, int> seen;
    std::map<std::string, Sum> sums;
    std::vector<Finding> kept;
    for (Finding& f : level.Findings) {
        std::string key = AlikeKey(f);
        if (++seen[key] <= ListedAlike) {
            kept.push_back(std::move(f));
            sums[key].After = kept.size();
            continue;
        }
        Finding& s = sums[key].Summed;
        if (s.Count == 1 && s.Text.empty()) {
            s.Error = f.Error;
            s.Row = f.Row;
            s.Count = 0;
        }
        ++s.Count;
        if (f.Row > s.Row) s.RowTo = std::max(s.RowTo, f.RowTo ? f.RowTo : f.Row);
        s.Text = Plural(s.Count, f.Error ? "more error" : "more warning",
                        f.Error ? "more errors" : "more warnings") +
                 " like the one above, not listed";
    }
    std::vector<std::pair<size_t, Finding>> inserts;
    for (auto& [key, sum] : sums)
        if (!sum.Summed.Text.empty()) inserts.emplace_back(sum.After, std::move(sum.Summed));
    std::stable_sort(inserts.begin(), inserts.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [after, summed] : inserts)
        kept.insert(kept.begin() + static_cast<long>(after), std::move(summed));
    level.Findings = std::move(kept);
}

} // namespace

const std::string& WhyOf(const Report& report, const Level& level) {
    if (level.WhyAt > 0 && static_cast<size_t>(level.WhyAt) <= report.Reasons.size())
        return report.Reasons[static_cast<size_t>(level.WhyAt - 1)];
    return level.Result.Why;
}

const Map& HeldMap::Get() const {
    static const Map blank;
    return held ? *held : blank;
}

Report CheckLevelFile(const std::string& path, const CheckOptions& options) {
    Report report;
    report.Path = path;
    report.OnlyLevel = options.OnlyLevel;
    report.FindingsOnly = options.FindingsOnly;
    auto fileError = [&](int line, std::string text) {
        report.FileFindings.push_back({true, line, 0, 0, 0, 0, std::move(text)});
    };
    // A folder, a FIFO or a device is refused at once, without waiting on it.
    OpenResult opened = OpenRegularFile(path.c_str());
    if (opened.Problem == OpenProblem::Folder) {
        report.Readable = false;
        fileError(0, "is a directory, not a level file");
        return report;
    }
    if (opened.Problem != OpenProblem::None) {
        report.Readable = false;
        fileError(0, std::string("cannot be read: ") + (opened.Problem == OpenProblem::System
                                                            ? std::strerror(opened.Error)
                                                            : OpenProblemText(opened)));
        return report;
    }
    // Read twice, forward each time, through buffers of fixed size: first the bytes' shape,
    // then the lines beside the game's own reader.
    std::unique_ptr<FILE, int (*)(FILE*)> held(opened.File, std::fclose);
    FileShape shape = ShapeOf(held.get());
    std::rewind(held.get());
    LineScanner scanner(held.get());
    if (shape.ByteOrderMark)
        report.FileFindings.push_back(
            {false, 1, 0, 0, 0, 0,
             "the file begins with a UTF-8 byte-order mark (bytes EF BB BF, which some editors "
             "write): the game reads them as the first three characters of the first line"});
    if (shape.LineFeed && !shape.CarriageReturn) {
        fileError(1, "the lines end with line feeds alone: the game needs a carriage return "
                     "before each, and reads this whole file as one line");
        report.ReadWhole = false;
        return report;
    }

    LineText rowBuffer, nameBuffer;
    SeedFromPictures(fs::path(path).parent_path(), rowBuffer);
    TextFile file;
    OpenTextFile(file, path.c_str(), CheckSite);
    size_t consumed = 0; // lines of the readable content the reader has taken
    // The line the reader has just taken; empty for a read after the content ended.
    auto took = [&](ScannedLine& line, bool pastEnd) {
        line = ScannedLine{};
        if (pastEnd) return;
        scanner.Next(line);
        ++consumed;
    };

    Map world;
    Position player;
    int reach = 0;
    bool terminated = false;
    CompactKeeping keeping;
    for (;;) {
        if (ContentEnded(file)) {
            std::string text = "the file ends without the line \"End.\"";
            text +=
                report.Levels.empty() ? "" : " after level " + std::to_string(report.Levels.size());
            text += " (the game ends the levels here as it would at \"End.\")";
            fileError(static_cast<int>(consumed) + 1, text);
            break;
        }
        Level level;
        size_t nameAt = consumed;
        bool pastEnd = ContentEnded(file);
        ReadLine(file, nameBuffer, CheckSite);
        ScannedLine nameLine;
        took(nameLine, pastEnd);
        level.Name = nameLine.Head;
        if (IsLevelTerminator(nameBuffer)) {
            terminated = true;
            break;
        }
        if (options.MaxLevels && report.Levels.size() >= options.MaxLevels) {
            report.TooManyLevels = true;
            CloseTextFile(file, CheckSite);
            return report;
        }
        level.Number = static_cast<int>(report.Levels.size()) + 1;
        level.Line = static_cast<int>(nameAt) + 1;
        std::vector<RowRead> rows(Rows);
        ReadLevelRows(file, rowBuffer, CheckSite, [&](int row, bool ended) {
            size_t j = static_cast<size_t>(row - 1);
            rows[j].Reach = reach;
            rows[j].PastEnd = ended;
            took(rows[j].Raw, ended);
            reach = std::max(reach, static_cast<int>(rowBuffer.Length));
            std::copy(rowBuffer.Chars, rowBuffer.Chars + Columns, level.Taken[j].begin());
            level.RowLengths[j] =
                rows[j].PastEnd ? -1
                                : static_cast<int>(std::min<size_t>(rows[j].Raw.Length, INT_MAX));
        });
        Map before = world;
        NameFindings(level, nameLine);
        RowFindings(level, rows, before, level.Number == 1);
        StartFindings(level);
        LoadTaken(level, world, player);
        level.Loaded = world;
        level.Start = player;
        RingFindings(level);
        level.EndsAtOnce = ExitNear(world, player);
        if (level.EndsAtOnce)
            level.Findings.push_back(
                {false, 0, 0, 0, 0, 0, "an exit is next to the start: the level ends at once"});
        if (!options.FindingsOnly &&
            (options.OnlyLevel == 0 || options.OnlyLevel == level.Number)) {
            level.Result = Solve(world, player, options.Limits);
            if (level.Result.Result == Outcome::Solved) {
                PlayFrames(world, player, level.Result.Frames);
                if (level.Result.CountedFrames >= CountdownFrames)
                    level.Findings.push_back(
                        {false, 0, 0, 0, 0, 0,
                         "the way takes " + std::to_string(level.Result.CountedFrames) +
                             " counted frames: the countdown runs out after " +
                             std::to_string(CountdownFrames) +
                             " and the zombies, which the solver leaves out, come out"});
            }
        }
        // Top to bottom, left to right; what concerns the whole level first.
        std::stable_sort(level.Findings.begin(), level.Findings.end(),
                         [](const Finding& a, const Finding& b) {
                             return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
                         });
        if (options.SumInLevel) SumInLevel(level);
        if (options.Compact)
            KeepCompact(report, level, options.OnlyLevel == 0 || options.OnlyLevel == level.Number,
                        keeping);
        report.Levels.push_back(std::move(level));
    }
    CloseTextFile(file, CheckSite);

    // The lines after "End.", counted on.
    size_t unread = 0;
    bool blank = true;
    for (ScannedLine rest; scanner.Next(rest); ++unread) blank = blank && rest.Length == 0;
    if (terminated && unread > 0) {
        if (!blank)
            report.FileFindings.push_back({false, static_cast<int>(consumed) + 1, 0, 0, 0, 0,
                                           Plural(static_cast<int>(unread), "line", "lines") +
                                               " after \"End.\" the game never reads"});
    }
    if (shape.Stopped && shape.ContentEnd + 1 < shape.Size) {
        size_t lines = scanner.Lines();
        size_t line = lines == 0 ? 1 : lines;
        if (lines > 0 && scanner.LastEndedByCr()) ++line; // the byte 26 opens a line of its own
        fileError(static_cast<int>(std::min<size_t>(line, INT_MAX)),
                  "byte 26 ends the file for the game: the " +
                      std::to_string(shape.Size - shape.ContentEnd - 1) +
                      " bytes after it are never read");
    }
    return report;
}

} // namespace levelcheck
