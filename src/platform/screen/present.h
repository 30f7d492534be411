// What a backend needs to show only what changed: the boxes the primitives touched are
// compared with the picture the backend last showed, and only the pixels that differ are
// turned into colours for the window or canvas.
#pragma once
#include <array>
#include <cstdint>

#include "platform/screen/surface.h"

using ScreenPixels = std::array<uint8_t, ScreenWidth * ScreenHeight>;

// The smallest box round the pixels of box that differ between shown and now (empty when none
// do); differing is the number of those pixels.
PixelBox DifferingBox(const ScreenPixels& shown, const ScreenPixels& now, const PixelBox& box,
                      int& differing);
// The box's pixels of from copied into to.
void CopyBox(ScreenPixels& to, const ScreenPixels& from, const PixelBox& box);
// The box's pixels as 32-bit colours, each pixel a scale x scale square: screen pixel (x, y)
// goes to origin + y * scale * pitch bytes + x * scale colours. colours[i] is colour i in the
// destination's own format.
void ConvertBox(const ScreenPixels& from, const PixelBox& box,
                const std::array<uint32_t, 16>& colours, uint8_t* origin, int pitch, int scale);
