// The inner loop of the turned-bitmap painter: one run of a row of the
// picture, the sample point stepped in 16.16 fixed point, four texels
// weighted with 7-bit weights and laid OVER the picture, rounded as the
// drawing library rounds.
#pragma once

#include <cstdint>

namespace panelhost {

// Rows of premultiplied ARGB32 (or A8) pixels.
struct PixelPlane {
    unsigned char* data = nullptr;
    int width = 0, height = 0, stride = 0;
};

struct TurnedRows {
    PixelPlane target, source, mask;   // mask: A8, absent when data is null
    int mask_x = 0, mask_y = 0;        // the mask's top left on the picture

    // Paints pixels x0..x1-1 of row y; the first one samples the source at
    // (vx, vy) (16.16, pixel centres at .5), each next one (ux, uy) further.
    void paint_run(int y, int x0, int x1, int64_t vx, int64_t vy, int64_t ux, int64_t uy) const;
};

}  // namespace panelhost
