// Pictures brought in from PNG as digits.
#include <climits>
#include <cmath>
#include <cstdio>

#include "art/internal.h"
#include "platform/screen/surface.h"

using namespace artdetail;

namespace {

// Indexed by colour number, for messages only; the import looks up just the first ten.
const char* const ColourNames[16] = {
    "black",     "blue",          "green",     "cyan",       "red",         "magenta",
    "brown",     "light grey",    "dark grey", "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",    "white",
};

} // namespace

bool ImportSizeAccepted(uint32_t width, uint32_t height, std::string& error) {
    // The test for less than 20 is needed for a width of 0, which would pass as a multiple of 20.
    // The widest image taken is 20 * 1000 = 20000 pixels.
    if (height != 20 || width < 20 || width % 20 != 0 || width > 20 * MaxImportPictures) {
        error = "the image is " + std::to_string(width) + " x " + std::to_string(height) +
                "; it must be a row of 20 x 20 pictures: 20 pixels high and 20, 40, 60, ... " +
                std::to_string(20 * MaxImportPictures) + " wide";
        return false;
    }
    return true;
}

bool ImportPictures(const RgbImage& image, std::string& digits, std::string& error) {
    // Negative sizes are caught before the casts, which would turn them into huge unsigned
    // numbers.
    if (image.Width < 0 || image.Height < 0 ||
        !ImportSizeAccepted(static_cast<uint32_t>(image.Width), static_cast<uint32_t>(image.Height),
                            error))
        return false;
    int count = image.Width / 20;
    std::string text;
    // Each line takes 22 bytes, 20 digits and CR LF, so one picture takes 440.
    text.reserve(static_cast<size_t>(count) * 20 * 22);
    int bad = 0;
    std::string firstBad;
    for (int k = 1; k <= count; ++k)
        for (int j = 1; j <= 20; ++j) {
            for (int i = 1; i <= 20; ++i) {
                // The pictures lie side by side, so a line of one picture is a slice of an image
                // row. In an image 40 wide, picture 2, row 3, column 4 is pixel 2 * 40 + 20 + 3 =
                // 103.
                uint32_t rgb =
                    image.Pixels[static_cast<size_t>(j - 1) * image.Width + (k - 1) * 20 + i - 1];
                int best = 0;
                long bestDist = LONG_MAX;
                for (int c = 0; c <= 9; ++c) {
                    long dr = static_cast<long>(rgb >> 16 & 0xFF) - (Palette[c] >> 16 & 0xFF);
                    long dg = static_cast<long>(rgb >> 8 & 0xFF) - (Palette[c] >> 8 & 0xFF);
                    long db = static_cast<long>(rgb & 0xFF) - (Palette[c] & 0xFF);
                    long d = dr * dr + dg * dg + db * db;
                    // Strictly less, so on a tie the lower colour number wins.
                    if (d < bestDist) {
                        bestDist = d;
                        best = c;
                    }
                }
                // Squared distances are compared, which needs no root: a distance of exactly 64
                // gives 4096 and is still taken.
                if (bestDist > 64 * 64) {
                    // Only the first bad pixel is described. The loop goes on so that the rest can
                    // be counted.
                    if (bad++ == 0) {
                        char hex[8];
                        std::snprintf(hex, sizeof hex, "%06X", rgb & 0xFFFFFF);
                        firstBad = "picture " + Num(k) + ", row " + Num(j) + ", column " + Num(i) +
                                   ": colour #" + hex + " is no game colour 0..9 (the nearest, " +
                                   Num(best) + " " + ColourNames[best] + ", lies " +
                                   Num(std::lround(std::sqrt(static_cast<double>(bestDist)))) +
                                   " away; at most 64 is taken)";
                    }
                }
                text += static_cast<char>('0' + best);
            }
            text += "\r\n";
        }
    // The caller's digits stay untouched on failure, because the lines were gathered in text.
    if (bad > 0) {
        error = firstBad;
        if (bad > 1) error += "; " + Num(bad - 1) + " more such pixels";
        return false;
    }
    digits = std::move(text);
    return true;
}
