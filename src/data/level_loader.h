// Level rows: 40 lines of 60 characters, one character per map cell.
#pragma once
#include <cstdint>

#include "data/game_state.h"
#include "platform/files/textfile.h"

// The line "End." exactly, where a name is due: no level follows.
bool IsLevelTerminator(const LineText& name);

// Reads the 40 row lines of a level's block into the line buffer, one after another; after
// each read, each(row, ended) with the row's number (1..40), its characters the buffer's first
// 60. ended: the readable content had ended before this read, so the row was an empty line.
template <class Each>
void ReadLevelRows(TextFile& file, LineText& buffer, CallSite site, Each&& each) {
    for (int row = 1; row <= MapRows; ++row) {
        bool ended = ContentEnded(file);
        ReadLine(file, buffer, site);
        each(row, ended);
    }
}

// What a level's rows mark besides their cells: the start and the lairs.
struct LevelMarks {
    bool StartRead = false; // a start was read; the last one counts
    int StartCol = 0, StartRow = 0;
    int Lairs = 0; // every lair read; the first 16 have a zombie
    int8_t LairCol[MaxZombies] = {}, LairRow[MaxZombies] = {};
};

// Row `row`'s 60 characters onto the map: a cell kind's character sets its cell, a start or a
// lair is marked, any other character leaves the cell as it was.
void ApplyLevelRow(CellMap& map, int row, const char* chars, LevelMarks& marks);
// After the last row: a player never starts inside a wall, block or exit left by the level
// before, so the start's cell becomes Empty.
void FinishLevelRows(CellMap& map, const LevelMarks& marks);

// Reads the 40 row lines of the current block into the map, the player's start and the
// zombie table. Characters that stand for no cell leave the cell as it was.
void LoadLevelMap();
