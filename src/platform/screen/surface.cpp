/*
 * Draws clipped bars, outlines, lines and text into the surface's buffer of palette indices, and
 * records which boxes of it have been touched. The shape primitives put their corners in order,
 * write through Plot or Span, then hand SurfaceTouch one box round the whole shape. Text takes
 * either a bitmap path, which reports nothing when no pixel changed, or a stroked path, which
 * returns the box it covered. AddChangedBox keeps the set of boxes small by merging, and
 * SurfaceTakeChanged hands the set over and empties it.
 */
#include "platform/screen/surface.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/screen/font_bitmap.h"

// The low three bits of an index add 0xAA of blue, green and red, and bit 8 adds 0x55 to each
// channel: index 9 is 0x0000AA + 0x555555 = 0x5555FF. Index 6 departs from this, with its green at
// 0x55.
const std::array<uint32_t, 16> Palette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {
// Both boxes must have pixels: an empty box at 0, 0 would still pull the result's corner to the
// origin. AddChangedBox drops empty boxes before it gets here.
PixelBox Union(const PixelBox& a, const PixelBox& b) {
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

// The last box fills the hole, so order is not kept and index i may hold a box that a running loop
// has not looked at yet.
void RemoveBox(ChangedBoxes& boxes, int i) {
    boxes.Boxes[i] = boxes.Boxes[--boxes.Count];
}

constexpr PixelBox WholeScreen{0, 0, ScreenWidth, ScreenHeight};
} // namespace

void AddChangedBox(ChangedBoxes& boxes, PixelBox box) {
    // A box wholly off the screen turns inside out here and so counts as empty: columns 650 to 660
    // become Left 650, Right 640.
    box = {std::max(box.Left, 0), std::max(box.Top, 0), std::min(box.Right, ScreenWidth),
           std::min(box.Bottom, ScreenHeight)};
    if (box.Empty()) return;
    for (int i = 0; i < boxes.Count; ++i)
        if (boxes.Boxes[i].Contains(box)) return;
    // Boxes that overlap or border so that their union costs no more than both do alone
    // become one.
    for (int i = 0; i < boxes.Count;) {
        PixelBox both = Union(boxes.Boxes[i], box);
        // Boxes {0,0,10,10} and {10,0,20,10} have areas of 100 each and a union of 200, so they
        // merge; with a gap of one column the union is 210 and they stay apart.
        if (both.Area() <= boxes.Boxes[i].Area() + box.Area()) {
            box = both;
            RemoveBox(boxes, i);
            // The grown box may now reach boxes that were passed over before, so the scan starts
            // again. It ends because each merge removes a box.
            i = 0;
        } else {
            ++i;
        }
    }
    if (boxes.Count == MaxChangedBoxes) {
        // No room: the box joins the one whose union with it grows the least.
        int best = 0;
        long bestGrowth = 0;
        for (int i = 0; i < boxes.Count; ++i) {
            long growth = Union(boxes.Boxes[i], box).Area() - boxes.Boxes[i].Area();
            // The first box sets the mark to beat. Growth is never negative, so nothing would be
            // less than the initial 0.
            if (i == 0 || growth < bestGrowth) {
                best = i;
                bestGrowth = growth;
            }
        }
        PixelBox both = Union(boxes.Boxes[best], box);
        RemoveBox(boxes, best);
        // Removing a box has freed a slot, so this call cannot find the set full again. Going
        // through the whole function lets the larger box absorb others it now reaches.
        AddChangedBox(boxes, both);
        return;
    }
    boxes.Boxes[boxes.Count++] = box;
}

// The set is emptied as it is copied, so the caller holds the only record of these changes.
ChangedBoxes SurfaceTakeChanged(Surface& s) {
    ChangedBoxes taken = s.Changed;
    s.Changed = ChangedBoxes{};
    return taken;
}

void ResetSurface(Surface& s) {
    s.Pixels.fill(0);
    s.Colour = 15;
    s.FillColour = 15;
    s.Style = TextStyle{};
    s.Stroked = StrokeFont{};
    // The whole screen absorbs every box kept so far, leaving a set of one.
    SurfaceTouch(s, WholeScreen);
}

void SurfaceClear(Surface& s) {
    s.Pixels.fill(0);
    SurfaceTouch(s, WholeScreen);
}

namespace {
// A pixel without the touch: the caller touches the box round everything it plots.
inline void Plot(Surface& s, int x, int y, uint8_t colour) {
    // Without the column test, x = 640 in row 0 would land on the first pixel of row 1.
    if (x < 0 || y < 0 || x >= ScreenWidth || y >= ScreenHeight) return;
    s.Pixels[y * ScreenWidth + x] = colour;
}

// A horizontal run of one colour, clipped.
void Span(Surface& s, int left, int right, int y, uint8_t colour) {
    if (y < 0 || y >= ScreenHeight) return;
    left = std::max(left, 0);
    right = std::min(right, ScreenWidth - 1);
    // A run wholly off one side ends up with left > right; the test keeps a negative length from
    // reaching memset as a huge unsigned one.
    if (left <= right) std::memset(&s.Pixels[y * ScreenWidth + left], colour, right - left + 1);
}

// The box from corner to corner, both included.
PixelBox Corners(int left, int top, int right, int bottom) {
    // PixelBox leaves out its right and bottom edges, hence the + 1: a single point at 3, 4 gives
    // {3, 4, 4, 5}, with area 1.
    return {left, top, right + 1, bottom + 1};
}

// Bresenham's line, for every direction. dy is kept negative, and err says which axis is due to
// step. From 0,0 to 4,2 it starts with err = 2 and plots 0,0, 1,1, 2,1, 3,2 and 4,2. Points off
// the screen are still stepped through, so the slope does not change at the edge.
void Line(Surface& s, int x1, int y1, int x2, int y2, uint8_t colour) {
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        Plot(s, x1, y1, colour);
        if (x1 == x2 && y1 == y2) break;
        // Both tests must see the error as it was before either step; that is what allows a
        // diagonal move.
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
}
} // namespace

void SurfaceBar(Surface& s, int x1, int y1, int x2, int y2) {
    int left = std::min(x1, x2), right = std::max(x1, x2);
    int top = std::min(y1, y2), bottom = std::max(y1, y2);
    // Only rows on the screen are visited, however far off the corners lie; Span clips the
    // columns.
    for (int y = std::max(top, 0); y <= std::min(bottom, ScreenHeight - 1); ++y)
        Span(s, left, right, y, s.FillColour);
    SurfaceTouch(s, Corners(left, top, right, bottom));
}

void SurfaceRectangle(Surface& s, int x1, int y1, int x2, int y2) {
    int left = std::min(x1, x2), right = std::max(x1, x2);
    int top = std::min(y1, y2), bottom = std::max(y1, y2);
    // An edge off the screen is dropped, not moved to the border: with top = -5 no top edge
    // appears and the sides begin at row 0.
    Span(s, left, right, top, s.Colour);
    Span(s, left, right, bottom, s.Colour);
    for (int y = std::max(top, 0); y <= std::min(bottom, ScreenHeight - 1); ++y) {
        Plot(s, left, y, s.Colour);
        Plot(s, right, y, s.Colour);
    }
    SurfaceTouch(s, Corners(left, top, right, bottom));
}

void SurfaceLine(Surface& s, int x1, int y1, int x2, int y2, int colour) {
    Line(s, x1, y1, x2, y2, static_cast<uint8_t>(colour & 15));
    SurfaceTouch(s,
                 Corners(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)));
}

