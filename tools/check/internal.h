// What the checker's parts share: its words for the author and the plain rules of a frame.
#pragma once
#include <cstdint>
#include <string>

#include "check/check.h"
#include "data/game_state.h"

namespace levelcheck {

constexpr char StillKey = '5'; // a key that moves nothing
constexpr char RepeatFrame = '+';

// Words for the author.
std::string CodeName(uint8_t code);
std::string CharName(char c);
std::string Quoted(const std::string& text);
std::string Plural(int n, const char* one, const char* many);
std::string LevelTitle(const Level& level);
std::string Range(const char* one, const char* many, int from, int to);

inline bool IsCellChar(char c) {
    return c == '0' || c == '1' || c == '3' || c == '4' || c == '5' || c == '6' || c == '7';
}

inline uint8_t CodeAt(const Map& map, Position p) {
    return InMap(p.Col, p.Row) ? map.At(p.Col, p.Row) : OutsideMap;
}

inline bool Walkable(uint8_t code) {
    return code == Empty || code == ZombieCell;
}

inline bool SamePage(Position a, Position b) {
    return (a.Col - 1) / PageColumns == (b.Col - 1) / PageColumns &&
           (a.Row - 1) / PageRows == (b.Row - 1) / PageRows;
}

struct Step {
    char Key;
    int DCol, DRow;
};
// The order the game tries them in: down, up, left, right.
constexpr Step Steps[4] = {{'2', 0, 1}, {'8', 0, -1}, {'4', -1, 0}, {'6', 1, 0}};

// PlayFrames, also counting the frames that ended early at a page flip.
int PlayFramesCounting(Map& map, Position& player, const std::string& frames, int& flips);

} // namespace levelcheck
