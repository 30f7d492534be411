#include "platform/screen/font_bitmap.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

using Glyph = std::array<uint8_t, 8>;

Glyph GlyphOf(int c) {
    Glyph g{};
    for (int r = 0; r < 8; ++r)
        g[static_cast<std::size_t>(r)] = BitmapGlyphRow(static_cast<unsigned char>(c), r);
    return g;
}

bool IsPrintable(int c) {
    return c >= 32 && c <= 126;
}

TEST(FontBitmap, BytesOutsidePrintableAsciiDrawABoxOutline) {
    for (int c = 0; c < 256; ++c) {
        if (IsPrintable(c)) continue;
        SCOPED_TRACE(c);
        const Glyph g = GlyphOf(c);
        EXPECT_EQ(g[0], 0xFF);
        for (int r = 1; r <= 6; ++r) EXPECT_EQ(g[static_cast<std::size_t>(r)], 0x81) << "row " << r;
        EXPECT_EQ(g[7], 0xFF);
    }
}

TEST(FontBitmap, RowsOutsideTheCellAreEmpty) {
    for (int c : {0, int{'A'}, int{'_'}, 127, 255}) {
        SCOPED_TRACE(c);
        for (int r : {-1000, -1, 8, 9, 1000})
            EXPECT_EQ(BitmapGlyphRow(static_cast<unsigned char>(c), r), 0) << "row " << r;
    }
}

TEST(FontBitmap, BlankIsEmptyAndEveryOtherPrintableGlyphHasInk) {
    EXPECT_EQ(GlyphOf(' '), Glyph{});
    for (int c = 33; c <= 126; ++c)
        EXPECT_NE(GlyphOf(c), Glyph{}) << "glyph '" << static_cast<char>(c) << "'";
}

// Each printable glyph must differ from every other one and from the box outline, so that a
// character at either end of the printable range cannot slip into the box.
TEST(FontBitmap, NoTwoPrintableGlyphsAreAlikeNorLikeTheBox) {
    const Glyph box = GlyphOf(0);
    std::array<Glyph, 95> glyphs{};
    for (int c = 32; c <= 126; ++c) glyphs[static_cast<std::size_t>(c - 32)] = GlyphOf(c);
    for (std::size_t a = 0; a < glyphs.size(); ++a) {
        EXPECT_NE(glyphs[a], box) << "'" << static_cast<char>(a + 32) << "'";
        for (std::size_t b = a + 1; b < glyphs.size(); ++b)
            EXPECT_NE(glyphs[a], glyphs[b]) << "'" << static_cast<char>(a + 32) << "' and '"
                                            << static_cast<char>(b + 32) << "'";
    }
}

// The leftmost pixel is bit 7 and row 0 is the top: '/' climbs to the right, '\' falls to the
// right, '^' sits at the top of the cell and '_' at the bottom. Flipping either the bit order or
// the row order of the table breaks at least one of these.
TEST(FontBitmap, GlyphsAreNotMirroredOrUpsideDown) {
    EXPECT_LT(BitmapGlyphRow('/', 0), BitmapGlyphRow('/', 6));
    EXPECT_GT(BitmapGlyphRow('\\', 0), BitmapGlyphRow('\\', 6));
    EXPECT_NE(BitmapGlyphRow('^', 0), 0);
    EXPECT_EQ(BitmapGlyphRow('^', 7), 0);
    EXPECT_EQ(BitmapGlyphRow('_', 0), 0);
    EXPECT_NE(BitmapGlyphRow('_', 7), 0);
}

} // namespace
