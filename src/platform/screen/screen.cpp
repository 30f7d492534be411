/*
 * Passes drawing calls on to one shared surface once the screen is known to be open. OpenScreen
 * stores the backend's answer in opened, which the drawing calls test first, and ResetScreen
 * clears it again.
 */
#include "platform/screen/screen.h"

#include "platform/backend.h"
#include "platform/program.h"

namespace screen_detail {
Surface surface;
bool opened = false;

void NotOpened() {
    ConsoleWrite("Graphics error: the screen has not been opened\n");
    // Never returns, so code after RequireScreen runs only with the screen open.
    EndProgram(1);
}
} // namespace screen_detail

using screen_detail::opened;
using screen_detail::surface;

namespace {
// Every drawing call goes through here first.
inline void RequireScreen() {
    if (!opened) screen_detail::NotOpened();
}
} // namespace

Surface& DrawingSurface() {
    RequireScreen();
    return surface;
}

// Leaves out the open test, so it can be used before OpenScreen.
Surface& ScreenSurface() {
    return surface;
}

void OpenScreen() {
    ResetSurface(surface);
    opened = CurrentBackend().Open();
}

void ClearScreen() {
    RequireScreen();
    SurfaceClear(surface);
}

void SetColour(int colour) {
    RequireScreen();
    // Colours wrap at 16: 17 becomes 1.
    surface.Colour = static_cast<uint8_t>(colour & 15);
}

// The pattern is ignored.
void SetFill(int, int colour) {
    RequireScreen();
    surface.FillColour = static_cast<uint8_t>(colour & 15);
}

void Bar(int x1, int y1, int x2, int y2) {
    RequireScreen();
    SurfaceBar(surface, x1, y1, x2, y2);
}

void Rectangle(int x1, int y1, int x2, int y2) {
    RequireScreen();
    SurfaceRectangle(surface, x1, y1, x2, y2);
}

void TextAt(int x, int y, std::string_view text) {
    RequireScreen();
    SurfaceText(surface, x, y, text);
}

void SetTextStyle(TextFont font, int direction, int size) {
    RequireScreen();
    SurfaceSetTextStyle(surface, font, direction, size);
}

void ResetScreen() {
    ResetSurface(surface);
    opened = false;
}
