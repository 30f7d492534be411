// The level authors' checker: reads a level file as the game reads it, reports what the game
// would take silently but an author did not mean, and finds the fewest keys that play each level
// to its exit.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/game_state.h"

namespace levelcheck {

constexpr int Columns = MapColumns, Rows = MapRows;

// The cells as the game holds them, [column 1..60][row 1..40] through At.
struct Map {
    CellMap Cells = {};
    uint8_t& At(int col, int row) { return Cells[col - 1][row - 1]; }
    uint8_t At(int col, int row) const { return Cells[col - 1][row - 1]; }
    bool operator==(const Map&) const = default;
};

// A map position; (0, 0) before any level has set a start.
struct Position {
    int Col = 0, Row = 0;
    bool operator==(const Position&) const = default;
};

// One thing to tell the author. Row, Col and Line are 0 when they do not apply; RowTo and ColTo
// are set for a range of rows or columns. Shifts: from here on the game reads every line one
// out of step with the blocks (two rows read as one, a block a row short or long), so what is
// found after it follows from it.
struct Finding {
    bool Error = true;
    int Line = 0;
    int Row = 0, RowTo = 0, Col = 0, ColTo = 0;
    std::string Text;
    bool Shifts = false;
    int Count = 1; // more than one: it sums up findings of one kind in the level (SumInLevel)
};

// A level's map as play begins, held apart so that a compact report lets it go; it reads as the
// Map it holds (an empty one once let go).
class HeldMap {
  public:
    HeldMap& operator=(const Map& map) {
        held = std::make_shared<const Map>(map);
        return *this;
    }
    const Map& Get() const;
    operator const Map&() const { return Get(); }
    uint8_t At(int col, int row) const { return Get().At(col, row); }
    void LetGo() { held.reset(); }

