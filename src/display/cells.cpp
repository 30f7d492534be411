#include "display/cells.h"

#include "data/game_state.h"
#include "platform/screen/screen.h"

#include <array>
#include <cstdint>
#include <cstring>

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

// A picture in the forms it is drawn from: its rows left to right, the rows spaced for a map
// tile (its colours two apart, 0 between), and for a sprite which pixels stay as they were
// (0xFF where colour 0 lets the picture behind show). Made again whenever the banks have been
// written since it was made.
struct DrawnPicture {
    uint64_t MadeAt = 0; // PicturesWritten() then; 0 never made
    uint8_t Rows[20][20];
    uint8_t Spaced[20][39];
    uint8_t Keep[20][20];
};
DrawnPicture tiles[7], actors[13];

const DrawnPicture& Drawn(DrawnPicture& d, const DigitPicture& from) {
    if (d.MadeAt == PicturesWritten()) return d;
    d.MadeAt = PicturesWritten();
    std::memset(d.Spaced, 0, sizeof d.Spaced);
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) {
            // Colours as PutPixel draws them.
            uint8_t c = from.At(i + 1, j + 1) & 15;
            d.Rows[j][i] = c;
            d.Spaced[j][2 * i] = c;
            d.Keep[j][i] = from.At(i + 1, j + 1) == 0 ? 0xFF : 0;
        }
    return d;
}

// Between a spaced tile's colours the pixels stay.
constexpr auto SpacedKeep = [] {
    std::array<uint8_t, 39> keep{};
    for (int k = 1; k < 39; k += 2) keep[k] = 0xFF;
    return keep;
}();

// sizeof(Word) pixels at once: those where keep is 0xFF stay, the others take over's. Gives
// the bits that changed.
template <typename Word> Word Blend(uint8_t* at, const uint8_t* keep, const uint8_t* over) {
    Word pixels, k, o;
    std::memcpy(&pixels, at, sizeof pixels);
    std::memcpy(&k, keep, sizeof k);
    std::memcpy(&o, over, sizeof o);
    Word drawn = static_cast<Word>((pixels & k) | o);
    std::memcpy(at, &drawn, sizeof drawn);
    return static_cast<Word>(pixels ^ drawn);
}
constexpr uint8_t NoKeep[8] = {};

// The top-left pixel of the 20 x 20 sprite in the middle of the cell at (x0, y0); null when
// the sprite is not wholly on the screen (the player stepping off the page is drawn there
// before the page turns).
uint8_t* SpriteOrigin(Surface& s, int x0, int y0) {
    int x = x0 + 10, y = y0 + 10;
    if (x < 0 || y < 0 || x + 20 > ScreenWidth || y + 20 > ScreenHeight) return nullptr;
    return &s.Pixels[y * ScreenWidth + x];
}

// The sprite's box in the cell at (x0, y0) marked as changed, when it changed: a sprite drawn
// again over itself (the player every frame, the last zombie) changes nothing.
void SpriteChanged(Surface& s, int x0, int y0, bool changed) {
    if (changed) SurfaceTouch(s, {x0 + 10, y0 + 10, x0 + 30, y0 + 30});
}

// A sprite partly or wholly off the screen, pixel by pixel; transparent: colour 0 not drawn.
void ClippedSprite(Surface& s, int x0, int y0, const DrawnPicture& p, bool transparent) {
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i)
            if (!transparent || p.Keep[j][i] == 0)
                SurfacePutPixel(s, x0 + 10 + i, y0 + 10 + j, p.Rows[j][i]);
}

// The zombie's map cell lies on the page shown.
bool ZombieOnPage(const ZombieEntry& z) {
    return Game.PageOriginCol < z.Col && z.Col <= Game.PageOriginCol + PageColumns &&
           Game.PageOriginRow < z.Row && z.Row <= Game.PageOriginRow + PageRows;
}
} // namespace

void DrawTile(int x0, int y0, int picture) {
    const DrawnPicture& p = Drawn(tiles[ValidTile(picture)], Game.PictureBank[ValidTile(picture)]);
    Surface& s = DrawingSurface();
    if (x0 >= 0 && y0 >= 0 && x0 + 39 <= ScreenWidth && y0 + 39 <= ScreenHeight) {
        // Every other pixel of every other row; the ones between keep what they had.
        uint8_t* row = &s.Pixels[y0 * ScreenWidth + x0];
        uint64_t changed = 0;
        for (int j = 0; j < 20; ++j, row += 2 * ScreenWidth) {
            for (int k = 0; k < 32; k += 8)
                changed |= Blend<uint64_t>(row + k, SpacedKeep.data() + k, p.Spaced[j] + k);
            // The last seven: 32..38.
            changed |= Blend<uint32_t>(row + 32, SpacedKeep.data() + 32, p.Spaced[j] + 32);
            changed |= Blend<uint16_t>(row + 36, SpacedKeep.data() + 36, p.Spaced[j] + 36);
            changed |= Blend<uint8_t>(row + 38, SpacedKeep.data() + 38, p.Spaced[j] + 38);
        }
        if (changed) SurfaceTouch(s, {x0, y0, x0 + 39, y0 + 39});
        return;
    }
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) SurfacePutPixel(s, x0 + 2 * i, y0 + 2 * j, p.Rows[j][i]);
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
    const DrawnPicture& p = Drawn(actors[sprite], Game.ActorBank[sprite]);
    Surface& s = DrawingSurface();
    int x0 = CellX(Game.PageCol), y0 = CellY(Game.PageRow);
    uint8_t* row = SpriteOrigin(s, x0, y0);
    if (!row) return ClippedSprite(s, x0, y0, p, true);
    // Colour 0 is transparent: the pixels under it keep what they had.
    uint64_t changed = 0;
    for (int j = 0; j < 20; ++j, row += ScreenWidth) {
        changed |= Blend<uint64_t>(row, p.Keep[j], p.Rows[j]);
        changed |= Blend<uint64_t>(row + 8, p.Keep[j] + 8, p.Rows[j] + 8);
        changed |= Blend<uint32_t>(row + 16, p.Keep[j] + 16, p.Rows[j] + 16);
    }
    SpriteChanged(s, x0, y0, changed);
}

void DrawZombie(int k, int sprite) {
    const ZombieEntry& z = Zombie(k);
    if (!ZombieOnPage(z)) return;
    if (sprite < 1 || sprite > 12) sprite = 7;
    const DrawnPicture& p = Drawn(actors[sprite], Game.ActorBank[sprite]);
    Surface& s = DrawingSurface();
    int x0 = CellX(z.Col - Game.PageOriginCol), y0 = CellY(z.Row - Game.PageOriginRow);
    uint8_t* row = SpriteOrigin(s, x0, y0);
    if (!row) return ClippedSprite(s, x0, y0, p, false);
    uint64_t changed = 0;
    for (int j = 0; j < 20; ++j, row += ScreenWidth) {
        changed |= Blend<uint64_t>(row, NoKeep, p.Rows[j]);
        changed |= Blend<uint64_t>(row + 8, NoKeep, p.Rows[j] + 8);
        changed |= Blend<uint32_t>(row + 16, NoKeep, p.Rows[j] + 16);
    }
    SpriteChanged(s, x0, y0, changed);
}
