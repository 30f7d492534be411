#include "play/frame_loop.h"

#include "data/game_state.h"
#include "display/cells.h"
#include "display/play_screen.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "play/countdown.h"
#include "play/typed_words.h"
#include "play/zombies.h"

FrameEnd PlayLoop() {
    DrawPlayScreen();
    for (;;) {
        FrameEnd end = RunFrame();
        // Every frame ends here, early or not, before the redraw or the screen it leads to.
        FrameDone();
        if (end == FrameEnd::PageRedraw)
            DrawPlayScreen();
        else if (end != FrameEnd::Continue)
            return end;
    }
}

FrameEnd RunFrame() {
    ShowPlayer();
    if (KeyAvailable()) {
        Game.FrameKey = ReadKey();
        AppendTypedKey(Game.FrameKey);
    }
    FrameEnd end = MatchTypedWords();
    if (end != FrameEnd::Continue) return end;
    HidePlayerDot();
    end = MovePlayer();
    if (end != FrameEnd::Continue) return end;
    end = AdvanceCountdown();
    if (end != FrameEnd::Continue) return end;
    if (ExitReached()) return FrameEnd::NextLevel;
    if (Game.ZombiesOut == 1) {
        end = AdvanceZombies();
        if (end != FrameEnd::Continue) return end;
    }
    Game.FrameKey = ' ';
    return FrameEnd::Continue;
}

namespace {
struct Direction {
    char Key;
    int StepCol, StepRow;
    int16_t Facing;
};

// Walk then push, down, up, left, right: the order the rules are tried in.
constexpr Direction Directions[] = {
    {'2', 0, +1, 1},
    {'8', 0, -1, 3},
    {'4', -1, 0, 4},
    {'6', +1, 0, 2},
};

bool Walkable(uint8_t code) {
    return code == Empty || code == ZombieCell;
}

// The walk bound: the player's cell before the step is not on the map's edge it steps towards.
bool WithinWalkBound(const Direction& d) {
    int col = PlayerMapCol(), row = PlayerMapRow();
    if (d.StepRow > 0) return row < MapRows;
    if (d.StepRow < 0) return row > 1;
    if (d.StepCol < 0) return col > 1;
    return col < MapColumns;
}

// Turns the page when the player has stepped off it; true then.
bool PageFlip() {
    if (Game.PageRow > PageRows) {
        Game.PageOriginRow += PageRows;
        Game.PageRow = 1;
    } else if (Game.PageRow < 1) {
        Game.PageOriginRow -= PageRows;
        Game.PageRow = PageRows;
    } else if (Game.PageCol < 1) {
        Game.PageOriginCol -= PageColumns;
        Game.PageCol = PageColumns;
    } else if (Game.PageCol > PageColumns) {
        Game.PageOriginCol += PageColumns;
        Game.PageCol = 1;
    } else {
        return false;
    }
    return true;
}

void StepPlayer(const Direction& d) {
    Game.PageCol = static_cast<int16_t>(Game.PageCol + d.StepCol);
    Game.PageRow = static_cast<int16_t>(Game.PageRow + d.StepRow);
}

// Walk, then push from wherever the walk left the player. True when the page turned.
bool WalkAndPush(const Direction& d) {
    int col = PlayerMapCol(), row = PlayerMapRow();
    if (Walkable(CellOrOutside(col + d.StepCol, row + d.StepRow)) && WithinWalkBound(d)) {
        Game.Facing = d.Facing;
        ErasePlayerCell();
        StepPlayer(d);
        DrawPlayer(Game.Facing);
        if (PageFlip()) return true;
    }
    col = PlayerMapCol();
    row = PlayerMapRow();
    int nCol = col + d.StepCol, nRow = row + d.StepRow;
    int bCol = col + 2 * d.StepCol, bRow = row + 2 * d.StepRow;
    // A block beyond the map's edge cannot be pushed: that cell counts as taken.
    if (CellOrOutside(nCol, nRow) == Block && Walkable(CellOrOutside(bCol, bRow))) {
        Game.Facing = d.Facing;
        Cell(nCol, nRow) = Empty;
        Cell(bCol, bRow) = Block;
        ErasePlayerCell();
        StepPlayer(d);
        ErasePlayerCell();
        DrawPlayer(Game.Facing);
        PaintCell(Game.PageCol + d.StepCol, Game.PageRow + d.StepRow, 3);
        if (PageFlip()) return true;
    }
    return false;
}
} // namespace

FrameEnd MovePlayer() {
    for (const Direction& d : Directions)
        if (Game.FrameKey == d.Key && WalkAndPush(d)) return FrameEnd::PageRedraw;
    return FrameEnd::Continue;
}

bool ExitReached() {
    for (int dc = -1; dc <= 1; ++dc)
        for (int dr = -1; dr <= 1; ++dr)
            if (CellOrOutside(PlayerMapCol() + dc, PlayerMapRow() + dr) == Exit) return true;
    return false;
}