  private:
    std::shared_ptr<const Map> held;
};

enum class Outcome { NotTried, Solved, Unsolved, Unsolvable };

// The bounds on states and time hold for the whole search of a level, all its passes together;
// the bound on memory holds for what the search holds at any moment (megabytes of 2^20 bytes).
struct SolveLimits {
    int64_t MaxStates = 5'000'000;
    double Seconds = 60;
    double MaxMegabytes = 1024;
};

struct Solution {
    Outcome Result = Outcome::NotTried;
    // One character a frame: the key typed in it, or '+' for a frame with no key typed, in
    // which the key of the page flip before it is played again.
    std::string Frames;
    int Moves = 0;             // keys typed
    int CountedFrames = 0;     // frames the countdown counts (all but the page flips)
    bool ProvedFewest = false; // the search ran until no shorter way was left
    int64_t States = 0;
    // For Unsolved and Unsolvable, and for a way not proved the fewest: what stopped the search
    // (which bound, for a search given up).
    std::string Why;
};

struct Level {
    int Number = 0;
    int Line = 0;     // the file line of its name
    std::string Name; // the name line as it stands in the file
    // The characters the game takes for each cell, [row 0..39][column 0..59] (none in a compact
    // report).
    std::vector<std::array<char, Columns>> Taken = std::vector<std::array<char, Columns>>(Rows);
    // The length of each row line as the file holds it; -1 for a row read after the file ended
    // (none in a compact report).
    std::vector<int> RowLengths = std::vector<int>(Rows);
    std::vector<Finding> Findings;
    HeldMap Loaded;  // the map as play begins, after the levels before were played (or skipped)
    Position Start;  // where the player stands as play begins
    bool EndsAtOnce; // an exit is next to the start: the first frame ends the level
    Solution Result;
    int WhyAt = 0; // in a compact report: 1 + the place of Result's Why among Reasons; 0: none
};

struct Report {
    std::string Path;
    // As CheckOptions had them: the report speaks of level OnlyLevel alone, or solves nothing.
    int OnlyLevel = 0;
    bool FindingsOnly = false;
    bool Readable = true; // false: nothing was read (FileFindings says why)
    // false: the checker stopped short of the levels the game would read (FileFindings says
    // why), so no tape can play them.
    bool ReadWhole = true;
    std::vector<Finding> FileFindings;
    std::vector<Level> Levels;
    // The file holds more levels than CheckOptions::MaxLevels: those past it were not read.
    bool TooManyLevels = false;
    // What a compact report counted and did not keep: of each kind of finding (by AlikeKey)
    // past the first few the report lists, and of all the findings the first one that shifts
    // the reading hides.
    std::map<std::string, int> Unkept;
    int UnkeptShiftedErrors = 0, UnkeptShiftedWarnings = 0;
    // A compact report's reasons why levels were not solved, each kept once: a level's own
    // Result.Why is then empty and WhyAt names its reason here (one string a level, among the
    // solver's passing buffers, holds more memory than the level's bytes).
    std::vector<std::string> Reasons;
};

// What stopped the search of the level, as its Result.Why or a compact report's Reasons say.
const std::string& WhyOf(const Report& report, const Level& level);

// How many findings of one kind the report lists before it sums up the others.
constexpr int ListedAlike = 4;
// Findings of one kind share this key: the same words but for their numbers and what they
// quote, the same weight and the same effect on the reading.
std::string AlikeKey(const Finding& finding);

struct CheckOptions {
    SolveLimits Limits;
    // 0: every level is solved, each played by its solution before the next is read. N: only
    // level N is solved, the levels before it skipped unplayed, as a tape from --level N has it.
    int OnlyLevel = 0;
    // No level is solved or played: the reader's findings alone.
    bool FindingsOnly = false;
    // For a report that is printed and then forgotten: each level's cells are let go once it is
    // checked, and of its findings only those FormatReport lists are kept (the others counted
    // in Unkept), so that memory follows the file's size, not its findings.
    bool Compact = false;
    // Of each level's findings of one kind, past the first ListedAlike, one finding sums up the
    // rest, so that a level holds a bounded number of findings whatever its rows hold.
    bool SumInLevel = false;
    // More levels than this are not read: TooManyLevels tells (0: no bound).
    size_t MaxLevels = 0;
};

// Reads and checks the whole file. The file must exist and be readable (Readable is false and
// nothing else is done otherwise).
Report CheckLevelFile(const std::string& path, const CheckOptions& options);

// The fewest keys from start until an exit ends the level; zombies and typed words left out.
Solution Solve(const Map& map, Position start, const SolveLimits& limits);

// Plays frames (as Solution::Frames has them) on the map: pushes change it, the player moves.
// The number of frames played until an exit ended the level, or -1 when none did.
int PlayFrames(Map& map, Position& player, const std::string& frames);

// An exit lies in the 3 x 3 cells round the position (cells outside the map are skipped).
bool ExitNear(const Map& map, Position p);

std::string FormatFinding(const Level* level, const Finding& finding);
// Every finding and every level's outcome, or with OnlyLevel that level's alone; the file's
// findings; a closing count. After the first finding that shifts the reading, the findings of
// the rows and levels after it are counted in one line, not listed; of the others, past the
// first ListedAlike of a kind, the rest are counted in a line under the last one listed.
std::string FormatReport(const Report& report);
// No errors, and every level that was to be solved is solved (with OnlyLevel: in that level
// and the file as a whole).
bool ReportPasses(const Report& report);

// The tape steps that play these frames, one key typed for each frame that has one.
std::string TapeSteps(const std::string& frames);
// A tape for lairs-replay from the title menu: every level's solution in turn up to the end
// screen (onlyLevel 0), or the levels before onlyLevel skipped and its solution played until
// the next intro or the end screen (the report must come from the same OnlyLevel). Empty,
// with the reason in error, when a level it needs has no solution.
std::string SolutionTape(const Report& report, int onlyLevel, std::string& error);

} // namespace levelcheck
