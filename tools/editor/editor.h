// The level editor's work: a level file's bytes read into levels the editor can change, written
// back as the game reads them, checked and solved by lairs-check's own reader, findings and
// solver. The checker reads files, so the editor keeps one folder of its own (a copy of the
// picture files, which the game reads into the line buffer before the first level) and writes
// the text it checks there as levels.txt.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "check/check.h"
#include "data/game_state.h"

namespace leveledit {

constexpr int Columns = levelcheck::Columns, Rows = levelcheck::Rows;
// Larger files are refused unread: a level file of a thousand levels is about 2.5 MB.
constexpr size_t MaxFileBytes = size_t{16} << 20;
// Nor are more levels than this opened: a file of small levels (a name and 40 short rows each)
// holds many in 16 MB. Twice the most a link holds, and three times a 16 MB file of whole ones.
constexpr size_t MaxLevels = 20000;
// The character written for a cell left unwritten whose own character cannot stand in a text
// line (a zero byte, a line end, byte 26).
constexpr char Unwritten = '.';

struct EditLevel {
    std::string Name;
    // Each cell's character as the file holds it, [row 0..39][column 0..59]: a cell kind's
    // character, the start's, or any other, which stands for no cell and leaves the cell as the
    // level before left it.
    std::array<std::array<char, Columns>, Rows> Cells{};
    // The row line was shorter than this: the game took the character from what the line
    // buffer still held.
    std::array<std::array<bool, Columns>, Rows> Borrowed{};
    bool operator==(const EditLevel&) const = default;
};

// True for the characters that write a cell (the start's writes none).
bool WritesCell(char c);

struct Opened {
    bool Ok = false;
    std::string Why; // when not Ok: one sentence for the author
    std::vector<EditLevel> Levels;
};

struct OpenedPictures {
    bool Ok = false;
    std::string Why;
    std::vector<DigitPicture> Pictures; // colours 0..9, as the game reads them
    std::vector<std::string> Warnings;  // lairs-art's
};

// The folder the checker's files live in: picturesFrom is the game's Chars folder.
class Workspace {
  public:
    Workspace(const std::string& folder, const std::string& picturesFrom);
    const std::string& LevelsPath() const { return levels; }

    // Reads a level file's bytes as the game reads them. Refused: more than MaxFileBytes, zero
    // bytes among the first 8000 (a binary file), no level before "End." or the end. The
    // checker's report of the bytes, read to open them, goes to report when one is given.
    Opened Open(const std::string& bytes, levelcheck::Report* report = nullptr) const;
    // The reader, the findings and (when options ask for it) the solver over these bytes.
    levelcheck::Report Check(const std::string& bytes,
                             const levelcheck::CheckOptions& options) const;

    // One of the game's picture files by its name, read as lairs-art reads it (from the line
    // buffer the files before it leave). The bytes stay in the folder, so that what is read
    // after it (the levels too) starts from what it leaves; a file refused leaves the one before.
    OpenedPictures OpenPictures(const std::string& name, const std::string& bytes) const;

  private:
    std::string folder, levels;
};

// The file the game reads: each level's name line and its 40 rows of 60, CR LF after every
// line, "End." after the last level. False, with the reason, when a name cannot be written
// (a carriage return or byte 26 in it, or the name "End.", which would end the file there).
bool Save(const std::vector<EditLevel>& levels, std::string& bytes, std::string& why);

// The levels as the page hands them over: for each level its name, a carriage return, then its
// 2400 cell characters row by row. False when the text does not divide so.
bool Unpack(const std::string& packed, std::vector<EditLevel>& levels);

// A picture file the game reads: each picture as 20 lines of 20 digits, CR LF after each.
std::string SavePictures(const std::vector<DigitPicture>& pictures);
std::string PicturesJson(const OpenedPictures& opened);

// One frame of a solution played on the level: where the player stands after it, and the block
// it pushed (0 when none).
struct PathStep {
    char Key = 0; // as in Solution::Frames
    int Col = 0, Row = 0;
    bool Flipped = false;
    int FromCol = 0, FromRow = 0, ToCol = 0, ToRow = 0;
};
std::vector<PathStep> SolutionPath(const levelcheck::Level& level);

// A report's findings and solutions as JSON for the page, each finding with the command line's
// own words. withPaths adds each solved level's path.
std::string ReportJson(const levelcheck::Report& report, bool withPaths);
std::string OpenedJson(const Opened& opened);

} // namespace leveledit
