// How the 640 x 480 picture fills an output of device pixels (the window, its full screen):
// a whole multiple where one fills the output well, every game pixel a square of whole device
// pixels; otherwise the largest 4:3 picture that fits, drawn sharp: each device pixel the blend
// of the game pixels it overlaps, in proportion to how much of it each covers.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/screen/present.h"

// A whole multiple fills the output well when it is at least this part of the largest picture
// that fits, in width (the page's rule on a screen of one device pixel to a CSS pixel: both are
// held to tests/cases/picture_sizes.txt).
constexpr double WholeFillsWell = 0.75;

// Where the picture goes in an output of width x height device pixels, centred: Whole with its
// Scale, or a picture of Width x Height at no whole scale (Scale 0). wholeOnly keeps to whole
// multiples. An output smaller than 640 x 480 gets scale 1, the picture cut at its edges.
struct PicturePlace {
    bool Whole = true;
    int Scale = 1;
    int Left = 0, Top = 0, Width = ScreenWidth, Height = ScreenHeight;
};
PicturePlace PlacePicture(int width, int height, bool wholeOnly);

// The picture at a size of no whole scale, Width x Height (at least 640 x 480, in proportion).
class SharpScaler {
  public:
    // The tables for a picture of width x height; nothing to do if it has that size already.
    void Resize(int width, int height);
    int Width() const { return static_cast<int>(columns.size()); }
    int Height() const { return static_cast<int>(rows.size()); }
    // Draws every device pixel that the screen's box reaches, as 32-bit colours of four 8-bit
    // channels (colours[i] is colour i in that format), device pixel (x, y) at origin + y * pitch
    // bytes + x colours. Gives the device box it drew.
    PixelBox Convert(const ScreenPixels& from, const PixelBox& box,
                     const std::array<uint32_t, 16>& colours, uint8_t* origin, int pitch) const;

  private:
    // For each device column (row): the first game column (row) it overlaps, and that one's
    // share of it, out of 256 (the rest is the next one's).
    struct Step {
        uint16_t First;
        uint16_t Share;
    };
    std::vector<Step> columns, rows;
};