namespace {
// For each glyph row byte, the eight pixels it lights as a byte mask (leftmost first in
// memory).
struct GlyphMasks {
    uint64_t Mask[256];
    constexpr GlyphMasks() : Mask{} {
        for (int bits = 0; bits < 256; ++bits) {
            uint64_t m = 0;
            for (int b = 0; b < 8; ++b)
                if (bits & (0x80 >> b)) m |= uint64_t{0xFF} << (8 * b);
            Mask[bits] = m;
        }
    }
};
constexpr GlyphMasks RowMasks;
static_assert(std::endian::native == std::endian::little, "glyph masks assume little endian");

// Draws the text; false when every pixel it drew already had its colour (the clock drawn
// again over itself).
bool BitmapText(Surface& s, int x, int y, std::string_view text) {
    // Repeats the colour in all eight bytes: 15 becomes 0x0F0F0F0F0F0F0F0F.
    const uint64_t colour = s.Colour * 0x0101010101010101ull;
    bool rowsInside = y >= 0 && y + 8 <= ScreenHeight;
    uint64_t changed = 0;
    for (unsigned char c : text) {
        if (rowsInside && x >= 0 && x + 8 <= ScreenWidth) {
            // The whole glyph is on the screen: eight pixels a row at once.
            uint8_t* at = &s.Pixels[y * ScreenWidth + x];
            const uint8_t* glyph = BitmapGlyph(c);
            for (int r = 0; r < 8; ++r, at += ScreenWidth) {
                uint64_t m = RowMasks.Mask[glyph[r]];
                if (!m) continue;
                uint64_t pixels, drawn;
                // Copied with memcpy because x may be any column, so the address need not be
                // aligned for a 64-bit access.
                std::memcpy(&pixels, at, 8);
                drawn = (pixels & ~m) | (colour & m);
                // XOR leaves bits set only where a pixel really changes, gathered over the whole
                // text.
                changed |= pixels ^ drawn;
                std::memcpy(at, &drawn, 8);
            }
        } else {
            for (int r = 0; r < 8; ++r) {
                uint8_t bits = BitmapGlyphRow(c, r);
                for (int b = 0; b < 8; ++b)
                    if (bits & (0x80 >> b)) Plot(s, x + b, y + r, s.Colour);
            }
            // Plot does not tell whether it changed anything, so a glyph crossing an edge counts
            // as a change.
            changed = 1;
        }
        x += 8;
    }
    return changed != 0;
}

// Draws the text and gives the box round every pixel it plotted.
PixelBox StrokedText(Surface& s, int x, int y, std::string_view text) {
    const StrokeFont& f = s.Stroked;
    double scale = f.UnitsPerSize * s.Style.Size;
    // The pen stays fractional and only the points are rounded, so rounding errors do not add up
    // along the text.
    double penX = x;
    // Starts inside out so that the first point sets all four sides: 10, 20 gives {10, 20, 11,
    // 21}. Text with no points leaves it empty, and nothing is touched.
    PixelBox box{ScreenWidth, ScreenHeight, 0, 0};
    auto cover = [&box](int px, int py) {
        box = {std::min(box.Left, px), std::min(box.Top, py), std::max(box.Right, px + 1),
               std::max(box.Bottom, py + 1)};
    };
    for (unsigned char c : text) {
        int index = c - 32;
        // Characters without a glyph use glyph 0, the one for the space (32 - 32).
        if (index < 0 || index >= static_cast<int>(f.Glyphs.size())) index = 0;
        const StrokeGlyph& g = f.Glyphs[index];
        bool down = false;
        int lastX = 0, lastY = 0;
        for (size_t p = 0; p + 1 < g.Points.size(); p += 2) {
            // A first number of -64 lifts the pen instead of giving a position; the next point
            // starts a new stroke.
            if (g.Points[p] == -64) {
                down = false;
                continue;
            }
            int px = static_cast<int>(std::lround(penX + (g.Points[p] - g.Left) * scale));
            int py = static_cast<int>(std::lround(y + (g.Points[p + 1] - f.Top) * scale));
            if (down)
                Line(s, lastX, lastY, px, py, s.Colour);
            else
                Plot(s, px, py, s.Colour);
            // Covering the end points is enough, since a line never leaves the box between them.
            cover(px, py);
            lastX = px;
            lastY = py;
            down = true;
        }
        penX += (g.Right - g.Left) * scale;
    }
    return box;
}
} // namespace

