/*
 * Carries level and picture files between raw bytes, structures that an editor page can change,
 * and JSON text for that page. Every check goes through the disk: the bytes are written as
 * levels.txt in the workspace's folder and the checker reads them from there. Opening a level file
 * uses that same route and then copies the checked levels into editable ones. Picture files opened
 * earlier stay in the folder, so they shape what later reads start from. The way back is separate
 * and touches no file: the page's packed text is unpacked into levels, which are then written out
 * as the bytes of a game file. Refusals come back as a flag with a reason in words.
 */
#include "editor/editor.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "art/art.h"
#include "data/cell_kinds.h"
#include "data/game_state.h"
#include "data/pictures.h"
#include "platform/files/files.h"
#include "platform/files/json.h"
#include "play/moves.h"

namespace fs = std::filesystem;

namespace leveledit {

namespace {

// Megabytes as an author reads them: whole ones plainly, others to two places, so that a
// size just past a limit never reads as the limit itself.
std::string Megabytes(size_t bytes) {
    char buf[32];
    // 16777216 bytes read "16 MB", while one byte more reads "16.00 MB".
    if (bytes % (1 << 20) == 0)
        std::snprintf(buf, sizeof buf, "%zu MB", bytes >> 20);
    else
        std::snprintf(buf, sizeof buf, "%.2f MB", static_cast<double>(bytes) / (1 << 20));
    return buf;
}

// 16777217 as 16,777,217.
std::string Grouped(size_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t k = 0; k < digits.size(); ++k) {
        // A comma goes before digit k when the digits left, this one included, are a multiple of
        // three: in 20000 that is at k = 2, giving 20,000. Testing k first keeps a number such as
        // 123456 from starting with a comma.
        if (k && (digits.size() - k) % 3 == 0) out += ',';
        out += digits[k];
    }
    return out;
}

// Flags are written 0 and 1.
const char* OutcomeName(levelcheck::Outcome o) {
    // There is no default label, so a compiler that warns of unhandled enumerators can point at a
    // newly added one. The empty string after the switch answers a value outside those listed.
    switch (o) {
    case levelcheck::Outcome::NotTried:
        return "not tried";
    case levelcheck::Outcome::Solved:
        return "solved";
    case levelcheck::Outcome::Unsolved:
        return "unsolved";
    case levelcheck::Outcome::Unsolvable:
        return "unsolvable";
    }
    return "";
}

// Findings about the file as a whole come with a null level, those about one level with that
// level. The count is written just when it is above 1, so the reader of the JSON must cope with
// its absence.
std::string FindingJson(const levelcheck::Level* level, const levelcheck::Finding& f) {
    return "{\"error\":" + std::string(f.Error ? "1" : "0") +
           ",\"line\":" + std::to_string(f.Line) + ",\"row\":" + std::to_string(f.Row) +
           ",\"rowTo\":" + std::to_string(f.RowTo) + ",\"col\":" + std::to_string(f.Col) +
           ",\"colTo\":" + std::to_string(f.ColTo) + ",\"text\":" + JsonText(f.Text) +
           ",\"words\":" + JsonText(levelcheck::FormatFinding(level, f)) +
           (f.Count > 1 ? ",\"count\":" + std::to_string(f.Count) : std::string()) + "}";
}

} // namespace

bool WritesCell(char c) {
    return KindOfChar(c) != nullptr;
}

// The file calls take an error code instead of throwing, and the code is not examined here: a
// folder that could not be made shows up later, when something is written to it or read from it.
Workspace::Workspace(const std::string& folder, const std::string& picturesFrom) : folder(folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const PictureFileInfo& info : PictureFiles) {
        fs::path from = fs::path(picturesFrom) / info.Name, to = fs::path(folder) / info.Name;
        // When both folders are the same one, source and target are one file and the copy is
        // skipped. A target that does not exist yet counts as not equivalent, so it is copied.
        if (fs::exists(from, ec) && !fs::equivalent(from, to, ec))
            fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    }
    levels = (fs::path(folder) / "levels.txt").string();
}

