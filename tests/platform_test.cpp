// The drawing surface, the line reader, the keyboard buffer and the tape reader.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "json.h"
#include "platform/files/files.h"
#include "platform/files/json.h"
#include "platform/files/textfile.h"
#include "platform/keys/keyboard.h"
#include "platform/keys/keyboard_feed.h"
#include "platform/screen/present.h"
#include "platform/screen/scaling.h"
#include "platform/screen/surface.h"
#include "support.h"

namespace {
// Adds one for each pixel of that colour over the whole surface, so a count that matches the
// shape's own size also shows that nothing was painted elsewhere. It tells nothing when the colour
// is the background's too; the tests below pick differing colours or refill the surface first.
int Count(const Surface& s, int colour) {
    int n = 0;
    for (uint8_t p : s.Pixels) n += p == colour;
    return n;
}

TEST(Surface, FiguresPartlyOffScreenDrawOnlyTheirVisiblePart) {
    Surface s;
    ResetSurface(s);
    // Each point lies one step outside: left of column 0, right of column 639, below row 479. In a
    // row by row layout (640, 479) would be index 479 * 640 + 640 = 307200, one past the last
    // pixel, so an unchecked write would leave the array.
    SurfacePutPixel(s, -1, 0, 15);
    SurfacePutPixel(s, 640, 479, 15);
    SurfacePutPixel(s, 0, 480, 15);
    EXPECT_EQ(Count(s, 15), 0);
    // A bar reaching past the right edge, its corners given in any order.
    s.FillColour = 4;
    SurfaceBar(s, 700, 10, 630, 0);
    // Columns 630 to 639 are what is left of 630 to 700, and rows 0 to 10 include both corners: 10
    // x 11 = 110 pixels.
    EXPECT_EQ(Count(s, 4), 10 * 11);
    EXPECT_EQ(SurfaceAt(s, 639, 10), 4);
    EXPECT_EQ(SurfaceAt(s, 629, 5), 0);
    // A rectangle half off the top: its bottom edge and the visible parts of its sides.
    s.Colour = 2;
    SurfaceRectangle(s, 100, -20, 110, 5);
    // The bottom edge at row 5 gives 11 pixels, columns 100 to 110. Each side adds rows 0 to 4,
    // since row 5 is already counted: 11 + 2 * 5 = 21. The top edge at row -20 must not be moved
    // onto the screen.
    EXPECT_EQ(Count(s, 2), 11 + 2 * 5);
}

TEST(Surface, BarFillsBetweenCornersWhateverTheirOrder) {
    struct Case {
        int x1, y1, x2, y2;
    };
    // The same two corners in their four possible orders; each must fill columns 1 to 50 and rows
    // 469 to 479, both ends included.
    for (Case c : {Case{1, 479, 50, 469}, Case{50, 469, 1, 479}, Case{1, 469, 50, 479},
                   Case{50, 479, 1, 469}}) {
        Surface s;
        ResetSurface(s);
        s.FillColour = 0;
        // The bar is painted in colour 0, which is also what a reset surface holds. Without
        // another background the count below would take in the whole screen.
        s.Pixels.fill(7);
        SurfaceBar(s, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(Count(s, 0), 50 * 11);
        EXPECT_EQ(SurfaceAt(s, 1, 469), 0);
        EXPECT_EQ(SurfaceAt(s, 50, 479), 0);
        // The nearest pixels to the left, to the right and above must keep the background. There
        // is none to try below, as 479 is the last row.
        EXPECT_EQ(SurfaceAt(s, 0, 470), 7);
        EXPECT_EQ(SurfaceAt(s, 51, 470), 7);
        EXPECT_EQ(SurfaceAt(s, 10, 468), 7);
    }
}

TEST(Surface, RectangleIsAOnePixelOutlineWithItsCorners) {
    Surface s;
    ResetSurface(s);
    s.Colour = 2;
    SurfaceRectangle(s, 576, 436, 639, 479);
    // Columns 576 to 639 are 64 and rows 436 to 479 are 44. The two horizontal edges take 64 each
    // with the corners, which leaves 42 for each side: 212 pixels. Corners left out would give
    // 208.
    EXPECT_EQ(Count(s, 2), 2 * 64 + 2 * 42);
    for (auto [x, y] : {std::pair{576, 436}, {639, 436}, {576, 479}, {639, 479}})
        EXPECT_EQ(SurfaceAt(s, x, y), 2) << x << "," << y;
    EXPECT_EQ(SurfaceAt(s, 577, 437), 0);
}

TEST(Surface, TextPaintsOnlyItsCharactersFromTheTopLeftCorner) {
    Surface s;
    ResetSurface(s);
    // A background that is neither 0 nor the text colour shows whether the text fills the cells
    // behind its characters: any pixel that is not 2 must still be 9.
    s.Pixels.fill(9);
    s.Colour = 2;
    SurfaceText(s, 300, 200, "Select:");
    // Every painted pixel lies within 7 cells of 8 x 8 from (300, 200); the rest is untouched.
    int painted = 0;
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            int p = SurfaceAt(s, x, y);
            if (p == 2) {
                ++painted;
                EXPECT_TRUE(x >= 300 && x < 300 + 7 * 8 && y >= 200 && y < 208) << x << "," << y;
            } else {
                EXPECT_EQ(p, 9);
            }
        }
    // A text that painted nothing would pass the loop above, so some pixels are asked for here.
    EXPECT_GT(painted, 20);
    // A byte outside printable ASCII is an 8 x 8 box outline: 28 pixels.
    Surface b;
    ResetSurface(b);
    SurfaceText(b, 0, 0, std::string(1, '\xC8'));
    // No colour is set on this surface, so the count relies on 15 being what ResetSurface leaves
    // as the drawing colour. An 8 x 8 outline has 4 * 8 - 4 = 28 pixels, as each corner belongs to
    // two edges.
    EXPECT_EQ(Count(b, 15), 28);
    EXPECT_EQ(SurfaceAt(b, 7, 7), 15);
    EXPECT_EQ(SurfaceAt(b, 1, 1), 0);
}

TEST(Surface, StrokedFontsFitTheEndScreenAndFallBackWhenMissing) {
    GameDir dir;
    // The font files are looked up from the current folder, as the fallback below shows once one
    // is removed from it. The current folder belongs to the whole process, so it is kept here and
    // put back at the end for the tests that follow.
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    Surface s;
    ResetSurface(s);
    SurfaceSetTextStyle(s, TextFont::Gothic, 0, 8);
    EXPECT_EQ(s.Style.Font, TextFont::Gothic);
    SurfaceText(s, 70, 180, "GAME OVER");
    // Each extreme starts outside the screen on its far side, so the first painted pixel replaces
    // it. If nothing is painted, left stays 640 and the check against 90 fails.
    int left = 640, right = -1, top = 480;
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (SurfaceAt(s, x, y) == 15) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
            }
    EXPECT_GE(left, 70);
    EXPECT_LT(left, 90);
    EXPECT_GT(right - left, 400) << "spans most of the screen";
    // Text cut off at the edge would most likely touch column 639, so the last column has to stay
    // unpainted.
    EXPECT_LT(right, 639) << "does not leave it";
    EXPECT_GE(top, 180);

