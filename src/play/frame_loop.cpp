#include "play/frame_loop.h"

#include <algorithm>

#include "data/game_state.h"
#include "display/cells.h"
#include "display/play_screen.h"
#include "platform/keys/keyboard.h"
#include "platform/time/clock.h"
#include "play/countdown.h"
#include "play/moves.h"
#include "play/typed_words.h"
#include "play/zombies.h"

FrameEnd PlayLoop() {
    DrawPlayScreen();
    for (;;) {
        int col = PlayerMapCol(), row = PlayerMapRow();
        FrameEnd end = RunFrame();
        // The frame after a step lights the player's dot on a cell of the minimap that may
        // have shown something else.
        bool stepped = PlayerMapCol() != col || PlayerMapRow() != row;
        if (end == FrameEnd::Continue && !stepped) ForeseeQuietFrames(CountQuietFrames());
        // Every frame ends here, early or not, before the redraw or the screen it leads to.
        PaceFrame();
        if (end == FrameEnd::PageRedraw)
            DrawPlayScreen();
        else if (end != FrameEnd::Continue)
            return end;
    }
}

int CountQuietFrames() {
    // The typed words matched nothing (or were put back to a blank), and the frame key is a
    // blank again: without a new key the words and the moves do nothing.
    return std::min(FramesBeforeNextSecond(), FramesBeforeZombiesMove());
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
    if (CanWalk(Game.WorldMap, col, row, d) && WithinWalkBound(d)) {
        Game.Facing = d.Facing;
        ErasePlayerCell();
        StepPlayer(d);
        DrawPlayer(Game.Facing);
        if (PageFlip()) return true;
    }
    col = PlayerMapCol();
    row = PlayerMapRow();
    if (CanPush(Game.WorldMap, col, row, d)) {
        Game.Facing = d.Facing;
        PushBlock(Game.WorldMap, col, row, d);
        ErasePlayerCell();
        StepPlayer(d);
        ErasePlayerCell();
        DrawPlayer(Game.Facing);
        PaintCell(Game.PageCol + d.StepCol, Game.PageRow + d.StepRow, PagePicture(Block));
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
    return ExitNear(Game.WorldMap, PlayerMapCol(), PlayerMapRow());
}
