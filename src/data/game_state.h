// The one record of everything the game keeps between two steps. Every field is zero when the
// program starts; the loaders and the level start fill it, play reads and writes it directly.
#pragma once
#include <cstdint>

#include "data/cell_kinds.h"
#include "platform/files/textfile.h"

constexpr int MapColumns = 60;
constexpr int MapRows = 40;
constexpr int PageColumns = 16;
constexpr int PageRows = 10;
constexpr int MaxZombies = 16;

// 20 x 20 colours, addressed [column 1..20][row 1..20] through At.
struct DigitPicture {
    uint8_t Pixels[20][20];
    uint8_t& At(int col, int row) { return Pixels[col - 1][row - 1]; }
    uint8_t At(int col, int row) const { return Pixels[col - 1][row - 1]; }
};

struct ZombieEntry {
    int8_t Col, Row, Sprite, PrevCol, PrevRow, StepCol, StepRow;
    uint8_t Stopped;
};

// The cells of a map, [column 0..59][row 0..39].
using CellMap = uint8_t[MapColumns][MapRows];

struct GameState {
    // Level and files. WorldMap is addressed [column 1..60][row 1..40] through Cell.
    CellMap WorldMap;
    LineText LevelName;
    TextFile LevelFile;
    LineText LineBuffer;
    uint8_t GameComplete;

    // The player and the page shown.
    int16_t PageCol, PageRow, PageOriginCol, PageOriginRow;
    int16_t Facing;
    uint8_t VacatedPicture;

    // The countdown.
    int16_t Running, FrameCount, Seconds, Minutes;

    // The zombies, entries 1..16 through Zombie.
    ZombieEntry ZombieTable[MaxZombies];
    int16_t ZombieCount, ZombiesOut, ZombieTick;

    // Input.
    char FrameKey;
    LineText TypedWindow5, TypedWindow7;

    // Pictures: tiles 0..6 (0 never loaded, all black) and actor sprites 1..12.
    DigitPicture PictureBank[7];
    DigitPicture ActorBank[13];
};

extern GameState Game;

// Every field back to zero: a new run.
void ResetGameState();

// How many times the picture banks have been written: by loading them, by a reset that zeroes
// them. It only grows, from 1, over every run of the program, so the pictures the display
// prepares from the banks are good while it stays as it was. Code that writes a bank's pixels
// itself calls NotePicturesWritten after.
uint64_t PicturesWritten();
void NotePicturesWritten();

inline bool InMap(int col, int row) {
    return col >= 1 && col <= MapColumns && row >= 1 && row <= MapRows;
}
inline uint8_t& Cell(int col, int row) {
    return Game.WorldMap[col - 1][row - 1];
}
// A cell outside the map counts as taken (OutsideMap): it is none of the kinds a rule asks
// about.
inline uint8_t CellOrOutside(const CellMap& map, int col, int row) {
    return InMap(col, row) ? map[col - 1][row - 1] : OutsideMap;
}
inline uint8_t CellOrOutside(int col, int row) {
    return CellOrOutside(Game.WorldMap, col, row);
}
inline ZombieEntry& Zombie(int k) {
    return Game.ZombieTable[k - 1];
}
inline int PlayerMapCol() {
    return Game.PageOriginCol + Game.PageCol;
}
inline int PlayerMapRow() {
    return Game.PageOriginRow + Game.PageRow;
}
