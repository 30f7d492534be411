// The one drawing surface both backends share: 640 x 480 palette indices and the drawing
// state (colour, fill, text style). The window shows exactly these pixels; a headless
// screenshot is the same buffer written out.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/font_stroke.h"

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;

enum class TextFont : uint8_t { Default, Gothic, Triplex };

struct TextStyle {
    TextFont Font = TextFont::Default;
    int Direction = 0; // 0 = horizontal, the only direction the game uses
    int Size = 1;
};

struct Surface {
    std::array<uint8_t, ScreenWidth * ScreenHeight> Pixels{};
    uint8_t Colour = 15;     // rectangles and text
    uint8_t FillColour = 15; // bars (always solid)
    TextStyle Style;
    StrokeFont Stroked;   // the loaded stroked font while Style names one
    uint64_t Changes = 0; // grows whenever a pixel may have changed
};

// Back to the state the screen has when it is opened: all black, colour 15, solid fill 15,
// default font at size 1.
void ResetSurface(Surface& s);

// Every primitive clips: parts outside the screen are not drawn and nothing else happens.
void SurfaceClear(Surface& s);
void SurfacePutPixel(Surface& s, int x, int y, int colour);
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

inline uint8_t SurfaceAt(const Surface& s, int x, int y) {
    return s.Pixels[y * ScreenWidth + x];
}

// The standard 16-colour palette as 0xRRGGBB.
extern const std::array<uint32_t, 16> Palette;
