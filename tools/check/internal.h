// What the checker's parts share: its words for the author, and the game's rules over its map.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "check/check.h"
#include "data/game_state.h"
#include "play/moves.h"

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

inline bool SamePage(Position a, Position b) {
    return ::SamePage(a.Col, a.Row, b.Col, b.Row);
}

// Solve, also handing back the states of each pass of the search: the key of every state it
// reached, in order, those it had met before too, whether it looked them up in its table or
// knew them without (the start, put in first, is not among them). Nothing for a level settled
// before any search. Or, with lookups and no states, the key of every state each pass looked up
// in its table as the search runs when nothing is kept: it knows some states without a look,
// and does not even play some keys that change nothing.
Solution SolveKeepingStates(const Map& map, Position start, const SolveLimits& limits,
                            std::vector<std::vector<uint64_t>>* states,
                            std::vector<std::vector<uint64_t>>* lookups = nullptr);

// PlayFrames, also counting the frames that ended early at a page flip.
int PlayFramesCounting(Map& map, Position& player, const std::string& frames, int& flips);

} // namespace levelcheck