    Surface t;
    ResetSurface(t);
    SurfaceSetTextStyle(t, TextFont::Triplex, 0, 1);
    SurfaceText(t, 180, 300, "(This game has been complete!)");
    int tRight = -1;
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (SurfaceAt(t, x, y) == 15) tRight = std::max(tRight, x);
    EXPECT_GT(tRight, 400);
    EXPECT_LT(tRight, 639);

    // Without the font file: the default font at size 1, still drawn.
    dir.Remove("gothiceng.jhf");
    Surface f;
    ResetSurface(f);
    SurfaceSetTextStyle(f, TextFont::Gothic, 0, 8);
    EXPECT_EQ(f.Style.Font, TextFont::Default);
    // The size asked for is 8, but it goes with the stroked font: the fallback resets both, or the
    // default font would be drawn eight times as large.
    EXPECT_EQ(f.Style.Size, 1);
    SurfaceText(f, 70, 180, "GAME OVER");
    EXPECT_GT(Count(f, 15), 0);
    // A font file larger than any font (the real one padded with line ends, which read as
    // nothing) and a FIFO fall back the same way, without reading them.
    std::ifstream real(SourceDir() + "/game/rowmant.jhf", std::ios::binary);
    std::string font((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
    // The padding brings the file to exactly MaxStrokeFontBytes. The contents are another font's,
    // which does not matter: the style is accepted by the file's name and its being readable. The
    // same surface fell back just before, so a failed try must not be remembered.
    dir.Write("gothiceng.jhf", font + std::string(MaxStrokeFontBytes - font.size(), '\n'));
    SurfaceSetTextStyle(f, TextFont::Gothic, 0, 8);
    EXPECT_EQ(f.Style.Font, TextFont::Gothic) << "a file of the largest size is read";
    dir.Write("gothiceng.jhf", font + std::string(MaxStrokeFontBytes + 1 - font.size(), '\n'));
    // The same style was read successfully a moment ago. The fallback expected here means that
    // setting a style goes by the file as it is now, not by a font kept from an earlier call.
    SurfaceSetTextStyle(f, TextFont::Gothic, 0, 8);
    EXPECT_EQ(f.Style.Font, TextFont::Default) << "one byte more is refused";
    // Opening a FIFO for reading in the ordinary way waits until someone opens it for writing, and
    // no one does here: a reader that did not check first would hang the test.
    dir.MakeFifo("gothiceng.jhf");
    SurfaceSetTextStyle(f, TextFont::Gothic, 0, 8);
    EXPECT_EQ(f.Style.Font, TextFont::Default);
    std::filesystem::current_path(before);
}

// Reads every line of bytes through the line reader; each result is the buffer's first
// Length characters, after the given start contents.
std::vector<std::string> ReadLines(const std::string& bytes, int reads, LineText& buffer) {
    GameDir dir;
    dir.Write("f.txt", bytes);
    TextFile f;
    OpenTextFile(f, (dir.Path() + "/f.txt").c_str(), {1, 1});
    std::vector<std::string> lines;
    // The caller fixes the number of reads, rather than the loop stopping at the end of the
    // content, so that tests can also see what reads past the end give.
    for (int i = 0; i < reads; ++i) {
        ReadLine(f, buffer, {1, 2});
        // The characters are copied out at once, because the next read overwrites the same buffer.
        // The buffer itself is the caller's, which lets a test look at what remains in it after
        // the last line.
        lines.emplace_back(buffer.Chars, buffer.Length);
    }
    CloseTextFile(f, {1, 3});
    return lines;
}

// Each primitive's pixels all lie in the boxes it leaves as changed, and the boxes hold
// little more than what was drawn (a sentinel value no primitive writes shows every write).
TEST(ChangedBoxes, CoverEveryPixelEachPrimitiveWrites) {
    GameDir dir;
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    // The limits are the visible sizes. The line spans columns 10 to 40 and rows 290 to 300, so 31
    // x 11; the rectangle keeps rows 0 to 5 of its 11 columns; the text at (636, 476) has only 4
    // columns and 4 rows before the corner; the point off the screen may leave no box at all.
    const struct {
        const char* name;
        std::function<void(Surface&)> draw;
        long maxArea; // of all the boxes together
    } cases[] = {
        {"pixel", [](Surface& s) { SurfacePutPixel(s, 5, 7, 3); }, 1},
        {"pixel off screen", [](Surface& s) { SurfacePutPixel(s, -1, 7, 3); }, 0},
        {"bar past the edge", [](Surface& s) { SurfaceBar(s, 700, 10, 630, 0); }, 10 * 11},
        {"rectangle", [](Surface& s) { SurfaceRectangle(s, 100, -20, 110, 5); }, 11 * 6},
        {"line", [](Surface& s) { SurfaceLine(s, 10, 300, 40, 290, 9); }, 31 * 11},
        {"text", [](Surface& s) { SurfaceText(s, 300, 200, "Select:"); }, 7 * 8 * 8},
        {"text off the corner", [](Surface& s) { SurfaceText(s, 636, 476, "AB\x01"); }, 4 * 4},
        {"stroked text",
         [](Surface& s) {
             // The style is set inside the case because each case draws on a new surface. The
             // limit below is the full width times the 300 rows from 180 down to the bottom.
             SurfaceSetTextStyle(s, TextFont::Gothic, 0, 8);
             SurfaceText(s, 70, 180, "GAME OVER");
         },
         640L * 300},
        {"clear", [](Surface& s) { SurfaceClear(s); }, 640L * 480},
    };
    for (const auto& c : cases) {
        Surface s;
        ResetSurface(s);
        s.Pixels.fill(0xEE);
        // Throws away the boxes left from resetting the surface, which would otherwise count
        // towards the area and cover pixels the primitive itself failed to report. The fill above
        // writes the pixels directly, past the drawing functions.
        SurfaceTakeChanged(s);
        c.draw(s);
        ChangedBoxes boxes = SurfaceTakeChanged(s);
        long area = 0;
        // Boxes that overlap are counted twice, so the limit holds down overlap as well as
        // needless size.
        for (const PixelBox& b : boxes) area += b.Area();
        EXPECT_LE(area, c.maxArea) << c.name;
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x) {
                if (SurfaceAt(s, x, y) == 0xEE) continue;
                bool covered = false;
                // A box holds its Left and Top but not its Right and Bottom, so a single pixel is
                // the box from (x, y) to (x + 1, y + 1).
                for (const PixelBox& b : boxes) covered |= b.Contains({x, y, x + 1, y + 1});
                ASSERT_TRUE(covered) << c.name << ": pixel " << x << "," << y;
            }
        // Taking the boxes also clears them, so a second take with no drawing in between must give
        // none.
        EXPECT_TRUE(SurfaceTakeChanged(s).Empty()) << c.name << ": taken once";
    }
    std::filesystem::current_path(before);
}

TEST(ChangedBoxes, DrawingOverItselfChangesNothing) {
    Surface s;
    ResetSurface(s);
    SurfacePutPixel(s, 5, 7, 3);
    SurfaceText(s, 1, 469, "4:59");
    // This take does two jobs: it shows that the first drawing was reported, and it clears the
    // boxes so that the next take sees the second drawing alone.
    EXPECT_FALSE(SurfaceTakeChanged(s).Empty());
    SurfacePutPixel(s, 5, 7, 3);
    SurfaceText(s, 1, 469, "4:59");
    EXPECT_TRUE(SurfaceTakeChanged(s).Empty()) << "the same pixels drawn again";
    SurfaceText(s, 1, 469, "4:58");
    ChangedBoxes boxes = SurfaceTakeChanged(s);
    ASSERT_EQ(boxes.Count, 1);
    // The fourth character starts at 1 + 3 * 8 = 25, and the half-open box stands for columns 25
    // to 31 and rows 469 to 476. The reported box may be larger, but it must be a single one.
    EXPECT_TRUE(boxes.Boxes[0].Contains({25, 469, 32, 477})) << "the last digit's pixels";
}

// Text drawn over other text changes what differs in any of its glyphs, not only in the last
// one: the clock put from 4:35 to 0:05 changes its first and third digits.
TEST(ChangedBoxes, TextOverTextCoversWhatChangedInEveryGlyph) {
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"4:35", "0:05"},
        {"4:59", "4:58"},
        {"299:59", "0:05"},
    };
    for (const auto& c : cases) {
        Surface s;
        ResetSurface(s);
        s.Colour = 2;
        SurfaceText(s, 1, 469, c.before);
        // The boxes of the first text lie over the same place; left in, they would cover the
        // changes of the second text and hide a glyph it failed to report.
        SurfaceTakeChanged(s);
        // A full copy from before the second text, so that the changed pixels are found by
        // comparison and not from the boxes under test.
        Surface was = s;
        // Text paints only its characters and not their background, so the old glyphs stay where
        // they are. What changes is the pixels the new glyphs add to them.
        SurfaceText(s, 1, 469, c.after);
        ChangedBoxes boxes = SurfaceTakeChanged(s);
        int changed = 0;
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x) {
                if (SurfaceAt(s, x, y) == SurfaceAt(was, x, y)) continue;
                ++changed;
                bool covered = false;
                for (const PixelBox& b : boxes) covered |= b.Contains({x, y, x + 1, y + 1});
                ASSERT_TRUE(covered) << c.before << " to " << c.after << ": " << x << "," << y;
            }
        // Keeps a case from passing with nothing to check, as it would if the second text added no
        // pixel to the first.
        EXPECT_GT(changed, 0) << c.before << " to " << c.after;
    }
}

