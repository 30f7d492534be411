// The player's moves as rules over a map: the four directions in the order they are tried,
// the walk, the push and the exit next to the player. The frame loop plays them on the game's
// map; the level checker plays them on its own.
#pragma once
#include <cstdint>

#include "data/game_state.h"

struct Direction {
    char Key;
    int StepCol, StepRow;
    int16_t Facing; // the player's sprite after a move this way
};

// Walk then push, down, up, left, right: the order the rules are tried in.
inline constexpr Direction Directions[] = {
    {'2', 0, +1, 1},
    {'8', 0, -1, 3},
    {'4', -1, 0, 4},
    {'6', +1, 0, 2},
};

// The cell one step on from (col, row) lets the player walk onto it.
inline bool CanWalk(const CellMap& map, int col, int row, const Direction& d) {
    return Walkable(CellOrOutside(map, col + d.StepCol, row + d.StepRow));
}

// A block lies one step on from (col, row) and the cell beyond it takes it. A block on the
// map's edge cannot be pushed off: the cell beyond counts as taken.
inline bool CanPush(const CellMap& map, int col, int row, const Direction& d) {
    return CellOrOutside(map, col + d.StepCol, row + d.StepRow) == Block &&
           TakesBlock(CellOrOutside(map, col + 2 * d.StepCol, row + 2 * d.StepRow));
}

// The push itself: the block's cell is left Empty, the cell beyond holds the block.
inline void PushBlock(CellMap& map, int col, int row, const Direction& d) {
    map[col + d.StepCol - 1][row + d.StepRow - 1] = Empty;
    map[col + 2 * d.StepCol - 1][row + 2 * d.StepRow - 1] = Block;
}

// An Exit lies in the 3 x 3 cells round (col, row); cells outside the map are skipped.
inline bool ExitNear(const CellMap& map, int col, int row) {
    for (int dc = -1; dc <= 1; ++dc)
        for (int dr = -1; dr <= 1; ++dr)
            if (CellOrOutside(map, col + dc, row + dr) == Exit) return true;
    return false;
}

// Two map cells lie on the same page: a step between them turns no page.
inline bool SamePage(int col, int row, int otherCol, int otherRow) {
    return (col - 1) / PageColumns == (otherCol - 1) / PageColumns &&
           (row - 1) / PageRows == (otherRow - 1) / PageRows;
}
