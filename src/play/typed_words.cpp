/*
 * Spots hidden words among the typed keys by keeping the latest ones in two windows, one for the
 * five-character words and one for the seven-character word. Within a frame AppendTypedKey comes
 * first; MatchTypedWords then trims, compares and acts. A word after which the level plays on puts
 * its window back to a blank, so that it acts only once.
 */
#include "play/typed_words.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "data/game_state.h"

namespace {
void Append(LineText& window, char key) {
    if (window.Length < LineLimit) window.Chars[window.Length++] = key;
}

// One character goes per call, which is enough because RunFrame appends at most one key before
// each match.
void DropFirstBeyond(LineText& window, int keep) {
    if (window.Length <= keep) return;
    std::memmove(window.Chars, window.Chars + 1, window.Length - 1u);
    --window.Length;
}

bool Holds(const LineText& window, std::string_view word) {
    return window.Length == word.size() && std::memcmp(window.Chars, word.data(), word.size()) == 0;
}

void SetBlank(LineText& window) {
    window.Chars[0] = ' ';
    window.Length = 1;
}
} // namespace

void AppendTypedKey(char key) {
    Append(Game.TypedWindow5, key);
    Append(Game.TypedWindow7, key);
}

FrameEnd MatchTypedWords() {
    DropFirstBeyond(Game.TypedWindow5, 5);
    DropFirstBeyond(Game.TypedWindow7, 7);
    if (Holds(Game.TypedWindow5, SkipLevelWord)) return FrameEnd::NextLevel;
    // Without the blank the word would match again on every frame until the next key, holding the
    // clock at 0:05.
    if (Holds(Game.TypedWindow7, "rush on")) {
        Game.Minutes = 0;
        Game.Seconds = 5;
        SetBlank(Game.TypedWindow7);
    }
    if (Holds(Game.TypedWindow5, "bang!")) {
        // Only the cells inside the map are cleared.
        const int firstCol = std::max(1, PlayerMapCol() - 1),
                  lastCol = std::min(MapColumns, PlayerMapCol() + 1);
        const int firstRow = std::max(1, PlayerMapRow() - 1),
                  lastRow = std::min(MapRows, PlayerMapRow() + 1);
        for (int col = firstCol; col <= lastCol; ++col)
            for (int row = firstRow; row <= lastRow; ++row) Cell(col, row) = Empty;
        SetBlank(Game.TypedWindow5);
        return FrameEnd::PageRedraw;
    }
    if (Holds(Game.TypedWindow5, "more+")) {
        Game.Minutes = 299;
        Game.Seconds = 59;
        SetBlank(Game.TypedWindow5);
    }
    if (Holds(Game.TypedWindow5, "champ")) {
        Game.GameComplete = 1;
        return FrameEnd::EndScreen;
    }
    if (Holds(Game.TypedWindow5, "hold!")) {
        // Zombies still in their lairs are stopped too: ReleaseZombies lets them out but leaves
        // Stopped as it is.
        for (int k = 1; k <= Game.ZombieCount; ++k) Zombie(k).Stopped = 1;
        SetBlank(Game.TypedWindow5);
    }
    return FrameEnd::Continue;
}