TEST(ChangedBoxes, MergeWhatOverlapsAndStayFew) {
    ChangedBoxes boxes;
    AddChangedBox(boxes, {0, 0, 40, 40});
    AddChangedBox(boxes, {10, 10, 30, 30}); // inside
    AddChangedBox(boxes, {40, 0, 80, 40});  // beside: one box costs no more
    ASSERT_EQ(boxes.Count, 1);
    // The first two boxes side by side are 40 x 40 each, 3200 pixels together, and the one box
    // from (0, 0) to (80, 40) is 3200 as well. Merging them therefore adds no pixel that did not
    // need converting.
    EXPECT_EQ(boxes.Boxes[0].Right, 80);
    // Far apart they stay apart, up to four; a fifth joins the one that grows least.
    AddChangedBox(boxes, {600, 450, 601, 451});
    AddChangedBox(boxes, {300, 300, 310, 310});
    AddChangedBox(boxes, {0, 460, 30, 470});
    ASSERT_EQ(boxes.Count, 4);
    // Joined with the box at (600, 450) this gives (600, 450) to (606, 453), 18 pixels where there
    // was 1. Joining any of the other three would take in a wide stretch of unchanged screen.
    AddChangedBox(boxes, {605, 452, 606, 453});
    ASSERT_EQ(boxes.Count, 4);
    long area = 0;
    for (const PixelBox& b : boxes) area += b.Area();
    // The four boxes are the merged 80 x 40, the 10 x 10, the 30 x 10 and the grown 6 x 3: 3200 +
    // 100 + 300 + 18 = 3618.
    EXPECT_EQ(area, 80 * 40 + 100 + 300 + 6 * 3);
    // Clipped to the screen; nothing left of a box wholly off it.
    AddChangedBox(boxes, {-10, -10, 0, 5});
    // The box added ends at Right 0, which is not part of it, so its last column is -1. Clipping
    // leaves it no width, and an empty box must not take one of the four places.
    EXPECT_EQ(boxes.Count, 4);
}

TEST(Present, FindsWhatDiffersAndConvertsOnlyThatScaled) {
    ScreenPixels shown{}, now{};
    now[10 * ScreenWidth + 20] = 4;
    now[12 * ScreenWidth + 25] = 15;
    now[12 * ScreenWidth + 26] = 0; // the same as shown
    int differing = 0;
    // The result is the tightest box round the two differing pixels, (20, 10) and (25, 12), inside
    // the area searched. Right and Bottom are one past them, hence 26 and 13.
    PixelBox box = DifferingBox(shown, now, {0, 0, 100, 100}, differing);
    EXPECT_EQ(differing, 2);
    EXPECT_EQ(box.Left, 20);
    EXPECT_EQ(box.Top, 10);
    EXPECT_EQ(box.Right, 26);
    EXPECT_EQ(box.Bottom, 13);
    // This area stops just short of the pixel at (20, 10), whose column and row are its excluded
    // ends. The count still holds 2 from the call before, so it has to be set anew and not added
    // to.
    DifferingBox(shown, now, {0, 0, 20, 10}, differing);
    EXPECT_EQ(differing, 0);

    // At scale 2 into a 1280-wide picture of 0xAB: the box's pixels become 2 x 2 squares and
    // nothing round them is written.
    std::array<uint32_t, 16> colours{};
    // Colour 0 becomes 0x100 and not 0, so a black pixel that was converted can be told both from
    // one left at 0xAB and from one merely zeroed.
    for (int i = 0; i < 16; ++i) colours[i] = 0x100u + i;
    // The pitch is the length of a picture row in bytes: 1280 pixels of 4 bytes, 5120.
    const int pitch = 2 * ScreenWidth * 4;
    std::vector<uint8_t> out(static_cast<size_t>(pitch) * 2 * ScreenHeight, 0xAB);
    // The box covers columns 20 to 25 and rows 10 to 12, which at scale 2 are columns 40 to 51 and
    // rows 20 to 25 of the picture. The checks below try the two coloured squares and then the
    // nearest pixels on each side, at 39, 52, 19 and 26.
    ConvertBox(now, box, colours, out.data(), pitch, 2);
    auto at = [&](int x, int y) {
        uint32_t v;
        // Copying the four bytes reads a whole pixel out of a byte array without a pointer cast,
        // which alignment and aliasing rules would not allow for in general.
        std::memcpy(&v, out.data() + static_cast<size_t>(y) * pitch + x * 4, 4);
        return v;
    };
    EXPECT_EQ(at(40, 20), 0x104u);
    EXPECT_EQ(at(41, 21), 0x104u);
    EXPECT_EQ(at(51, 25), 0x10Fu);
    EXPECT_EQ(at(42, 22), 0x100u) << "black inside the box";
    EXPECT_EQ(at(39, 20), 0xABABABABu);
    EXPECT_EQ(at(52, 20), 0xABABABABu);
    EXPECT_EQ(at(40, 19), 0xABABABABu);
    EXPECT_EQ(at(40, 26), 0xABABABABu);
}

