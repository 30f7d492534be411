// The one drawing surface both backends share: 640 x 480 palette indices and the drawing
// state (colour, fill, text style). The window shows exactly these pixels; a headless
// screenshot is the same buffer written out.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen/font_stroke.h"

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;

enum class TextFont : uint8_t { Default, Gothic, Triplex };

struct TextStyle {
    TextFont Font = TextFont::Default;
    int Direction = 0; // 0 = horizontal, the only direction the game uses
    int Size = 1;
};

// A box of pixels: columns Left..Right-1, rows Top..Bottom-1. Empty when it has no pixel.
struct PixelBox {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    long Area() const { return Empty() ? 0 : static_cast<long>(Width()) * Height(); }
    bool Contains(const PixelBox& b) const {
        return Left <= b.Left && Top <= b.Top && b.Right <= Right && b.Bottom <= Bottom;
    }
};

// What the primitives have changed since a backend last took it: at most MaxChangedBoxes
// boxes, on the screen, that together cover every pixel drawn with a new value (and possibly
// some that were not; a primitive that finds its pixels as it would draw them may leave them
// out). A box that overlaps or borders another is merged with it; one more box than fits
// merges the pair that grows the least.
constexpr int MaxChangedBoxes = 4;
struct ChangedBoxes {
    std::array<PixelBox, MaxChangedBoxes> Boxes{};
    int Count = 0;
    bool Empty() const { return Count == 0; }
    const PixelBox* begin() const { return Boxes.data(); }
    const PixelBox* end() const { return Boxes.data() + Count; }
};

struct Surface {
    std::array<uint8_t, ScreenWidth * ScreenHeight> Pixels{};
    uint8_t Colour = 15;     // rectangles and text
    uint8_t FillColour = 15; // bars (always solid)
    TextStyle Style;
    StrokeFont Stroked;   // the loaded stroked font while Style names one
    ChangedBoxes Changed; // touched since the backend last took it
};

// Back to the state the screen has when it is opened: all black, colour 15, solid fill 15,
// default font at size 1.
void ResetSurface(Surface& s);

// Every primitive clips: parts outside the screen are not drawn and nothing else happens.
void SurfaceClear(Surface& s);
inline void SurfacePutPixel(Surface& s, int x, int y, int colour);
// Fills between the corners, both included, whatever their order, in the fill colour.
void SurfaceBar(Surface& s, int x1, int y1, int x2, int y2);
// One-pixel outline in the current colour, corners included, whatever their order.
void SurfaceRectangle(Surface& s, int x1, int y1, int x2, int y2);
// One-pixel line between the two points, both included.
void SurfaceLine(Surface& s, int x1, int y1, int x2, int y2, int colour);
// Text with its top-left corner at (x, y) in the current colour and style; only the pixels
// of the characters are painted.
void SurfaceText(Surface& s, int x, int y, std::string_view text);
// Gothic or Triplex are read from gothiceng.jhf or rowmant.jhf in the working directory; a
// font that cannot be read falls back to the default font at size 1, silently.
void SurfaceSetTextStyle(Surface& s, TextFont font, int direction, int size);
// The file, in the working directory, that a stroked font is read from.
const char* StrokedFontFile(TextFont font);

// Adds a box (clipped to the screen) to a set, merging as above.
void AddChangedBox(ChangedBoxes& boxes, PixelBox box);
// Marks the box (clipped to the screen) as touched. Every primitive does this itself; code
// that writes Pixels directly calls it for what it wrote.
inline void SurfaceTouch(Surface& s, const PixelBox& box) {
    // Most touches fall inside a box already kept (a sprite drawn again, a dot lit twice).
    for (int i = 0; i < s.Changed.Count; ++i)
        if (s.Changed.Boxes[i].Contains(box)) return;
    AddChangedBox(s.Changed, box);
}
// The boxes touched since the last take, and none from now on. A backend presents these (and
// needs to compare only them with what it shows).
ChangedBoxes SurfaceTakeChanged(Surface& s);

inline void SurfacePutPixel(Surface& s, int x, int y, int colour) {
    if (x < 0 || y < 0 || x >= ScreenWidth || y >= ScreenHeight) return;
    uint8_t& pixel = s.Pixels[y * ScreenWidth + x];
    if (pixel == (colour & 15)) return;
    pixel = static_cast<uint8_t>(colour & 15);
    SurfaceTouch(s, {x, y, x + 1, y + 1});
}

inline uint8_t SurfaceAt(const Surface& s, int x, int y) {
    return s.Pixels[y * ScreenWidth + x];
}

// The standard 16-colour palette as 0xRRGGBB.
extern const std::array<uint32_t, 16> Palette;
