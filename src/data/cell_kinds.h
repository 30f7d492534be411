// The kinds of map cell, one row each. What the game, its tools and its tests know of a cell
// (the character a level writes it with, the code the map holds, the tile the page shows, who
// may go onto it) is read from this table.
#pragma once
#include <cstdint>

enum CellCode : uint8_t {
    Empty = 0,
    Wall = 1,
    Lair = 3,
    Exit = 4,
    Block = 5,
    ZombieCell = 6,
    OpenLair = 7,
};

struct CellKind {
    CellCode Code;
    char LevelChar;      // the character of a level's row that writes it
    const char* Name;    // what the authors' tools call it
    uint8_t PagePicture; // the tile the page shows for it; 0 shows nothing
    bool Walkable;       // the player steps onto it
    bool TakesBlock;     // a pushed block goes onto it
};

// clang-format off
inline constexpr CellKind CellKinds[] = {
    // code       char  name           tile  walkable  takes a block
    {Empty,      '0',  "empty",        0,   true,     true},
    {Wall,       '1',  "wall",         1,   false,    false},
    {Lair,       '3',  "lair",         5,   false,    false},
    {Exit,       '4',  "exit",         2,   false,    false},
    {Block,      '5',  "block",        3,   false,    false},
    {ZombieCell, '6',  "zombie cell",  4,   true,     true},
    {OpenLair,   '7',  "open lair",    6,   false,    false},
};
// clang-format on

// The level character of the player's start. It writes no cell: the loader empties the cell
// the player starts on.
constexpr char StartChar = '2';

// A cell outside the map counts as taken: it is none of the kinds.
constexpr uint8_t OutsideMap = 0xFF;

// The kind of a code or a level character; null for none.
constexpr const CellKind* KindOfCode(uint8_t code) {
    for (const CellKind& k : CellKinds)
        if (k.Code == code) return &k;
    return nullptr;
}
constexpr const CellKind* KindOfChar(char c) {
    for (const CellKind& k : CellKinds)
        if (k.LevelChar == c) return &k;
    return nullptr;
}
// The kind whose page tile is picture 1..6; null for none.
constexpr const CellKind* KindWithPicture(int picture) {
    for (const CellKind& k : CellKinds)
        if (picture != 0 && k.PagePicture == picture) return &k;
    return nullptr;
}

// A character a level's rows use: a cell kind's or the start's.
constexpr bool IsLevelChar(char c) {
    return KindOfChar(c) != nullptr || c == StartChar;
}
constexpr char LevelCharOf(CellCode code) {
    return KindOfCode(code)->LevelChar;
}
constexpr int PagePicture(uint8_t code) {
    const CellKind* k = KindOfCode(code);
    return k ? k->PagePicture : 0;
}
constexpr bool Walkable(uint8_t code) {
    const CellKind* k = KindOfCode(code);
    return k && k->Walkable;
}
constexpr bool TakesBlock(uint8_t code) {
    const CellKind* k = KindOfCode(code);
    return k && k->TakesBlock;
}