TEST(Scaling, WholeMultiplesWhereTheyFillWellElseTheLargestPicture) {
    struct Case {
        int Width, Height;
        bool WholeOnly, Whole;
        int Scale, Left, Top, PictureWidth;
    };
    // A picture that is not whole has the largest width that fits and is a multiple of 4, so that
    // its 4:3 height is a whole number. For 1280 x 800, 800 * 4 / 3 is 1066, which goes down to
    // 1064 x 798, placed at ((1280 - 1064) / 2, (800 - 798) / 2) = (108, 1). Held to whole
    // multiples, the same window gets 640 x 480 at (320, 160). Scale is 0 where the picture is not
    // whole.
    const Case cases[] = {
        {1280, 960, false, true, 2, 0, 0, 1280},    {1920, 1080, false, true, 2, 320, 60, 1280},
        {1366, 768, false, false, 0, 171, 0, 1024}, // 640 fills too little of 1024
        {1280, 800, false, false, 0, 108, 1, 1064}, {1280, 800, true, true, 1, 320, 160, 640},
        {700, 500, false, true, 1, 30, 10, 640},   // 640 is over 3/4 of 664
        {853, 640, false, true, 1, 106, 80, 640},  // 640 is 3/4 of 852
        {856, 642, false, false, 0, 0, 0, 856},    // 640 is less than 3/4 of 856
        {600, 400, false, true, 1, -20, -40, 640}, // too small: cut, as it always was
    };
    for (const Case& c : cases) {
        PicturePlace p = PlacePicture(c.Width, c.Height, c.WholeOnly);
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height) +
                     (c.WholeOnly ? " whole only" : ""));
        EXPECT_EQ(p.Whole, c.Whole);
        EXPECT_EQ(p.Scale, c.Scale);
        EXPECT_EQ(p.Left, c.Left);
        EXPECT_EQ(p.Top, c.Top);
        EXPECT_EQ(p.Width, c.PictureWidth);
        // The 4:3 shape is checked by multiplying across, so that no division can round a small
        // error away. It holds for pictures of both kinds.
        EXPECT_EQ(p.Width * 3, p.Height * 4);
    }
}

// The 3/4 rule, held to the table the page's layout is held to.
TEST(Scaling, ThePictureSizesOfTheTableThePageIsHeldTo) {
    auto rows = CaseTable("picture_sizes.txt");
    // Guards against a table that was not found or came out nearly empty, with which the loop
    // would pass having checked little or nothing.
    ASSERT_GE(rows.size(), 10u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 5u);
        SCOPED_TRACE(row[0] + " x " + row[1] + " " + row[2]);
        PicturePlace p = PlacePicture(std::stoi(row[0]), std::stoi(row[1]), row[2] == "whole-only");
        // The last column means different things: the scale in a "whole" row, the picture's width
        // in pixels in a "sharp" one.
        int size = std::stoi(row[4]);
        if (row[3] == "whole") {
            EXPECT_TRUE(p.Whole);
            EXPECT_EQ(p.Scale, size);
            EXPECT_EQ(p.Width, ScreenWidth * size);
        } else {
            ASSERT_EQ(row[3], "sharp");
            EXPECT_FALSE(p.Whole);
            EXPECT_EQ(p.Width, size);
        }
        EXPECT_EQ(p.Width * 3, p.Height * 4);
    }
}

namespace {
// Colour i as 0x00RRGGBB, each channel a different number.
std::array<uint32_t, 16> TestColours() {
    std::array<uint32_t, 16> colours{};
    // The largest index gives red 255, green 15 and blue 75, so no channel runs over into its
    // neighbour. Red rises while green falls, so exchanged channels cannot go unnoticed.
    for (uint32_t i = 0; i < 16; ++i) colours[i] = (i * 17) << 16 | (255 - i * 16) << 8 | i * 5;
    return colours;
}
} // namespace

TEST(Scaling, ADevicePixelBlendsTheGamePixelsItOverlapsAsMuchAsItOverlapsThem) {
    // At 1.5 device pixels a game pixel, game pixel 10 covers device pixels 15 and half of 16.
    ScreenPixels screen{};
    screen[10 * ScreenWidth + 10] = 15;
    std::array<uint32_t, 16> colours{};
    colours[15] = 0xFFFFFF;
    SharpScaler sharp;
    // 960 / 640 is 1.5, a scale at which device pixels straddle two game pixels.
    sharp.Resize(960, 720);
    const int pitch = 960 * 4;
    std::vector<uint8_t> out(static_cast<size_t>(pitch) * 720, 0xAB);
    PixelBox drawn =
        sharp.Convert(screen, {0, 0, ScreenWidth, ScreenHeight}, colours, out.data(), pitch);
    EXPECT_EQ(drawn.Right, 960);
    EXPECT_EQ(drawn.Bottom, 720);
    auto at = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, out.data() + static_cast<size_t>(y) * pitch + x * 4, 4);
        return v;
    };
    // Game pixel 10 runs from 15.0 to 16.5 device pixels in each direction. Device pixel 16 is
    // thus half covered along one axis, 255 / 2 = 127 or 0x7F, and a quarter covered at the
    // corner, 255 / 4 = 63 or 0x3F, both rounded down. All other game pixels are black, so pixels
    // 14 and 17 get nothing.
    EXPECT_EQ(at(15, 15), 0xFFFFFFu);
    EXPECT_EQ(at(16, 15), 0x7F7F7Fu) << "half of it";
    EXPECT_EQ(at(15, 16), 0x7F7F7Fu);
    EXPECT_EQ(at(16, 16), 0x3F3F3Fu) << "a quarter of it";
    for (auto [x, y] : {std::pair{14, 15}, {17, 15}, {15, 14}, {15, 17}, {0, 0}, {959, 719}})
        EXPECT_EQ(at(x, y), 0u) << x << ", " << y;
}

