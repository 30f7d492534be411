// The tool's pictures: its palette, PNG output and drawing.
#include "art/internal.h"
#include "platform/screen/font_bitmap.h"
#include "platform/screen/surface.h"

// Indices 0..15 repeat the game's palette, so a picture's digits serve directly as colour indices.
// StartMark, LairMark, LabelText and NoteText reuse those entries and need none of their own. A
// new tool colour needs a value here and a larger ArtColourCount.
const std::array<uint32_t, ArtColourCount> ArtPalette = [] {
    std::array<uint32_t, ArtColourCount> p{};
    for (size_t i = 0; i < Palette.size(); ++i) p[i] = Palette[i];
    p[SheetBackdrop] = 0x2E2E2E;
    p[SheetFrame] = 0x747474;
    p[HatchLine] = 0xF08C28;
    p[HatchGround] = 0x1C1C1C;
    p[PageBorder] = 0x2F7F2F;
    p[EmptyDot] = 0x383838;
    return p;
}();

// The width is widened before the multiplication so that the product is not computed in int.
// Neither size may be negative.
ArtImage::ArtImage(int width, int height, uint8_t colour)
    : Width(width), Height(height), Pixels(static_cast<size_t>(width) * height, colour) {}

// Drawing code relies on this clipping and does no bounds checks itself; At has none, so its
// callers must stay inside.
void ArtImage::Set(int x, int y, uint8_t colour) {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return;
    Pixels[static_cast<size_t>(y) * Width + x] = colour;
}

bool WriteArtPng(const std::string& path, const ArtImage& image) {
    return WritePalettePng(path, image.Pixels.data(), image.Width, image.Height, ArtPalette.data(),
                           ArtColourCount);
}

namespace artdetail {

void FillRect(ArtImage& img, int x, int y, int w, int h, uint8_t colour) {
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx) img.Set(xx, yy, colour);
}

void Outline(ArtImage& img, int x, int y, int w, int h, uint8_t colour) {
    // The frame is one pixel thick and lies inside the w x h area, its far edges at x + w - 1 and
    // y + h - 1.
    for (int xx = x; xx < x + w; ++xx) {
        img.Set(xx, y, colour);
        img.Set(xx, y + h - 1, colour);
    }
    for (int yy = y; yy < y + h; ++yy) {
        img.Set(x, yy, colour);
        img.Set(x + w - 1, yy, colour);
    }
}

// Text in the game's 8 x 8 font, each font pixel scale x scale.
void DrawText(ArtImage& img, int x, int y, std::string_view text, uint8_t colour, int scale) {
    for (size_t n = 0; n < text.size(); ++n)
        for (int r = 0; r < 8; ++r) {
            // The cast keeps characters above 127 from becoming negative glyph numbers.
            uint8_t bits = BitmapGlyphRow(static_cast<unsigned char>(text[n]), r);
            for (int b = 0; b < 8; ++b)
                if (bits & (0x80 >> b))
                    FillRect(img, x + (static_cast<int>(n) * 8 + b) * scale, y + r * scale, scale,
                             scale, colour);
        }
}

int TextWidth(std::string_view text, int scale) {
    // Must match the advance of 8 * scale per character in DrawText.
    return static_cast<int>(text.size()) * 8 * scale;
}

void DrawPicture(ArtImage& img, int x0, int y0, const DigitPicture& p, int scale) {
    // Picture positions count from 1, so (1, 1) lands on x0, y0. At scale 8, column 20 starts at
    // x0 + 152.
    for (int j = 1; j <= 20; ++j)
        for (int i = 1; i <= 20; ++i)
            FillRect(img, x0 + (i - 1) * scale, y0 + (j - 1) * scale, scale, scale, p.At(i, j));
}

} // namespace artdetail