// Although const, this replaces levels.txt on disk each time. Calls that share a folder must
// therefore run one after another, or one would check the other's bytes.
levelcheck::Report Workspace::Check(const std::string& bytes,
                                    const levelcheck::CheckOptions& options) const {
    // The checker reads the file the game would: a file that cannot be written is no file to
    // check, and the last one written must not be checked in its place.
    std::string why;
    if (!WriteWholeFile(levels.c_str(), bytes, why)) {
        levelcheck::Report report;
        report.Path = levels;
        report.OnlyLevel = options.OnlyLevel;
        report.FindingsOnly = options.FindingsOnly;
        report.Readable = false;
        levelcheck::Finding finding;
        finding.Text = "cannot be written for the check: " + why;
        report.FileFindings.push_back(finding);
        return report;
    }
    // The page lists every finding of a level: past a few of one kind, one sums up the rest.
    levelcheck::CheckOptions summing = options;
    summing.SumInLevel = true;
    return levelcheck::CheckLevelFile(levels, summing);
}

// The size and zero-byte tests come first and need no disk. A file refused by either leaves the
// caller's report as it was; past them, the report is filled even when the file is refused after
// all.
Opened Workspace::Open(const std::string& bytes, levelcheck::Report* checked) const {
    Opened opened;
    if (bytes.size() > MaxFileBytes) {
        opened.Why = "The file is " + Grouped(bytes.size()) + " bytes (" + Megabytes(bytes.size()) +
                     "), more than the " + Grouped(MaxFileBytes) + " bytes (" +
                     Megabytes(MaxFileBytes) +
                     ") a level file may have (a thousand levels are about 2.5 MB), so it was not "
                     "opened.";
        return opened;
    }
    // A zero byte or two is any other character to the game, and names may hold them (the
    // editor saves them so); a binary file holds them by the hundred in what would be rows.
    size_t head = std::min<size_t>(bytes.size(), 8000), zeros = 0, line = 0;
    for (size_t k = 0; k < head; ++k) {
        if (bytes[k] == '\r') ++line;
        if (bytes[k] == '\0' && line % (Rows + 1) != 0) ++zeros;
    }
    // More than one zero byte in a hundred refuses the file: of 8000 bytes, 80 still pass and 81
    // do not. An empty file gives 0 > 0, so it goes on to get its own message below.
    if (zeros * 100 > head) {
        opened.Why = "The file holds many zero bytes near its start: it is a binary file, not a "
                     "level file.";
        return opened;
    }
    levelcheck::CheckOptions options;
    options.FindingsOnly = true;
    options.MaxLevels = MaxLevels;
    // report is another name for the caller's object when one was given, and for the local one
    // otherwise, so the code below fills and reads either in the same way.
    levelcheck::Report own, &report = checked ? *checked : own;
    report = Check(bytes, options);
    if (report.TooManyLevels) {
        opened.Why = "The file holds more than " + Grouped(MaxLevels) +
                     " levels, more than the editor opens (each level it holds takes room in the "
                     "page's memory), so it was not opened. lairs-check reads it whole.";
        return opened;
    }
    if (!report.Readable || report.Levels.empty()) {
        std::string why;
        // The most exact reason wins: no bytes at all, then the checker's own words for an error
        // at the very start, and last a file that ends before its first level.
        if (bytes.empty())
            why = "The file is empty: it holds no level.";
        else if (!report.FileFindings.empty() && report.FileFindings.front().Error &&
                 report.FileFindings.front().Line <= 1)
            why = "The file holds no level the game can read: " + report.FileFindings.front().Text +
                  ".";
        else
            why = "The file holds no level: its first line is \"End.\".";
        opened.Why = why;
        return opened;
    }
    for (const levelcheck::Level& level : report.Levels) {
        EditLevel e;
        e.Name = level.Name;
        for (int j = 0; j < Rows; ++j) {
            // The length of the row's own line. With 57 characters there, columns 0 to 56 are the
            // level's own and 57 to 59 are marked as borrowed.
            int own = level.RowLengths[j];
            for (int i = 0; i < Columns; ++i) {
                char c = level.Taken[j][i];
                // The cast matters where char is signed: byte 200 would be negative and count as a
                // control character. A control character that does write a cell is kept, since
                // replacing it would change the level.
                if (!WritesCell(c) && static_cast<unsigned char>(c) < 32 && c != '\t')
                    c = Unwritten;
                e.Cells[j][i] = c;
                e.Borrowed[j][i] = i >= own;
            }
        }
        opened.Levels.push_back(e);
    }
    opened.Ok = true;
    return opened;
}

