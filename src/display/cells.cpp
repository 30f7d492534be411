#include "display/cells.h"

#include "data/game_state.h"
#include "platform/screen.h"

namespace {
int CellX(int col) {
    return (col - 1) * 40;
}
int CellY(int row) {
    return (row - 1) * 40;
}

void ClearingBar(int x0, int y0) {
    Bar(x0 + 2, y0 + 2, x0 + 37, y0 + 37);
}

// Tiles 7, 8 and 9 do not exist; such a number draws the black tile.
int ValidTile(int picture) {
    return picture >= 0 && picture <= 6 ? picture : 0;
}

// The zombie's map cell lies on the page shown.
bool ZombieOnPage(const ZombieEntry& z) {
    return Game.PageOriginCol < z.Col && z.Col <= Game.PageOriginCol + PageColumns &&
           Game.PageOriginRow < z.Row && z.Row <= Game.PageOriginRow + PageRows;
}
} // namespace

void DrawTile(int x0, int y0, int picture) {
    const DigitPicture& p = Game.PictureBank[ValidTile(picture)];
    for (int j = 1; j <= 20; ++j)
        for (int i = 1; i <= 20; ++i) PutPixel(x0 + 2 * (i - 1), y0 + 2 * (j - 1), p.At(i, j));
}

void PaintCell(int col, int row, int picture) {
    if (col < 1 || col > PageColumns || row < 1 || row > PageRows) return;
    ClearingBar(CellX(col), CellY(row));
    DrawTile(CellX(col), CellY(row), picture);
}

void ErasePlayerCell() {
    SetFill(SolidFill, 0);
    ClearingBar(CellX(Game.PageCol), CellY(Game.PageRow));
    DrawTile(CellX(Game.PageCol), CellY(Game.PageRow), Game.VacatedPicture);
}

void EraseZombieCell(int k) {
    const ZombieEntry& z = Zombie(k);
    if (!ZombieOnPage(z)) return;
    int x0 = CellX(z.Col - Game.PageOriginCol), y0 = CellY(z.Row - Game.PageOriginRow);
    SetFill(SolidFill, 0);
    ClearingBar(x0, y0);
    DrawTile(x0, y0, CellOrOutside(z.Col, z.Row));
}

void DrawPlayer(int sprite) {
    // Before its first move the player faces the camera, as after a step down.
    if (sprite < 1 || sprite > 12) sprite = 1;
    const DigitPicture& p = Game.ActorBank[sprite];
    int x0 = CellX(Game.PageCol), y0 = CellY(Game.PageRow);
    for (int j = 1; j <= 20; ++j)
        for (int i = 1; i <= 20; ++i)
            if (p.At(i, j) != 0) PutPixel(x0 + 10 + (i - 1), y0 + 10 + (j - 1), p.At(i, j));
}

void DrawZombie(int k, int sprite) {
    const ZombieEntry& z = Zombie(k);
    if (!ZombieOnPage(z)) return;
    if (sprite < 1 || sprite > 12) sprite = 7;
    const DigitPicture& p = Game.ActorBank[sprite];
    int x0 = CellX(z.Col - Game.PageOriginCol), y0 = CellY(z.Row - Game.PageOriginRow);
    for (int j = 1; j <= 20; ++j)
        for (int i = 1; i <= 20; ++i) PutPixel(x0 + 10 + (i - 1), y0 + 10 + (j - 1), p.At(i, j));
}
