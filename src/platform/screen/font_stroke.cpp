#include "platform/screen/font_stroke.h"

#include <cstdio>
#include <string>

#include "platform/files/files.h"

// A .jhf record: columns 1-5 a glyph number, 6-8 the count of coordinate pairs (the first pair
// is the left and right extent), then the pairs as two characters each, value = char - 'R';
// " R" lifts the pen. Long records go on over further lines; line breaks are not part of it.
bool LoadStrokeFont(const std::string& path, StrokeFont& font) {
    font = StrokeFont{};
    // A folder, a FIFO or a file larger than any font (or one that grows past that as it is
    // read) is a font that cannot be read.
    std::string all, why;
    if (!ReadWholeFile(path.c_str(), all, why, MaxStrokeFontBytes)) return false;

    size_t pos = 0;
    auto skipLineEnds = [&] {
        while (pos < all.size() && (all[pos] == '\n' || all[pos] == '\r')) ++pos;
    };
    // Next character of the record, stepping over line breaks inside it.
    auto next = [&](char& c) {
        skipLineEnds();
        if (pos >= all.size()) return false;
        c = all[pos++];
        return true;
    };
    bool anyTop = false;
    for (;;) {
        skipLineEnds();
        if (pos + 8 > all.size()) break;
        std::string countText = all.substr(pos + 5, 3);
        pos += 8;
        int pairs = std::atoi(countText.c_str());
        if (pairs < 1) return false;
        StrokeGlyph g;
        char a, b;
        if (!next(a) || !next(b)) return false;
        g.Left = a - 'R';
        g.Right = b - 'R';
        for (int i = 1; i < pairs; ++i) {
            if (!next(a) || !next(b)) return false;
            if (a == ' ' && b == 'R') {
                g.Points.push_back(-64);
                g.Points.push_back(-64);
                continue;
            }
            int x = a - 'R', y = b - 'R';
            g.Points.push_back(x);
            g.Points.push_back(y);
            if (!anyTop || y < font.Top) font.Top = y;
            anyTop = true;
        }
        font.Glyphs.push_back(std::move(g));
        // The rest of the record's last line, if any, is not part of the glyph.
        while (pos < all.size() && all[pos] != '\n' && all[pos] != '\r') ++pos;
    }
    font.Loaded = !font.Glyphs.empty();
    return font.Loaded;
}
