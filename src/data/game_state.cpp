/*
 * Holds the game's record; resetting it zeroes the picture banks too, so the counter advances.
 */
#include "data/game_state.h"

GameState Game{};

namespace {
uint64_t picturesWritten = 1;
}

void ResetGameState() {
    Game = GameState{};
    NotePicturesWritten();
}

uint64_t PicturesWritten() {
    return picturesWritten;
}

void NotePicturesWritten() {
    ++picturesWritten;
}
