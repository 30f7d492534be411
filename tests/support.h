// Helpers for tests that run whole games headless in a folder of their own.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "tape_run.h"

// A failed check on a run's end names it as the dump does.
inline void PrintTo(RunEnd end, std::ostream* os) {
    *os << RunEndName(end);
}

// The repository's root.
std::string SourceDir();

// A file's bytes (none when it cannot be read).
std::string ReadAll(const std::string& path);

// The rows of a table of cases in tests/cases/ that the page's tests read too: each line's
// words, blank lines and those that begin with # left out. No rows when the file cannot be read.
std::vector<std::vector<std::string>> CaseTable(const std::string& name);

// A scratch game folder: a copy of the shipped game/ (Chars/ and the stroked fonts), whose
// files a test may replace. Removed again at the end of the test.
class GameDir {
  public:
    GameDir();
    ~GameDir();
    GameDir(const GameDir&) = delete;
    GameDir& operator=(const GameDir&) = delete;

    const std::string& Path() const { return path; }
    // Writes a file below the folder, bytes exactly as given.
    void Write(const std::string& relative, const std::string& bytes) const;
    void Remove(const std::string& relative) const;
    // Replaces the file with a FIFO that no one writes to: opening it plainly would hang.
    void MakeFifo(const std::string& relative) const;
    // Runs a whole game from the tape text in this folder (the tape must be well-formed).
    RunResult Run(const std::string& tapeText, int64_t maxFrames = DefaultMaxFrames) const;

  private:
    std::string path;
};

// Lines joined with CR LF after each.
std::string CrLf(const std::vector<std::string>& lines);

// A 60 x 40 level: every cell '0' unless set, optionally ringed by walls.
struct LevelMap {
    std::vector<std::string> Rows;
    explicit LevelMap(bool ringOfWalls = true);
    // Column and row counted from 1, as the game counts them.
    LevelMap& Set(int col, int row, char c);
    // The block: the name line then the 40 rows.
    std::vector<std::string> Block(const std::string& name) const;
};

// A level file of these blocks followed by "End.".
std::string LevelFile(const std::vector<std::vector<std::string>>& blocks);

// The pixel at (x, y) of the screen after the last run.
int PixelAt(int x, int y);