// When this returns false, bytes holds the levels before the refused one and no "End." line, so it
// must not be used as a file.
bool Save(const std::vector<EditLevel>& levels, std::string& bytes, std::string& why) {
    bytes.clear();
    why.clear();
    for (size_t k = 0; k < levels.size(); ++k) {
        const EditLevel& level = levels[k];
        std::string which = "level " + std::to_string(k + 1);
        if (level.Name.find_first_of("\r\x1A") != std::string::npos) {
            why = "The name of " + which +
                  " holds a carriage return or byte 26, which would end its line or the file.";
            return false;
        }
        if (level.Name == "End.") {
            why = "The name of " + which +
                  " is \"End.\": the game would end the levels there. Rename it first.";
            return false;
        }
        bytes += level.Name + "\r\n";
        // Rows go out at full width, borrowed characters included, so a saved row no longer
        // depends on what the line buffer held. A level takes its name, 2 bytes for that line's
        // end, and 40 times 62 bytes of rows.
        for (const auto& row : level.Cells) {
            for (char c : row) {
                // Levels that come from Unpack have not been through the replacement in Open, so
                // it is done here too. A carriage return left in a cell would split its row and
                // shift all the lines after it.
                unsigned char b = static_cast<unsigned char>(c);
                bytes += (b < 32 && c != '\t') ? Unwritten : c;
            }
            bytes += "\r\n";
        }
    }
    // An empty list of levels gives this line alone, which Open refuses as holding no level.
    bytes += "End.\r\n";
    return true;
}

// Names end at the first carriage return, but cells are counted, not searched, so they may hold
// any byte. With the name "Ab" the return is at 2, the cells are 3 to 2402, and the next name
// starts at 2403. An empty text is valid and gives no levels; after false, levels holds those read
// before the fault.
bool Unpack(const std::string& packed, std::vector<EditLevel>& levels) {
    levels.clear();
    size_t at = 0;
    while (at < packed.size()) {
        size_t cr = packed.find('\r', at);
        // The test for npos must come first. Once a return is found, cr + 1 is at most the size,
        // so the subtraction cannot wrap round.
        if (cr == std::string::npos || packed.size() - (cr + 1) < size_t{Rows * Columns})
            return false;
        EditLevel level;
        level.Name = packed.substr(at, cr - at);
        const char* cells = packed.data() + cr + 1;
        for (int j = 0; j < Rows; ++j)
            std::copy(cells + j * Columns, cells + (j + 1) * Columns, level.Cells[j].begin());
        levels.push_back(level);
        at = cr + 1 + Rows * Columns;
    }
    return true;
}

// The name is matched against the game's picture files before it becomes part of a path, so
// another name writes nothing. The new bytes must be on disk before they can be read as pictures,
// so the old ones are held in memory and put back if the write or the read fails.
OpenedPictures Workspace::OpenPictures(const std::string& name, const std::string& bytes) const {
    OpenedPictures opened;
    if (PicturesByName(name) == 0) {
        opened.Why = name + " is none of the game's picture files.";
        return opened;
    }
    if (bytes.size() > (size_t{1} << 20)) {
        opened.Why = "The file is " + Megabytes(bytes.size()) +
                     ", and a picture file of the game is some 10 KB, so it was not opened.";
        return opened;
    }
    if (bytes.find('\0') != std::string::npos) {
        opened.Why = "The file holds zero bytes: it is a binary file, not a picture file.";
        return opened;
    }
    std::string path = (fs::path(folder) / name).string();
    std::string before, why;
    ReadWholeFile(path.c_str(), before, why); // none there: an empty one comes back
    if (!WriteWholeFile(path.c_str(), bytes, why)) {
        // The reason is put into words before the old bytes go back, because that write uses the
        // same why.
        opened.Why = "The file could not be written where it is read: " + why + ".";
        WriteWholeFile(path.c_str(), before, why);
        return opened;
    }
    PictureFile file;
    std::string error;
    if (!ReadPictureFile(path, file, error)) {
        opened.Why = "The file could not be read as " + name + ": " + error + ".";
        if (!WriteWholeFile(path.c_str(), before, why))
            opened.Why += " The one before it could not be put back: " + why + ".";
        return opened;
    }
    opened.Ok = true;
    opened.Pictures = file.Pictures;
    opened.Warnings = file.Warnings;
    return opened;
}

