#include "play/zombies.h"

#include "data/game_state.h"
#include "display/cells.h"
#include "platform/screen/screen.h"

int ZombieSprite(StepDirection d) {
    static constexpr int Sprites[3][3] = {
        // row -1, 0, +1 for column -1
        {9, 8, 12},
        // column 0
        {7, 0, 5},
        // column +1
        {11, 6, 10},
    };
    return Sprites[d.Col + 1][d.Row + 1];
}

StepDirection TurnClockwise(StepDirection d) {
    if (d.Col == 1 && d.Row == 1) return {0, 1};
    if (d.Col == 0 && d.Row == 1) return {-1, 1};
    if (d.Col == -1 && d.Row == 1) return {-1, 0};
    if (d.Col == -1 && d.Row == 0) return {-1, -1};
    if (d.Col == -1 && d.Row == -1) return {0, -1};
    if (d.Col == 0 && d.Row == -1) return {1, -1};
    if (d.Col == 1 && d.Row == -1) return {1, 0};
    if (d.Col == 1 && d.Row == 0) return {1, 1};
    return d;
}

namespace {
void MinimapDot(const ZombieEntry& z, int colour) {
    PutPixel(z.Col + 577, z.Row + 437, colour);
}

int Towards(int from, int to) {
    return from < to ? 1 : from > to ? -1 : 0;
}
} // namespace

FrameEnd AdvanceZombies() {
    ++Game.ZombieTick;
    // The last zombie of the table is drawn every frame, stopped or not.
    DrawZombie(Game.ZombieCount, Zombie(Game.ZombieCount).Sprite);
    if (Game.ZombieTick == 1)
        for (int k = 1; k <= Game.ZombieCount; ++k)
            if (Zombie(k).Stopped == 0) MinimapDot(Zombie(k), 14);
    if (Game.ZombieTick == 500) {
        for (int k = 1; k <= Game.ZombieCount; ++k)
            if (Zombie(k).Stopped == 0) MinimapDot(Zombie(k), 0);
        Game.ZombieTick = 0;
        for (int k = 1; k <= Game.ZombieCount; ++k)
            if (StepZombie(k)) return FrameEnd::EndScreen;
    }
    return FrameEnd::Continue;
}

int FramesBeforeZombiesMove() {
    if (Game.ZombiesOut != 1) return QuietForever;
    // The frame whose tick is 1 lights the dots, the one whose tick is 500 steps; between
    // them the last zombie is drawn where it stands, over itself.
    if (Game.ZombieTick < 1) return -Game.ZombieTick;
    if (Game.ZombieTick < 500) return 499 - Game.ZombieTick;
    return 0;
}

bool StepZombie(int k) {
    ZombieEntry& z = Zombie(k);
    if (CellOrOutside(z.Col, z.Row) == Block) z.Stopped = 1;
    if (z.Stopped == 1) return false;
    StepDirection d{Towards(z.Col, PlayerMapCol()), Towards(z.Row, PlayerMapRow())};
    // The step is kept in the entry and turned there; after eight turns it is back where it
    // began.
    z.StepCol = static_cast<int8_t>(d.Col);
    z.StepRow = static_cast<int8_t>(d.Row);
    if (int sprite = ZombieSprite(d); sprite != 0) z.Sprite = static_cast<int8_t>(sprite);
    if (d.Col != 0 || d.Row != 0) {
        for (int tries = 0; tries < 8; ++tries) {
            // A target outside the map is taken; the zombie turns on.
            if (CellOrOutside(z.Col + d.Col, z.Row + d.Row) == Empty) {
                if (InMap(z.PrevCol, z.PrevRow)) Cell(z.PrevCol, z.PrevRow) = Empty;
                EraseZombieCell(k);
                z.Col = static_cast<int8_t>(z.Col + d.Col);
                z.Row = static_cast<int8_t>(z.Row + d.Row);
                break;
            }
            d = TurnClockwise(d);
            z.StepCol = static_cast<int8_t>(d.Col);
            z.StepRow = static_cast<int8_t>(d.Row);
        }
    }
    z.PrevCol = z.Col;
    z.PrevRow = z.Row;
    if (InMap(z.Col, z.Row)) Cell(z.Col, z.Row) = ZombieCell;
    DrawZombie(k, z.Sprite);
    return z.Col == PlayerMapCol() && z.Row == PlayerMapRow();
}
