// The default 8 x 8 bitmap font: printable ASCII drawn for this game; every other byte is
// drawn as the outline of an 8 x 8 box.
#pragma once
#include <cstdint>

// Row r (0 top .. 7 bottom) of the glyph for byte c; bit 7 is the leftmost pixel.
uint8_t BitmapGlyphRow(unsigned char c, int r);
// All eight rows of the glyph for byte c, top first, as BitmapGlyphRow gives them.
const uint8_t* BitmapGlyph(unsigned char c);
