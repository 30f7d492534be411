/*
 * Turns a level's text rows into map cells, zombie entries and the player's place. LoadLevelMap
 * hands each row to ApplyLevelRow, which notes the start and the lairs in a LevelMarks, and calls
 * FinishLevelRows after the last row. The map is not cleared first, so cells that no row sets keep
 * their earlier codes.
 */
#include "data/level_loader.h"

#include <algorithm>
#include <cstring>

#include "data/cell_kinds.h"

bool IsLevelTerminator(const LineText& name) {
    return name.Length == 4 && std::memcmp(name.Chars, "End.", 4) == 0;
}

void ApplyLevelRow(CellMap& map, int row, const char* chars, LevelMarks& marks) {
    for (int col = 1; col <= MapColumns; ++col) {
        char c = chars[col - 1];
        if (const CellKind* kind = KindOfChar(c)) {
            map[col - 1][row - 1] = kind->Code;
            // Lairs beyond the sixteenth are still lairs, but have no zombie.
            if (kind->Code == Lair && marks.Lairs++ < MaxZombies) {
                // The test above has already counted this lair: the first makes Lairs 1 and goes
                // to index 0.
                marks.LairCol[marks.Lairs - 1] = static_cast<int8_t>(col);
                marks.LairRow[marks.Lairs - 1] = static_cast<int8_t>(row);
            }
        } else if (c == StartChar) {
            marks.StartRead = true;
            marks.StartCol = col;
            marks.StartRow = row;
        }
    }
}

void FinishLevelRows(CellMap& map, const LevelMarks& marks) {
    if (marks.StartRead) map[marks.StartCol - 1][marks.StartRow - 1] = Empty;
}

void LoadLevelMap() {
    Game.ZombieCount = 0;
    LevelMarks marks;
    ReadLevelRows(Game.LevelFile, Game.LineBuffer, {0x0D08, 0x0041}, [&](int row, bool) {
        ApplyLevelRow(Game.WorldMap, row, Game.LineBuffer.Chars, marks);
        while (Game.ZombieCount < std::min(marks.Lairs, MaxZombies)) {
            ++Game.ZombieCount;
            ZombieEntry& z = Zombie(Game.ZombieCount);
            z.Col = marks.LairCol[Game.ZombieCount - 1];
            z.Row = marks.LairRow[Game.ZombieCount - 1];
            z.Stopped = 0;
        }
    });
    // Without a start the page and the player's place stay as they were.
    if (!marks.StartRead) return;
    // The page that holds the start is the one shown first.
    Game.PageOriginCol = static_cast<int16_t>(PageColumns * ((marks.StartCol - 1) / PageColumns));
    Game.PageOriginRow = static_cast<int16_t>(PageRows * ((marks.StartRow - 1) / PageRows));
    // Start column 35 gives origin 16 * (34 / 16) = 32 and page column 3; column 16 still gives
    // origin 0.
    Game.PageCol = static_cast<int16_t>(marks.StartCol - Game.PageOriginCol);
    Game.PageRow = static_cast<int16_t>(marks.StartRow - Game.PageOriginRow);
    FinishLevelRows(Game.WorldMap, marks);
}