TEST(Scaling, AChangedBoxDrawnAloneLeavesWhatTheWholePictureDrawnAgainWould) {
    const std::array<uint32_t, 16> colours = TestColours();
    // None of these sizes is a whole multiple of 640 x 480: the scales are 1.6, 1.5625, 1.825 and
    // 3.75, so the edges of the box fall inside device pixels in different ways.
    for (auto [width, height] : {std::pair{1024, 768}, {1000, 750}, {1168, 876}, {2400, 1800}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        ScreenPixels before{};
        uint32_t seed = 7;
        // A small generator with a fixed seed, so each run draws the same picture and a failure
        // can be repeated. The comma first steps the seed, wrapping as unsigned numbers do, then
        // gives four of its upper bits, a colour from 0 to 15.
        auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 15; };
        for (uint8_t& p : before) p = static_cast<uint8_t>(next());
        ScreenPixels after = before;
        const PixelBox box{101, 33, 140, 77};
        for (int y = box.Top; y < box.Bottom; ++y)
            for (int x = box.Left; x < box.Right; ++x)
                after[static_cast<size_t>(y) * ScreenWidth + x] = static_cast<uint8_t>(next());
        // Also the picture's last row and column, where a device pixel has no next game pixel.
        after[ScreenWidth * ScreenHeight - 1] ^= 9;
        SharpScaler sharp;
        sharp.Resize(width, height);
        const int pitch = width * 4;
        // Both pictures start as zeros of equal size: one is drawn whole and then patched box by
        // box, the other is drawn whole from the new screen only.
        std::vector<uint8_t> changed(static_cast<size_t>(pitch) * height), again = changed;
        const PixelBox all{0, 0, ScreenWidth, ScreenHeight};
        sharp.Convert(before, all, colours, changed.data(), pitch);
        // The picture before the patches, kept to tell which device pixels the change really
        // touched.
        std::vector<uint8_t> old = changed;
        // The whole screen is passed in and not just the box, because a device pixel on the box's
        // edge also blends a game pixel from outside it. Such pixels reach past the scaled box,
        // and leaving them out would leave a seam.
        PixelBox drawn = sharp.Convert(after, box, colours, changed.data(), pitch);
        // The last game pixel was changed by an exclusive or with 9, which gives another value
        // whatever it was, so there is certainly something to redraw in this corner.
        PixelBox corner =
            sharp.Convert(after, {639, 479, 640, 480}, colours, changed.data(), pitch);
        sharp.Convert(after, all, colours, again.data(), pitch);
        EXPECT_TRUE(changed == again);
        // What it says it drew holds every device pixel that changed.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                size_t at = static_cast<size_t>(y) * pitch + x * 4;
                if (std::memcmp(&old[at], &again[at], 4) == 0) continue;
                bool inside =
                    (x >= drawn.Left && x < drawn.Right && y >= drawn.Top && y < drawn.Bottom) ||
                    (x >= corner.Left && x < corner.Right && y >= corner.Top && y < corner.Bottom);
                ASSERT_TRUE(inside) << "device pixel " << x << ", " << y;
            }
    }
}

TEST(LineReader, LineEndsAndTheEndOfTheReadableContent) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A CR ends a line and takes one LF straight after it along; reads past the end give empty
    // lines. So "ab\r\ncd\ref\r\n" gives "ab", "cd" and "ef", then "" twice. The text after \x1A
    // is a separate literal because its letters e and f would otherwise be read as more hex
    // digits.
    const Case cases[] = {
        {"CR LF and lone CR end lines", "ab\r\ncd\ref\r\n", {"ab", "cd", "ef", "", ""}},
        {"a lone LF is a character", "ab\ncd\r\n", {"ab\ncd", "", ""}},
        {"LF LF after CR: the second is a character", "ab\r\n\ncd\r\n", {"ab", "\ncd", ""}},
        {"byte 26 ends the content",
         "ab\r\ncd\x1A"
         "ef\r\ngh\r\n",
         {"ab", "cd", "", ""}},
        {"byte 26 right after CR", "ab\r\x1A\r\ncd\r\n", {"ab", "", ""}},
        {"no line end at the end", "ab\r\ncd", {"ab", "cd", ""}},
        {"empty file", "", {"", ""}},
    };
    for (const Case& c : cases) {
        LineText buffer;
        // The number of lines expected is also the number of reads, so the empty ones at the end
        // of each list are the reads past the content.
        EXPECT_EQ(ReadLines(c.bytes, static_cast<int>(c.lines.size()), buffer), c.lines) << c.name;
    }
}

TEST(LineReader, KeepsSixtyCharactersAndLeavesTheRestOfTheBuffer) {
    LineText buffer;
    std::string seventy = std::string(60, 'a') + std::string(10, 'b');
    auto lines = ReadLines(seventy + "\r\nxyz\r\n\r\n", 4, buffer);
    // The ten b characters are dropped. They must not turn up as a line of their own, which is why
    // "xyz" has to come next.
    EXPECT_EQ(lines[0], std::string(60, 'a'));
    EXPECT_EQ(lines[1], "xyz");
    EXPECT_EQ(lines[2], "");
    // The third line is an empty one in the file and the fourth is a read past its end: from the
    // text alone the two look the same.
    EXPECT_EQ(lines[3], "");
    // Positions beyond the short line still hold the long line's characters.
    EXPECT_EQ(std::string(buffer.Chars, 60), "xyz" + std::string(57, 'a'));
    // A file of LF-only lines reads as one line of its first 60 characters.
    LineText one;
    std::string lfOnly;
    for (int i = 0; i < 30; ++i) lfOnly += "0123456789\n";
    auto lf = ReadLines(lfOnly, 2, one);
    // No CR occurs, so the 30 pieces of 11 characters are a single line of 330. The first 60 are
    // five whole pieces and "01234"; the other 270 are skipped by the same read, which leaves
    // nothing for the next.
    EXPECT_EQ(lf[0], lfOnly.substr(0, 60));
    EXPECT_EQ(lf[1], "");
}

TEST(LineReader, ContentEndedIsKnownBeforeTheNextRead) {
    GameDir dir;
    dir.Write("f.txt", "a\r\nb\r\n");
    TextFile f;
    OpenTextFile(f, (dir.Path() + "/f.txt").c_str(), {1, 1});
    LineText line;
    EXPECT_FALSE(ContentEnded(f));
    ReadLine(f, line, {1, 2});
    EXPECT_FALSE(ContentEnded(f));
    ReadLine(f, line, {1, 2});
    // Two reads took both lines, and the end shows without a third. A loop can thus ask before
    // each read and not get an extra empty line after the last line end.
    EXPECT_TRUE(ContentEnded(f));
    CloseTextFile(f, {1, 3});
}

TEST(Keyboard, HoldsFifteenCharactersAndDropsAKeyThatDoesNotFitWhole) {
    // The keyboard buffer is shared by the whole process, so the test empties it first and again
    // when done.
    ResetKeyboard();
    for (int i = 0; i < 14; ++i) EXPECT_TRUE(TypeKey("6"));
    // The length is given because the text starts with a zero byte, at which an ordinary C string
    // would end. With 14 of 15 places taken, the key must be refused whole: half of it would later
    // be read as a zero followed by nothing.
    EXPECT_FALSE(TypeKey(std::string("\0H", 2))) << "a two-character key needs two places";
    EXPECT_TRUE(TypeKey("8"));
    EXPECT_FALSE(TypeKey("2"));
    EXPECT_EQ(KeysWaiting(), std::string(14, '6') + "8");
    EXPECT_TRUE(KeyAvailable());
    // Reading takes the oldest character and frees one place, so the next key fits and goes to the
    // end of the queue.
    EXPECT_EQ(ReadKey(), '6');
    EXPECT_TRUE(TypeKey("4"));
    EXPECT_EQ(KeysWaiting().back(), '4');
    ResetKeyboard();
    EXPECT_EQ(KeysWaiting(), "");
}

