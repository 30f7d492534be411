// Helpers for the tests of play: small levels played from short tapes, and what the screen
// shows in a map cell afterwards.
#pragma once
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "data/cell_kinds.h"
#include "data/game_state.h"
#include "platform/screen/surface.h"
#include "support.h"

// The first frame of a level reads the key that ended its intro; a rush on the countdown
// ("rush on" typed from the first frame on, read in frames 1 to 7) brings the zombies out at
// the 606th frame and their first step 500 frames later.
constexpr int ReleaseFrame = 606;
constexpr int FirstStepFrame = ReleaseFrame + 500;
constexpr int SecondStepFrame = FirstStepFrame + 500;

// Starts a game from the menu and waits out the first level's intro; then types keys, the
// first of which ends the intro and is read in the first frame of play.
inline std::string Start(const std::string& keys) {
    return "type 1\nwait\ntype " + keys + "\n";
}
inline std::string Frames(int n) {
    return "frames " + std::to_string(n) + "\n";
}
inline std::string Type(const std::string& keys) {
    return "type " + keys + "\n";
}

// Plays the levels, named "One", "Two", ..., from the tape in a scratch game folder.
inline RunResult PlayLevels(const std::vector<LevelMap>& levels, const std::string& tape) {
    static const char* const names[] = {"One", "Two", "Three", "Four", "Five", "Six"};
    std::vector<std::vector<std::string>> blocks;
    for (size_t i = 0; i < levels.size(); ++i) blocks.push_back(levels[i].Block(names[i]));
    GameDir dir;
    dir.Write("Chars/levels.txt", LevelFile(blocks));
    return dir.Run(tape);
}

inline std::string LevelNameNow() {
    return std::string(Game.LevelName.Chars, Game.LevelName.Length);
}
inline std::string Text(const LineText& t) {
    return std::string(t.Chars, t.Length);
}

struct CellChange {
    int Col, Row, Code;
};

// Every cell of the map that differs from what the first level's block put there, once the
// changes are made to it.
inline std::vector<std::string> MapDifferences(const LevelMap& level,
                                               const std::vector<CellChange>& changes = {}) {
    int want[61][41] = {};
    for (int r = 1; r <= MapRows; ++r)
        for (int c = 1; c <= MapColumns; ++c) {
            char ch = level.Rows[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)];
            const CellKind* kind = KindOfChar(ch);
            want[c][r] = kind ? kind->Code : Empty;
        }
    for (const CellChange& ch : changes) want[ch.Col][ch.Row] = ch.Code;
    std::vector<std::string> out;
    for (int r = 1; r <= MapRows; ++r)
        for (int c = 1; c <= MapColumns; ++c)
            if (Cell(c, r) != want[c][r])
                out.push_back("(" + std::to_string(c) + ", " + std::to_string(r) + ") holds " +
                              std::to_string(Cell(c, r)) + ", expected " +
                              std::to_string(want[c][r]));
    return out;
}

// The top-left pixel of a map cell on the page shown.
inline int CellX(int col) {
    return (col - Game.PageOriginCol - 1) * 40;
}
inline int CellY(int row) {
    return (row - Game.PageOriginRow - 1) * 40;
}

// The actor sprite whose every pixel fills the middle of the map cell, 0 when none does.
inline int SpriteAt(int col, int row) {
    int x0 = CellX(col) + 10, y0 = CellY(row) + 10;
    for (int s = 1; s <= 12; ++s) {
        bool same = true;
        for (int j = 1; j <= 20 && same; ++j)
            for (int i = 1; i <= 20 && same; ++i)
                same = PixelAt(x0 + i - 1, y0 + j - 1) == Game.ActorBank[s].At(i, j);
        if (same) return s;
    }
    return 0;
}

// The tile drawn in the map cell, judged by its pixels outside the middle where sprites go;
// -1 when none matches.
inline int TileAt(int col, int row) {
    int x0 = CellX(col), y0 = CellY(row);
    for (int t = 0; t <= 6; ++t) {
        bool same = true;
        for (int j = 1; j <= 20 && same; ++j)
            for (int i = 1; i <= 20 && same; ++i) {
                int x = 2 * (i - 1), y = 2 * (j - 1);
                if (x >= 10 && x < 30 && y >= 10 && y < 30) continue;
                same = PixelAt(x0 + x, y0 + y) == Game.PictureBank[t].At(i, j);
            }
        if (same) return t;
    }
    return -1;
}

// The minimap pixel of a map cell.
inline int MinimapAt(int col, int row) {
    return PixelAt(577 + col, 437 + row);
}

// The clock area below the play area shows exactly these texts, drawn one over the other in
// green from (1, 469).
inline testing::AssertionResult ClockShows(const std::vector<std::string>& texts) {
    auto want = std::make_unique<Surface>();
    ResetSurface(*want);
    want->Colour = 2;
    for (const std::string& t : texts) SurfaceText(*want, 1, 469, t);
    int lit = 0;
    for (int y = 469; y <= 479; ++y)
        for (int x = 1; x <= 50; ++x) {
            if (SurfaceAt(*want, x, y) != 0) ++lit;
            if (PixelAt(x, y) != SurfaceAt(*want, x, y))
                return testing::AssertionFailure()
                       << "clock pixel (" << x << ", " << y << ") is " << PixelAt(x, y);
        }
    if (lit == 0) return testing::AssertionFailure() << "nothing to compare";
    return testing::AssertionSuccess();
}
