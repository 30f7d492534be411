// Levels made from a seed, for the solver's tests and its benchmark: walls, blocks and zombie
// cells strewn over a map ringed by walls, the start on the first page and an exit on the
// bottom right pages. The same seed makes the same level on every machine.
#pragma once
#include <cstdint>

#include "check/check.h"
#include "data/cell_kinds.h"

namespace generated {

struct Level {
    levelcheck::Map Map;
    levelcheck::Position Start;
};

struct Recipe {
    uint64_t Seed;
    int Walls, Blocks, ZombieCells;
};

class Random {
  public:
    explicit Random(uint64_t seed) : state(seed) {}
    // A number in 0..n-1.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }

  private:
    uint64_t Next() {
        uint64_t x = state += 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    }
    uint64_t state;
};

inline Level Make(const Recipe& recipe) {
    using levelcheck::Columns, levelcheck::Rows;
    Level level;
    levelcheck::Map& m = level.Map;
    Random random(recipe.Seed);
    for (int c = 1; c <= Columns; ++c)
        for (int r = 1; r <= Rows; ++r)
            m.At(c, r) = c == 1 || r == 1 || c == Columns || r == Rows ? Wall : Empty;
    // Somewhere inside the ring that is still empty.
    auto strew = [&](int count, uint8_t code) {
        for (int placed = 0; placed < count;) {
            int c = 2 + random.Below(Columns - 2), r = 2 + random.Below(Rows - 2);
            if (m.At(c, r) != Empty) continue;
            m.At(c, r) = code;
            ++placed;
        }
    };
    strew(recipe.Walls, Wall);
    strew(recipe.Blocks, Block);
    strew(recipe.ZombieCells, ZombieCell);
    level.Start = {2 + random.Below(15), 2 + random.Below(9)};
    m.At(level.Start.Col, level.Start.Row) = Empty;
    m.At(40 + random.Below(19), 25 + random.Below(14)) = Exit;
    return level;
}

} // namespace generated