TEST(TapeReader, StepsEscapesAndMalformedLines) {
    Tape tape;
    std::string error;
    ASSERT_TRUE(ParseTape("# a comment\r\n\n  type a b\\r\\x00H\\\\\ntype\nframes  12 \nms 0\n"
                          "wait\ndump out.json\nscreen  s.png\n",
                          tape, error))
        << error;
    // The comment and the blank line make no step, which leaves type, type, frames, ms, wait, dump
    // and screen.
    ASSERT_EQ(tape.Steps.size(), 7u);
    EXPECT_EQ(tape.Steps[0].Text, std::string("a b\r\0H\\", 7));
    // A zero byte and the character after it are one key, as the keyboard buffer takes them; the
    // other characters are keys on their own, the space too.
    EXPECT_EQ(SplitKeys(tape.Steps[0].Text),
              (std::vector<std::string>{"a", " ", "b", "\r", std::string("\0H", 2), "\\"}));
    // A type step may be empty, while frames and dump without their argument are among the lines
    // refused below.
    EXPECT_EQ(tape.Steps[1].Text, "");
    EXPECT_EQ(tape.Steps[2].N, 12);
    EXPECT_EQ(tape.Steps[3].Kind, StepKind::Ms);
    EXPECT_EQ(tape.Steps[5].Text, "out.json");
    EXPECT_EQ(tape.Steps[6].Text, "s.png");
    // A 0 at the very end of a type text is a key of its own.
    EXPECT_EQ(SplitKeys(std::string("a\0", 2)),
              (std::vector<std::string>{"a", std::string(1, '\0')}));
    // Step words count only in lower case and a tab does not separate them from their text.
    // Numbers must be plain digits up to 1000000000; the very long ones would overflow an integer
    // if they were converted before being checked.
    for (const char* bad :
         {"jump 3", "frames", "frames -1", "frames 1x", "ms 2.5", "type \\q", "type \\x4",
          "type\tab", "wait now", "dump", "Frames 1", "frames 1234567890123456789",
          "frames 1000000001", "ms 1000000001", "ms 99999999999999999999999"}) {
        // With its line end: the line is whole, and wrong.
        EXPECT_FALSE(ParseTape(std::string(bad) + "\n", tape, error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
    // The largest numbers, with leading zeros too.
    ASSERT_TRUE(ParseTape("frames 1000000000\nms 0001000000000\n", tape, error)) << error;
    // The limit goes by the value, not by the number of digits: 0001000000000 has 13 digits and is
    // still the largest number allowed.
    EXPECT_EQ(tape.Steps[1].N, 1000000000);
    // An unknown step is named, on its own line.
    EXPECT_FALSE(ParseTape("wait\n\njump 3\n", tape, error));
    EXPECT_EQ(error, "tape line 3: unknown step \"jump\" (the steps: type, frames, wait, ms, "
                     "dump, screen)");
}

TEST(TapeReader, ALastLineCutShortIsLeftOutAndTheRestRead) {
    struct Case {
        const char* name;
        std::string text;
        size_t steps;
        int cutLine;         // 0: none
        const char* refused; // a message the tape is refused with, or null
    };
    // Only the last line can be cut, and only when it has no line end. If such a line does not
    // parse, it is left out and its number goes into CutLine; if it does parse, it is a step like
    // any other. A wrong line anywhere else refuses the whole tape.
    const Case cases[] = {
        {"an escape cut", "type 1\nwait\ntype \\x4", 2, 3, nullptr},
        {"a step word cut", "type 1\r\nwait\r\nfra", 2, 3, nullptr},
        {"a number cut to nothing", "type 1\nframes ", 1, 2, nullptr},
        {"the only line", "typ", 0, 1, nullptr},
        // A cut that leaves a whole step cannot be told from one.
        {"a whole step without its line end", "type 1\nframes 12", 2, 0, nullptr},
        {"a comment without its line end", "type 1\n# Recorded by", 1, 0, nullptr},
        // A line with its line end was written whole: a wrong one is an error still.
        {"a wrong line with its line end", "type 1\nfra\n", 0, 0, "tape line 2: unknown step"},
        {"a wrong line before the cut one", "fly\ntype \\x", 0, 0, "tape line 1: unknown step"},
    };
    for (const Case& c : cases) {
        Tape tape;
        std::string error;
        bool read = ParseTape(c.text, tape, error);
        EXPECT_EQ(read, c.refused == nullptr) << c.name << ": " << error;
        if (c.refused) {
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the error begins with the expected message.
            EXPECT_EQ(error.rfind(c.refused, 0), 0u) << c.name << ": " << error;
            continue;
        }
        EXPECT_EQ(tape.Steps.size(), c.steps) << c.name;
        EXPECT_EQ(tape.CutLine, c.cutLine) << c.name;
        // There is a warning exactly when a line was left out, so a caller can print it whenever
        // it is not empty.
        EXPECT_EQ(CutLineWarning(tape).empty(), c.cutLine == 0) << c.name;
    }
    Tape tape;
    std::string error;
    ASSERT_TRUE(ParseTape("type 1\nwait\ntype \\x4", tape, error));
    EXPECT_EQ(CutLineWarning(tape), "tape line 3 is cut short and left out, the tape played up "
                                    "to it: bad escape in type text");
}

TEST(TapeReader, ATapeIsAtMostTenMillionBytes) {
    std::string text(MaxTapeBytes, '\n');
    // Replaces seven line ends with seven characters, so the text keeps its length of exactly
    // MaxTapeBytes. One more byte below goes over the limit.
    text.replace(0, 7, "type 1\n");
    Tape tape;
    std::string error;
    ASSERT_TRUE(ParseTape(text, tape, error)) << error;
    EXPECT_EQ(tape.Steps.size(), 1u);
    text += '\n';
    EXPECT_FALSE(ParseTape(text, tape, error));
    EXPECT_EQ(error, "the tape is 10000001 bytes long; a tape holds at most 10000000");
    // The same tape held one step from the parse above. A refused text must not leave it there, or
    // the old tape could be played in its place.
    EXPECT_TRUE(tape.Steps.empty());
}

TEST(TapeReader, TheFirstLineOfARecordingNamesItsLevels) {
    struct Case {
        const char* name;
        std::string first;
        bool has;
        uint64_t bytes;
        uint32_t crc;
    };
    // The size and sum are taken only from the end of a recording's first line, so brackets in the
    // path do no harm. The sum must be eight hex digits in lower case with nothing after the
    // closing bracket, apart from the CR of a CR LF line end.
    const Case cases[] = {
        {"the window's",
         "# Recorded by lairs on 2026-12-25 10:00:00 UTC with the levels file "
         "/home/me/game/Chars/levels.txt (91843 bytes, CRC-32 0a1b2c3d)",
         true, 91843, 0x0a1b2c3d},
        {"the page's, CR LF",
         "# Recorded by lairs on a web page on 2026-12-25 10:00:00 UTC with the levels file "
         "/Chars/levels.txt (7 bytes, CRC-32 ffffffff)\r",
         true, 7, 0xffffffff},
        {"a folder with brackets",
         "# Recorded by lairs on x with the levels file /a (b)/Chars/"
         "levels.txt (12 bytes, CRC-32 00000001)",
         true, 12, 1},
        {"no levels file read",
         "# Recorded by lairs on x with the levels file "
         "Chars/levels.txt (not readable)",
         false, 0, 0},
        {"a CRC of seven digits",
         "# Recorded by lairs on x with the levels file "
         "l.txt (12 bytes, CRC-32 0000001)",
         false, 0, 0},
        {"capitals in the CRC",
         "# Recorded by lairs on x with the levels file "
         "l.txt (12 bytes, CRC-32 0A1B2C3D)",
         false, 0, 0},
        {"something after it",
         "# Recorded by lairs on x with the levels file "
         "l.txt (12 bytes, CRC-32 0a1b2c3d) and more",
         false, 0, 0},
        {"any other comment", "# my own (12 bytes, CRC-32 0a1b2c3d)", false, 0, 0},
    };
    for (const Case& c : cases) {
        Tape tape;
        std::string error;
        ASSERT_TRUE(ParseTape(c.first + "\ntype 1\nwait\n", tape, error)) << c.name << error;
        EXPECT_EQ(tape.HasLevels, c.has) << c.name;
        EXPECT_EQ(tape.LevelsBytes, c.bytes) << c.name;
        EXPECT_EQ(tape.LevelsCrc, c.crc) << c.name;
        // The first line is a comment whatever it says: a malformed sum means no levels are named,
        // but the steps after it are still read.
        EXPECT_EQ(tape.Steps.size(), 2u) << c.name;
        // Only as the first line.
        ASSERT_TRUE(ParseTape("# a tape\n" + c.first + "\nwait\n", tape, error)) << c.name;
        // The parse above may have set HasLevels in this same tape, so this also shows that each
        // parse starts from a clean one.
        EXPECT_FALSE(tape.HasLevels) << c.name;
    }
}

TEST(TapeReader, ARecordingOverOtherLevelsIsToldSo) {
    GameDir dir;
    // The CRC-32 of "123456789" is cbf43926.
    dir.Write("levels.txt", "123456789");
    std::string levels = dir.Path() + "/levels.txt";
    // Builds a recording whose first line ends in the given sum, parses it and compares it with
    // the levels file as it is on disk at that moment. The later calls depend on this, as the file
    // is removed and replaced between them.
    auto warning = [&](const std::string& sum) {
        Tape tape;
        std::string error;
        EXPECT_TRUE(ParseTape("# Recorded by lairs on x with the levels file l " + sum + "\nwait\n",
                              tape, error));
        return LevelsWarning(tape, levels.c_str());
    };
    EXPECT_EQ(warning("(9 bytes, CRC-32 cbf43926)"), "");
    EXPECT_EQ(warning("(9 bytes, CRC-32 cbf43927)"),
              "the tape was recorded with other levels (9 bytes, CRC-32 cbf43927) than " + levels +
                  " (9 bytes, CRC-32 cbf43926): the game may go otherwise than it went");
    // The sum is the same and only the size differs, which is enough for a warning.
    EXPECT_NE(warning("(10 bytes, CRC-32 cbf43926)"), "");
    EXPECT_EQ(warning("(not readable)"), "") << "nothing to compare with";
    dir.Remove("levels.txt");
    EXPECT_EQ(warning("(9 bytes, CRC-32 cbf43927)"), "") << "the game itself will say so";
    dir.MakeFifo("levels.txt");
    EXPECT_EQ(warning("(9 bytes, CRC-32 cbf43927)"), "") << "a FIFO is not read";
}

TEST(TapeWriter, EveryStepAndCommentReadsBackAsWritten) {
    // A step of every kind, with the edges of what its line holds.
    const std::vector<TapeStep> steps = {
        {StepKind::Type, std::string(" \\\r\n\t#\0\xFF", 8)},
        {StepKind::Type, ""},
        {StepKind::Frames, {}, MaxTapeNumber},
        {StepKind::Ms, {}, 0},
        {StepKind::Wait},
        {StepKind::Dump, "out dir/d.json"},
        {StepKind::Screen, "s.png"},
    };
    // The type step is listed twice, hence the 1 taken off. A kind added to StepKinds without a
    // row here fails at this line and not by going untested.
    ASSERT_EQ(steps.size() - 1, std::size(StepKinds));
    std::string text;
    for (const TapeStep& step : steps)
        text += CommentLine("before\ntype jumpy\rframes 9") + StepLine(step);
    Tape tape;
    std::string error;
    ASSERT_TRUE(ParseTape(text, tape, error)) << error;
    ASSERT_EQ(tape.Steps.size(), steps.size()) << text;
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(tape.Steps[i].Kind, steps[i].Kind) << i;
        EXPECT_EQ(tape.Steps[i].Text, steps[i].Text) << i;
        EXPECT_EQ(tape.Steps[i].N, steps[i].N) << i;
        EXPECT_EQ(tape.Steps[i].Line, static_cast<int>(2 * i + 2)) << i;
    }
}

TEST(JsonWriter, EveryByteIsOneCharacterAndNoControlCharacterStaysRaw) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    std::string text = JsonText(bytes);
    // Nothing raw that a reader may take for a control character or a line end: no byte
    // below 0x20, no DEL, no C1 control in UTF-8 (0xC2 0x80..0x9F).
    for (size_t i = 0; i < text.size(); ++i) {
        // A plain char may be signed, and then the bytes from 0x80 up would be negative and
        // wrongly count as below 0x20.
        unsigned char b = static_cast<unsigned char>(text[i]);
        EXPECT_FALSE(b < 0x20 || b == 0x7F) << "raw byte " << int(b) << " at " << i;
        if (b == 0xC2 && i + 1 < text.size()) {
            EXPECT_FALSE(static_cast<unsigned char>(text[i + 1]) < 0xA0) << "raw C1 at " << i;
        }
    }
    JsonValue v;
    std::string error;
    ASSERT_TRUE(ParseJson(text, v, error)) << error << "\n" << text;
    // Read back, the string's characters are the bytes, one each.
    std::string read;
    for (size_t i = 0; i < v.Str.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(v.Str[i]);
        if (b < 0x80) {
            read += static_cast<char>(b);
        } else {
            ASSERT_TRUE((b == 0xC2 || b == 0xC3) && i + 1 < v.Str.size()) << i;
            // Undoes the two-byte UTF-8 form of the characters 0x80 to 0xFF: for 0xC3 0xA9 the low
            // bits 3 move up by six to 0xC0, and with 0x29 they make 0xE9. The index steps over
            // the second byte here, which the check above has made sure exists.
            read += static_cast<char>(((b & 0x03) << 6) | (v.Str[++i] & 0x3F));
        }
    }
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(JsonText("say \"\\\n\""), "\"say \\\"\\\\\\u000a\\\"\"");
}

TEST(WholeFiles, ReadAndWriteEveryByteAndSayWhyNot) {
    GameDir dir;
    std::string at = dir.Path() + "/", bytes(std::string("a\0b\r\n\xFF", 6)), got, why;
    // Much longer than what is written next, so anything left over from it would show in the
    // comparison after the append.
    ASSERT_TRUE(WriteWholeFile((at + "f").c_str(), std::string(100000, 'x'), why)) << why;
    // A file written again is emptied first, and appending goes on at its end.
    ASSERT_TRUE(WriteWholeFile((at + "f").c_str(), bytes, why)) << why;
    ASSERT_TRUE(AppendToFile((at + "f").c_str(), "tail", why)) << why;
    ASSERT_TRUE(ReadWholeFile((at + "f").c_str(), got, why)) << why;
    EXPECT_EQ(got, bytes + "tail");
    // The file now holds 6 + 4 = 10 bytes and the limit is inclusive: 10 is accepted here, and 9
    // is refused in the first case below.
    ASSERT_TRUE(ReadWholeFile((at + "f").c_str(), got, why, 10)) << why;

    dir.MakeFifo("fifo");
    std::filesystem::create_directory(at + "folder");
    struct Case {
        const char* what;
        std::function<bool(std::string&)> call;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"read, too large",
         [&](std::string& w) { return ReadWholeFile((at + "f").c_str(), got, w, 9); },
         "is too large (10 bytes; at most 9)"},
        {"read, missing",
         [&](std::string& w) { return ReadWholeFile((at + "no").c_str(), got, w); },
         "no such file"},
        {"read, a folder",
         [&](std::string& w) { return ReadWholeFile((at + "folder").c_str(), got, w); },
         "is a folder"},
        {"read, a FIFO",
         [&](std::string& w) { return ReadWholeFile((at + "fifo").c_str(), got, w); },
         "is not a regular file (a FIFO or a device)"},
        // It says it is empty and reads on for ever (held to a megabyte, should it be read).
        {"read, a file of /proc",
         [&](std::string& w) { return ReadWholeFile("/proc/self/pagemap", got, w, 1 << 20); },
         "is not a regular file (it has no end, as the files of /proc)"},
        {"write, a folder",
         [&](std::string& w) { return WriteWholeFile((at + "folder").c_str(), "x", w); },
         "is a folder"},
        {"write, a FIFO no one reads",
         [&](std::string& w) { return WriteWholeFile((at + "fifo").c_str(), "x", w); },
         "is a FIFO that no one reads"},
        {"write, no such folder",
         [&](std::string& w) { return WriteWholeFile((at + "no/f").c_str(), "x", w); },
         std::strerror(ENOENT)},
        // Each write is checked, not only the opening: the device takes nothing.
        {"write, a full disk", [&](std::string& w) { return WriteWholeFile("/dev/full", "x", w); },
         std::strerror(ENOSPC)},
        {"append, a full disk", [&](std::string& w) { return AppendToFile("/dev/full", "x", w); },
         std::strerror(ENOSPC)},
    };
    for (const Case& c : cases) {
        std::string w;
        EXPECT_FALSE(c.call(w)) << c.what;
        EXPECT_EQ(w, c.why) << c.what;
    }
    // It held the ten bytes of the last successful read, so the refused reads must have emptied
    // it.
    EXPECT_EQ(got, "") << "a file refused leaves nothing read";
    // A file that is truly empty is one.
    ASSERT_TRUE(WriteWholeFile((at + "empty").c_str(), "", why)) << why;
    // Files of /proc also give their size as 0, so a size of 0 alone must not be taken for a file
    // without end.
    EXPECT_TRUE(ReadWholeFile((at + "empty").c_str(), got, why)) << why;
    // The refused writes must leave the FIFO and the folder in place, not put a regular file
    // there.
    EXPECT_TRUE(std::filesystem::is_fifo(at + "fifo"));
    EXPECT_TRUE(std::filesystem::is_directory(at + "folder"));
}