std::string SavePictures(const std::vector<DigitPicture>& pictures) {
    std::string out;
    for (const DigitPicture& p : pictures)
        for (int row = 1; row <= 20; ++row) {
            // At takes the column first and counts both from 1. The remainder keeps each pixel to
            // one digit, so that a line stays 20 characters long.
            for (int col = 1; col <= 20; ++col) out += static_cast<char>('0' + p.At(col, row) % 10);
            out += "\r\n";
        }
    return out;
}

std::string PicturesJson(const OpenedPictures& opened) {
    std::string out =
        "{\"ok\":" + std::string(opened.Ok ? "1" : "0") + ",\"why\":" + JsonText(opened.Why);
    // All pictures share one string, 400 digits each, row by row. Column 3 of row 2 in the second
    // picture is at 400 + 20 + 2 = 422.
    std::string pixels;
    for (const DigitPicture& p : opened.Pictures)
        for (int row = 1; row <= 20; ++row)
            for (int col = 1; col <= 20; ++col)
                pixels += static_cast<char>('0' + p.At(col, row) % 10);
    out +=
        ",\"count\":" + std::to_string(opened.Pictures.size()) + ",\"pixels\":" + JsonText(pixels);
    out += ",\"warnings\":[";
    for (size_t k = 0; k < opened.Warnings.size(); ++k)
        out += (k ? "," : "") + JsonText(opened.Warnings[k]);
    return out + "]}";
}

// A level that is not solved gives an empty path. Replaying every prefix costs n(n + 1) / 2 frames
// in all: a solution of 200 frames plays 20,100.
std::vector<PathStep> SolutionPath(const levelcheck::Level& level) {
    std::vector<PathStep> path;
    const std::string& frames = level.Result.Frames;
    if (level.Result.Result != levelcheck::Outcome::Solved) return path;
    // Each frame played from the start again, so that a repeated key after a page flip is
    // played exactly as PlayFrames plays it.
    levelcheck::Map before = level.Loaded;
    for (size_t n = 1; n <= frames.size(); ++n) {
        // The map and the position start afresh each time, since PlayFrames moves them on to the
        // end of the frames it is given.
        levelcheck::Map map = level.Loaded;
        levelcheck::Position p = level.Start;
        levelcheck::PlayFrames(map, p, frames.substr(0, n));
        PathStep s;
        s.Key = frames[n - 1];
        s.Col = p.Col;
        s.Row = p.Row;
        const PathStep* last = path.empty() ? nullptr : &path.back();
        int lastCol = last ? last->Col : level.Start.Col,
            lastRow = last ? last->Row : level.Start.Row;
        // The first step is compared with the level's start, later ones with the step before.
        s.Flipped = !SamePage(lastCol, lastRow, p.Col, p.Row);
        for (int col = 1; col <= Columns; ++col)
            for (int row = 1; row <= Rows; ++row) {
                // Comparing with the map one frame earlier shows the push. A block going from
                // column 10 to 11 in row 5 makes (11,5) a Block, which sets To, and (10,5)
                // something else, which sets From. Without a change all four stay 0, which is no
                // cell, as cells count from 1.
                uint8_t was = before.At(col, row), now = map.At(col, row);
                if (was == now) continue;
                if (now == Block) {
                    s.ToCol = col;
                    s.ToRow = row;
                } else {
                    s.FromCol = col;
                    s.FromRow = row;
                }
            }
        before = map;
        path.push_back(s);
    }
    return path;
}

