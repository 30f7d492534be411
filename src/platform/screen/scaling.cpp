#include "platform/screen/scaling.h"

#include <algorithm>
#include <cstddef>

PicturePlace PlacePicture(int width, int height, bool wholeOnly) {
    PicturePlace p;
    int whole = std::min(width / ScreenWidth, height / ScreenHeight);
    int units = std::min(width / 4, height / 3); // the largest 4:3 picture is 4 x 3 units
    if (whole < 1) {
        whole = 1;
    } else if (!wholeOnly && ScreenWidth * whole < WholeFillsWell * 4 * units) {
        p.Whole = false;
        p.Scale = 0;
        p.Width = 4 * units;
        p.Height = 3 * units;
    }
    if (p.Whole) {
        p.Scale = whole;
        p.Width = ScreenWidth * whole;
        p.Height = ScreenHeight * whole;
    }
    p.Left = (width - p.Width) / 2;
    p.Top = (height - p.Height) / 2;
    return p;
}

namespace {
// Device pixel i of size device pixels over game pixels of game: which game pixel it starts in
// and that one's share of it. A game pixel is at least a device pixel, so two at most meet in it.
template <typename Step> std::vector<Step> Steps(int size, int game) {
    std::vector<Step> steps(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
        // In units of 1/size of a game pixel, device pixel i spans [i * game, (i + 1) * game).
        long start = static_cast<long>(i) * game, end = start + game;
        long first = start / size, edge = (first + 1) * size;
        long share = end <= edge ? game : edge - start;
        steps[static_cast<size_t>(i)] = {static_cast<uint16_t>(first),
                                         static_cast<uint16_t>((share * 256 + game / 2) / game)};
    }
    return steps;
}

// a and b mixed, share/256 of a, channel by channel (four 8-bit channels in any order).
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t share) {
    const uint32_t rest = 256 - share;
    uint32_t oddBytes = (((a & 0xFF00FFu) * share + (b & 0xFF00FFu) * rest) >> 8) & 0xFF00FFu;
    uint32_t evenBytes =
        (((a >> 8) & 0xFF00FFu) * share + ((b >> 8) & 0xFF00FFu) * rest) & 0xFF00FF00u;
    return oddBytes | evenBytes;
}
} // namespace

void SharpScaler::Resize(int width, int height) {
    if (width == Width() && height == Height()) return;
    columns = Steps<Step>(width, ScreenWidth);
    rows = Steps<Step>(height, ScreenHeight);
}

PixelBox SharpScaler::Convert(const ScreenPixels& from, const PixelBox& box,
                              const std::array<uint32_t, 16>& colours, uint8_t* origin,
                              int pitch) const {
    const int width = Width(), height = Height();
    if (box.Empty() || width == 0 || height == 0) return {};
    // The device pixels that overlap the box.
    auto firstOver = [](int edge, int size, int game) {
        return static_cast<int>(static_cast<long>(edge) * size / game);
    };
    auto pastOver = [](int edge, int size, int game) {
        return static_cast<int>((static_cast<long>(edge) * size + game - 1) / game);
    };
    PixelBox out{firstOver(box.Left, width, ScreenWidth), firstOver(box.Top, height, ScreenHeight),
                 std::min(width, pastOver(box.Right, width, ScreenWidth)),
                 std::min(height, pastOver(box.Bottom, height, ScreenHeight))};
    for (int y = out.Top; y < out.Bottom; ++y) {
        const Step row = rows[static_cast<size_t>(y)];
        const int below = std::min(row.First + 1, ScreenHeight - 1);
        const uint8_t* upper = from.data() + static_cast<ptrdiff_t>(row.First) * ScreenWidth;
        const uint8_t* lower = from.data() + static_cast<ptrdiff_t>(below) * ScreenWidth;
        auto* line = reinterpret_cast<uint32_t*>(origin + static_cast<ptrdiff_t>(y) * pitch);
        for (int x = out.Left; x < out.Right; ++x) {
            const Step column = columns[static_cast<size_t>(x)];
            const int next = std::min(column.First + 1, ScreenWidth - 1);
            uint32_t top =
                Mix(colours[upper[column.First] & 15], colours[upper[next] & 15], column.Share);
            if (row.Share == 256) {
                line[x] = top;
                continue;
            }
            uint32_t bottom =
                Mix(colours[lower[column.First] & 15], colours[lower[next] & 15], column.Share);
            line[x] = Mix(top, bottom, row.Share);
        }
    }
    return out;
}