void SurfaceText(Surface& s, int x, int y, std::string_view text) {
    if (s.Style.Font == TextFont::Default || !s.Stroked.Loaded) {
        if (!BitmapText(s, x, y, text)) return;
        long width = 8 * static_cast<long>(text.size());
        // The right edge is limited to the screen before it is narrowed to int, however long the
        // text is.
        SurfaceTouch(s, {x, y, static_cast<int>(std::min<long>(x + width, ScreenWidth)), y + 8});
    } else {
        SurfaceTouch(s, StrokedText(s, x, y, text));
    }
}

const char* StrokedFontFile(TextFont font) {
    return font == TextFont::Gothic ? "gothiceng.jhf" : "rowmant.jhf";
}

void SurfaceSetTextStyle(Surface& s, TextFont font, int direction, int size) {
    if (font == TextFont::Default) {
        s.Style = TextStyle{TextFont::Default, direction, size < 1 ? 1 : size};
        s.Stroked = StrokeFont{};
        return;
    }
    // Loaded into a local, so the surface changes only once the outcome is known. A failure also
    // drops a stroked font that was in use before.
    StrokeFont loaded;
    const char* path = StrokedFontFile(font);
    if (!LoadStrokeFont(path, loaded)) {
        s.Style = TextStyle{};
        s.Stroked = StrokeFont{};
        return;
    }
    // Scales chosen so that "GAME OVER" in Gothic at size 8 spans most of the screen and the
    // Triplex line of the end screen at size 1 fits beside it.
    loaded.UnitsPerSize = font == TextFont::Gothic ? GothicUnitsPerSize : TriplexUnitsPerSize;
    // A size below 1 is raised to 1; at size 0 the scale would be 0 and each text would shrink to
    // a single point.
    s.Style = TextStyle{font, direction, size < 1 ? 1 : size};
    s.Stroked = std::move(loaded);
}
