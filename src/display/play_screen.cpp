/*
 * Draws the play screen from the game state. DrawPlayScreen repaints everything without the
 * player, so ShowPlayer has to come after it; HidePlayerDot blackens the dot alone and leaves the
 * sprite.
 */
#include "display/play_screen.h"

#include "data/cell_kinds.h"
#include "data/game_state.h"
#include "display/cells.h"
#include "platform/screen/screen.h"

namespace {
// The offsets match the minimap's: map cell (1, 1) is pixel (578, 438).
void PlayerDot(int colour) {
    PutPixel(577 + PlayerMapCol(), 437 + PlayerMapRow(), colour);
}
} // namespace

void DrawPlayScreen() {
    ClearScreen();
    SetColour(2);
    Rectangle(576, 436, 639, 479);
    Rectangle(1, 1, 639, 400);
    // The minimap, a pixel a cell in the cell's code as a colour.
    Surface& s = DrawingSurface();
    for (int j = 1; j <= MapRows; ++j) {
        uint8_t* row = &s.Pixels[(437 + j) * ScreenWidth + 578];
        // Only the code's low four bits count: 18 would show as colour 2.
        for (int i = 1; i <= MapColumns; ++i) row[i - 1] = Cell(i, j) & 15;
    }
    SurfaceTouch(s, {578, 438, 578 + MapColumns, 438 + MapRows});
    for (int row = 1; row <= PageRows; ++row)
        for (int col = 1; col <= PageColumns; ++col) {
            int mapCol = Game.PageOriginCol + col, mapRow = Game.PageOriginRow + row;
            // Page columns beyond the map's 60th show nothing.
            if (!InMap(mapCol, mapRow)) continue;
            int picture = PagePicture(Cell(mapCol, mapRow));
            // Page cells count from 1, so column 2 starts at x = 40.
            if (picture != 0) DrawTile((col - 1) * 40, (row - 1) * 40, picture);
        }
}

void ShowPlayer() {
    DrawPlayer(Game.Facing);
    PlayerDot(15);
}

void HidePlayerDot() {
    PlayerDot(0);
}