// One writer a file: while a tape is being written, every other writer is refused by any of its
// names, before it empties anything; once the tape is closed, the next writer has it.
TEST(WholeFiles, AFileBeingWrittenIsRefusedToEveryOtherWriter) {
    GameDir dir;
    const std::string path = dir.Path() + "/t.tape", link = dir.Path() + "/again.tape";
    std::string why;
    ASSERT_TRUE(WriteWholeFile(path.c_str(), "old\n", why)) << why;
    // A hard link is a second name for the same file. Refusing both names means that the claim
    // goes with the file and not with its path.
    std::filesystem::create_hard_link(path, link);
    OpenResult first = CreateRegularFile(path.c_str());
    ASSERT_EQ(first.Problem, OpenProblem::None);
    ASSERT_EQ(std::fputs("type 1\n", first.File), 1);
    // Moves the text from the stream's buffer into the file while it stays open, so that reading
    // the file below can see it.
    ASSERT_EQ(std::fflush(first.File), 0);
    const std::string busy = "is being written by another program";
    for (const std::string& name : {path, link}) {
        OpenResult second = CreateRegularFile(name.c_str());
        EXPECT_EQ(second.Problem, OpenProblem::Busy) << name;
        EXPECT_EQ(OpenProblemText(second), busy);
        EXPECT_EQ(second.File, nullptr);
        // Cleared before each call, so that the message checked comes from that call and not from
        // the one before.
        why.clear();
        EXPECT_FALSE(WriteWholeFile(name.c_str(), "x", why)) << name;
        EXPECT_EQ(why, busy);
        why.clear();
        EXPECT_FALSE(AppendToFile(name.c_str(), "x", why)) << name;
        EXPECT_EQ(why, busy);
    }
    // The text "old" is gone because the first writer emptied the file on opening it. The refused
    // ones must find out that it is taken before doing the same, or this line would be lost.
    EXPECT_EQ(ReadAll(path), "type 1\n") << "the first writer's file is untouched";
    // A file claimed to be written whole, not there yet: no tape is made over it meanwhile.
    const std::string dump = dir.Path() + "/d.json";
    // The claim holds a name at which no file exists yet, and the file appears only with Write.
    // Between the two, another writer must be refused without creating anything.
    WholeFile claim;
    ASSERT_TRUE(claim.Claim(dump, why)) << why;
    OpenResult over = CreateRegularFile(dump.c_str());
    EXPECT_EQ(over.Problem, OpenProblem::Busy);
    EXPECT_FALSE(std::filesystem::exists(dump)) << "the refused tape left a file behind";
    ASSERT_TRUE(claim.Write("{}\n", why)) << why;
    EXPECT_EQ(ReadAll(dump), "{}\n");
    // Closing the stream gives up the file; nothing else has to be called before the next writer
    // can open it.
    std::fclose(first.File);
    OpenResult next = CreateRegularFile(link.c_str());
    ASSERT_EQ(next.Problem, OpenProblem::None) << OpenProblemText(next);
    std::fclose(next.File);
    // The next writer opened the link, and the first name shows the file empty: both lead to the
    // same file, and opening it to write empties it.
    EXPECT_EQ(ReadAll(path), "");
}
} // namespace