// withPaths makes this much slower for long solutions, because each solved level is replayed by
// SolutionPath.
std::string ReportJson(const levelcheck::Report& report, bool withPaths) {
    std::string out = "{\"readable\":" + std::string(report.Readable ? "1" : "0");
    out += ",\"file\":[";
    for (size_t k = 0; k < report.FileFindings.size(); ++k)
        out += (k ? "," : "") + FindingJson(nullptr, report.FileFindings[k]);
    out += "],\"levels\":[";
    for (size_t n = 0; n < report.Levels.size(); ++n) {
        const levelcheck::Level& level = report.Levels[n];
        const levelcheck::Solution& s = level.Result;
        out += n ? "," : "";
        out += "{\"number\":" + std::to_string(level.Number) +
               ",\"line\":" + std::to_string(level.Line) + ",\"name\":" + JsonText(level.Name);
        // Where the level writes no cell, the cell the levels before leave: row by row, as
        // digits (only for a level with such cells).
        std::string kept;
        // This pass just finds out whether there is such a cell; repeating the resize changes
        // nothing. The start's character is left out: it writes no cell, yet it is not reported as
        // kept.
        for (int j = 0; j < Rows; ++j)
            for (int i = 0; i < Columns; ++i)
                if (!WritesCell(level.Taken[j][i]) && level.Taken[j][i] != StartChar)
                    kept.resize(static_cast<size_t>(Rows * Columns), '-');
        // Taken counts from 0 with the row first, Loaded from 1 with the column first: j = 2, i =
        // 4 is character 124 and Loaded.At(5, 3). Cells the level writes itself stay '-'.
        if (!kept.empty())
            for (int j = 0; j < Rows; ++j)
                for (int i = 0; i < Columns; ++i)
                    if (!WritesCell(level.Taken[j][i]) && level.Taken[j][i] != StartChar)
                        kept[static_cast<size_t>(j * Columns + i)] =
                            static_cast<char>('0' + level.Loaded.At(i + 1, j + 1) % 10);
        if (!kept.empty()) out += ",\"kept\":" + JsonText(kept);
        out += ",\"start\":[" + std::to_string(level.Start.Col) + "," +
               std::to_string(level.Start.Row) + "]";
        // (a tape skips such a level with a key of its first frame, not the skip word)
        out += ",\"endsAtOnce\":" + std::string(level.EndsAtOnce ? "1" : "0");
        out += ",\"findings\":[";
        for (size_t k = 0; k < level.Findings.size(); ++k)
            out += (k ? "," : "") + FindingJson(&level, level.Findings[k]);
        out += "],\"result\":" + JsonText(OutcomeName(s.Result)) +
               ",\"moves\":" + std::to_string(s.Moves) + ",\"frames\":" + JsonText(s.Frames) +
               ",\"fewest\":" + (s.ProvedFewest ? "1" : "0") +
               ",\"states\":" + std::to_string(s.States) + ",\"why\":" + JsonText(s.Why);
        // Each step is an array in fixed order: column, row, page flip, then the block's from and
        // to cells. The key is left out, as step k belongs to character k of "frames".
        if (withPaths && s.Result == levelcheck::Outcome::Solved) {
            out += ",\"path\":[";
            std::vector<PathStep> path = SolutionPath(level);
            for (size_t k = 0; k < path.size(); ++k) {
                const PathStep& p = path[k];
                out += (k ? ",[" : "[") + std::to_string(p.Col) + "," + std::to_string(p.Row) +
                       "," + (p.Flipped ? "1" : "0") + "," + std::to_string(p.FromCol) + "," +
                       std::to_string(p.FromRow) + "," + std::to_string(p.ToCol) + "," +
                       std::to_string(p.ToRow) + "]";
            }
            out += "]";
        }
        out += "}";
    }
    out += "],\"text\":" + JsonText(levelcheck::FormatReport(report)) + "}";
    return out;
}

// For a refused file the list of levels is empty and "why" holds the reason.
std::string OpenedJson(const Opened& opened) {
    std::string out = "{\"ok\":" + std::string(opened.Ok ? "1" : "0") +
                      ",\"why\":" + JsonText(opened.Why) + ",\"levels\":[";
    for (size_t n = 0; n < opened.Levels.size(); ++n) {
        const EditLevel& level = opened.Levels[n];
        // Both strings run row by row with one character a cell, so the same index means the same
        // cell in each.
        std::string cells, borrowed;
        for (int j = 0; j < Rows; ++j)
            for (int i = 0; i < Columns; ++i) {
                cells += level.Cells[j][i];
                borrowed += level.Borrowed[j][i] ? '1' : '0';
            }
        out += (n ? "," : "") + std::string("{\"name\":") + JsonText(level.Name) +
               ",\"cells\":" + JsonText(cells) + ",\"borrowed\":" + JsonText(borrowed) + "}";
    }
    return out + "]}";
}

} // namespace leveledit
