/*
 * Draws bars, outlines, lines and text as palette indices into the surface, clipped to the screen.
 * Each drawing call adds to the surface's Changes counter, and the SDL window's Show compares the
 * pixels with its own copy only when that counter has moved. A count too many therefore costs one
 * comparison, while a missing one would leave the drawing unseen. Choosing a text style draws
 * nothing and leaves the counter alone.
 */
#include "platform/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/font_bitmap.h"

const std::array<uint32_t, 16> Palette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

void ResetSurface(Surface& s) {
    s.Pixels.fill(0);
    s.Colour = 15;
    s.FillColour = 15;
    s.Style = TextStyle{};
    s.Stroked = StrokeFont{};
    ++s.Changes;
}

void SurfaceClear(Surface& s) {
    s.Pixels.fill(0);
    ++s.Changes;
}

// Leaves Changes alone, so each public function that plots through it must raise the counter
// itself.
static inline void Plot(Surface& s, int x, int y, uint8_t colour) {
    if (x < 0 || y < 0 || x >= ScreenWidth || y >= ScreenHeight) return;
    s.Pixels[y * ScreenWidth + x] = colour;
}

void SurfacePutPixel(Surface& s, int x, int y, int colour) {
    // Only the low four bits count, so colour 17 draws as 1.
    Plot(s, x, y, static_cast<uint8_t>(colour & 15));
    ++s.Changes;
}

void SurfaceBar(Surface& s, int x1, int y1, int x2, int y2) {
    // Clamping first lets the loop write without a test per pixel. A bar from x = -20 to -5
    // becomes left 0, right -5, and the loop does not run.
    int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), ScreenWidth - 1);
    int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), ScreenHeight - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) s.Pixels[y * ScreenWidth + x] = s.FillColour;
    ++s.Changes;
}

void SurfaceRectangle(Surface& s, int x1, int y1, int x2, int y2) {
    int left = std::min(x1, x2), right = std::max(x1, x2);
    int top = std::min(y1, y2), bottom = std::max(y1, y2);
    // The loops run over the full outline, and Plot drops what is off the screen. Corners are
    // plotted twice, in the same colour.
    for (int x = left; x <= right; ++x) {
        Plot(s, x, top, s.Colour);
        Plot(s, x, bottom, s.Colour);
    }
    for (int y = top; y <= bottom; ++y) {
        Plot(s, left, y, s.Colour);
        Plot(s, right, y, s.Colour);
    }
    ++s.Changes;
}

void SurfaceLine(Surface& s, int x1, int y1, int x2, int y2, int colour) {
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    // Balances the two axes: from 0,0 to 1,3 it starts at 1 - 3 = -2 and the loop plots 0,0, 0,1,
    // 1,2 and 1,3. Both end points are plotted, and equal ones give a single dot.
    int err = dx + dy;
    for (;;) {
        Plot(s, x1, y1, static_cast<uint8_t>(colour & 15));
        if (x1 == x2 && y1 == y2) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
    ++s.Changes;
}

// Each character takes a cell 8 pixels wide, and only its lit bits are plotted, so the background
// shows through. Glyphs cut by an edge are clipped pixel by pixel.
static void BitmapText(Surface& s, int x, int y, std::string_view text) {
    for (unsigned char c : text) {
        for (int r = 0; r < 8; ++r) {
            uint8_t bits = BitmapGlyphRow(c, r);
            for (int b = 0; b < 8; ++b)
                if (bits & (0x80 >> b)) Plot(s, x + b, y + r, s.Colour);
        }
        x += 8;
    }
}

static void StrokedText(Surface& s, int x, int y, std::string_view text) {
    const StrokeFont& f = s.Stroked;
    double scale = f.UnitsPerSize * s.Style.Size;
    double penX = x;
    for (unsigned char c : text) {
        int index = c - 32;
        // Codes below 32 or past the end of the font fall back on the first glyph, so the font
        // must hold at least one.
        if (index < 0 || index >= static_cast<int>(f.Glyphs.size())) index = 0;
        const StrokeGlyph& g = f.Glyphs[index];
        bool down = false;
        int lastX = 0, lastY = 0;
        for (size_t p = 0; p + 1 < g.Points.size(); p += 2) {
            if (g.Points[p] == -64) {
                down = false;
                continue;
            }
            // Font units become pixels here: the glyph's Left edge sits at the pen and the font's
            // Top at y, both scaled before rounding.
            int px = static_cast<int>(std::lround(penX + (g.Points[p] - g.Left) * scale));
            int py = static_cast<int>(std::lround(y + (g.Points[p + 1] - f.Top) * scale));
            // The first point of a stroke is plotted as a dot, and later points are joined to the
            // one before. SurfaceLine raises Changes per segment, which does no harm.
            if (down)
                SurfaceLine(s, lastX, lastY, px, py, s.Colour);
            else
                Plot(s, px, py, s.Colour);
            lastX = px;
            lastY = py;
            down = true;
        }
        penX += (g.Right - g.Left) * scale;
    }
}

void SurfaceText(Surface& s, int x, int y, std::string_view text) {
    // The bitmap font also serves when a stroked style is set but no stroked font is loaded.
    if (s.Style.Font == TextFont::Default || !s.Stroked.Loaded)
        BitmapText(s, x, y, text);
    else
        StrokedText(s, x, y, text);
    ++s.Changes;
}

void SurfaceSetTextStyle(Surface& s, TextFont font, int direction, int size) {
    if (font == TextFont::Default) {
        s.Style = TextStyle{TextFont::Default, direction, size < 1 ? 1 : size};
        s.Stroked = StrokeFont{};
        return;
    }
    StrokeFont loaded;
    const char* path = font == TextFont::Gothic ? "gothiceng.jhf" : "rowmant.jhf";
    // On failure the whole style goes back to its defaults, so the direction and size asked for
    // are dropped too.
    if (!LoadStrokeFont(path, loaded)) {
        s.Style = TextStyle{};
        s.Stroked = StrokeFont{};
        return;
    }
    // Scales chosen so that "GAME OVER" in Gothic at size 8 spans most of the screen and the
    // Triplex line of the end screen at size 1 fits beside it.
    loaded.UnitsPerSize = font == TextFont::Gothic ? GothicUnitsPerSize : TriplexUnitsPerSize;
    s.Style = TextStyle{font, direction, size < 1 ? 1 : size};
    s.Stroked = std::move(loaded);
}
