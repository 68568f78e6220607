// The inner loop of the turned-bitmap painter: one run of a row of the
// picture, the sample point stepped in 16.16 fixed point, four texels
// weighted with 7-bit weights and laid OVER the picture, rounded as the
// drawing library rounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace panelhost {

// Rows of premultiplied ARGB32 (or A8) pixels.
struct PixelPlane {
    unsigned char* data = nullptr;
    int width = 0, height = 0, stride = 0;
};

// Which 2 x 2 texel squares of a source hold any pixel that is not fully
// transparent: square (x, y) for x in [-1, width), y in [-1, height) has
// texels x..x+1, y..y+1. A few kilobytes that stay in cache, where the
// source's own rows, read along a turned line, do not.
struct SquareOccupancy {
    int width = 0, height = 0;   // the source's
    std::vector<uint64_t> bits;

    static SquareOccupancy of(const PixelPlane& source);
    bool any(int x, int y) const {
        const size_t i = size_t(y + 1) * size_t(width + 1) + size_t(x + 1);
        return (bits[i >> 6] >> (i & 63)) & 1;
    }
};

struct TurnedRows {
    PixelPlane target, source, mask;   // mask: A8, absent when data is null
    int mask_x = 0, mask_y = 0;        // the mask's top left on the picture
    const SquareOccupancy* occupancy = nullptr;   // the source's

    // Paints pixels x0..x1-1 of row y; the first one samples the source at
    // (vx, vy) (16.16, pixel centres at .5), each next one (ux, uy) further.
    void paint_run(int y, int x0, int x1, int64_t vx, int64_t vy, int64_t ux, int64_t uy) const;
};

}  // namespace panelhost
