/*
 * Finds which pixels of a box changed, copies a box between two pictures, and turns a box into
 * scaled 32-bit colours. Boxes are half-open throughout: Right and Bottom lie one past the last
 * pixel.
 */
#include "platform/screen/present.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

PixelBox DifferingBox(const ScreenPixels& shown, const ScreenPixels& now, const PixelBox& box,
                      int& differing) {
    differing = 0;
    // Starts inside out, so that the first differing pixel sets every edge through min and max.
    PixelBox found{box.Right, box.Bottom, box.Left, box.Top};
    const int width = box.Width();
    for (int y = box.Top; y < box.Bottom; ++y) {
        const uint8_t* a = shown.data() + y * ScreenWidth + box.Left;
        const uint8_t* b = now.data() + y * ScreenWidth + box.Left;
        // Equal rows are passed over without looking at single pixels.
        if (std::memcmp(a, b, width) == 0) continue;
        int first = width, last = 0;
        for (int x = 0; x < width; ++x)
            if (a[x] != b[x]) {
                ++differing;
                first = std::min(first, x);
                last = x;
            }
        found.Left = std::min(found.Left, box.Left + first);
        // With box.Left 10 and differences at offsets 3 to 5, the edges become 13 and 16.
        found.Right = std::max(found.Right, box.Left + last + 1);
        found.Top = std::min(found.Top, y);
        found.Bottom = y + 1;
    }
    return differing ? found : PixelBox{};
}

void CopyBox(ScreenPixels& to, const ScreenPixels& from, const PixelBox& box) {
    for (int y = box.Top; y < box.Bottom; ++y)
        std::memcpy(to.data() + y * ScreenWidth + box.Left,
                    from.data() + y * ScreenWidth + box.Left, box.Width());
}

void ConvertBox(const ScreenPixels& from, const PixelBox& box,
                const std::array<uint32_t, 16>& colours, uint8_t* origin, int pitch, int scale) {
    const int width = box.Width();
    const size_t rowBytes = static_cast<size_t>(width) * scale * 4;
    for (int y = box.Top; y < box.Bottom; ++y) {
        const uint8_t* in = from.data() + y * ScreenWidth + box.Left;
        // origin is where screen pixel (0, 0) goes, not the box's corner, and pitch counts bytes.
        // At scale 3 and pitch 7680, pixel (10, 2) starts at 2 * 3 * 7680 + 10 * 3 * 4 = 46200.
        uint8_t* line = origin + static_cast<ptrdiff_t>(y) * scale * pitch +
                        static_cast<ptrdiff_t>(box.Left) * scale * 4;
        auto* out = reinterpret_cast<uint32_t*>(line);
        if (scale == 1) {
            // The mask keeps the index within the 16 colours.
            for (int x = 0; x < width; ++x) out[x] = colours[in[x] & 15];
        } else if (scale == 2) {
            for (int x = 0; x < width; ++x) out[2 * x] = out[2 * x + 1] = colours[in[x] & 15];
        } else {
            for (int x = 0; x < width; ++x)
                std::fill_n(out + x * scale, scale, colours[in[x] & 15]);
        }
        // The other lines of the scaled row are the same bytes.
        for (int k = 1; k < scale; ++k) std::memcpy(line + k * pitch, line, rowBytes);
    }
}
