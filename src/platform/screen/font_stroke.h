// Stroked fonts read from Hershey .jhf files (one glyph record per character from the blank
// on; a record may go on over several lines). Drawn as 1-pixel strokes, scaled by size.
#pragma once
#include <string>
#include <vector>

struct StrokeGlyph {
    int Left = 0, Right = 0; // advance is Right - Left, in font units
    std::vector<int> Points; // x, y pairs in font units; a pair (-64, -64) lifts the pen
};

struct StrokeFont {
    bool Loaded = false;
    std::vector<StrokeGlyph> Glyphs; // index 0 is the blank (byte 32)
    int Top = 0;                     // the font's highest point, placed at the text's top
    double UnitsPerSize = 1.0;       // pixels per font unit at size 1
};

// The largest font file read: the shipped ones hold about 10 KB, the largest Hershey set is
// well under 100 KB.
constexpr size_t MaxStrokeFontBytes = 1 << 20;

// Reads a .jhf file; false when it cannot be opened, is not a regular file, is larger than
// MaxStrokeFontBytes or holds no glyph.
bool LoadStrokeFont(const std::string& path, StrokeFont& font);

// Pixels per font unit at size 1 for the two stroked fonts of the end screen.
constexpr double GothicUnitsPerSize = 0.3125;
constexpr double TriplexUnitsPerSize = 0.75;
