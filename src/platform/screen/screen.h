// The screen service: every drawing call the game makes. All of them draw on the one shared
// surface; the backend only presents it. Until OpenScreen has succeeded, the first drawing
// call prints "Graphics error: the screen has not been opened" and ends the program with 1.
#pragma once
#include <string_view>

#include "platform/screen/surface.h"

// Opens the 640 x 480 screen: black, colour 15, solid fill 15, default font at size 1.
// The game does not ask whether it worked.
void OpenScreen();
// The whole screen becomes colour 0.
void ClearScreen();
// Colour of later rectangles and text.
void SetColour(int colour);
// Fill of later bars; only the solid pattern exists.
void SetFill(int pattern, int colour);
constexpr int SolidFill = 1;
// Fills between the corners, both included, whatever their order; no outline.
void Bar(int x1, int y1, int x2, int y2);
// One-pixel outline in the current colour, corners included.
void Rectangle(int x1, int y1, int x2, int y2);
// Sets one pixel; off-screen positions are ignored.
inline void PutPixel(int x, int y, int colour);
// Text with its top-left corner at (x, y), current colour and style; nothing behind it cleared.
void TextAt(int x, int y, std::string_view text);
// Gothic or Triplex at a size; a font that cannot be loaded gives the default font at size 1.
void SetTextStyle(TextFont font, int direction, int size);

// For drawing a whole picture at once: the one "screen open" test, then the surface to write
// into directly. The caller touches (SurfaceTouch) what it writes.
Surface& DrawingSurface();

// The surface itself, for backends, screenshots and tests.
Surface& ScreenSurface();
// A new run: the screen closed again and the surface black.
void ResetScreen();

namespace screen_detail {
extern Surface surface;
extern bool opened;
// Prints the graphics error and ends the program.
void NotOpened();
} // namespace screen_detail

inline void PutPixel(int x, int y, int colour) {
    if (!screen_detail::opened) screen_detail::NotOpened();
    SurfacePutPixel(screen_detail::surface, x, y, colour);
}
