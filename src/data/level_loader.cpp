#include "data/level_loader.h"

#include <cstring>

#include "data/game_state.h"

bool IsLevelTerminator(const LineText& name) {
    return name.Length == 4 && std::memcmp(name.Chars, "End.", 4) == 0;
}

void LoadLevelMap() {
    Game.ZombieCount = 0;
    bool startRead = false;
    int startCol = 0, startRow = 0;
    for (int j = 1; j <= MapRows; ++j) {
        ReadLine(Game.LevelFile, Game.LineBuffer, {0x0D08, 0x0041});
        for (int i = 1; i <= MapColumns; ++i) {
            char c = Game.LineBuffer.Chars[i - 1];
            switch (c) {
            case '0':
            case '1':
            case '4':
            case '5':
            case '6':
            case '7':
                Cell(i, j) = static_cast<uint8_t>(c - '0');
                break;
            case '3':
                Cell(i, j) = Lair;
                // Lairs beyond the sixteenth are still lairs, but have no zombie.
                if (Game.ZombieCount < MaxZombies) {
                    ++Game.ZombieCount;
                    ZombieEntry& z = Zombie(Game.ZombieCount);
                    z.Col = static_cast<int8_t>(i);
                    z.Row = static_cast<int8_t>(j);
                    z.Stopped = 0;
                }
                break;
            case '2':
                startRead = true;
                startCol = i;
                startRow = j;
                break;
            default:
                break;
            }
        }
    }
    if (!startRead) return;
    // The page that holds the start is the one shown first.
    Game.PageOriginCol = static_cast<int16_t>(PageColumns * ((startCol - 1) / PageColumns));
    Game.PageOriginRow = static_cast<int16_t>(PageRows * ((startRow - 1) / PageRows));
    Game.PageCol = static_cast<int16_t>(startCol - Game.PageOriginCol);
    Game.PageRow = static_cast<int16_t>(startRow - Game.PageOriginRow);
    // A player never starts inside a wall, block or exit left by the level before.
    Cell(startCol, startRow) = Empty;
}
