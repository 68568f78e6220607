// Painting a bitmap turned (and scaled) by any angle over a picture, bilinear
// filtered, transparent beyond its edges, within boxes of whole pixels: the
// needles, the compass card and the map symbols. The drawing library does
// the same through a general path that works out every pixel's sample point
// and filter weights apart; here one loop per row steps the sample point in
// fixed point, as that library does, and gives the same bytes.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <span>

#include "pixel_box.h"

namespace panelhost {

// A box of device pixels.
using DeviceBox = PixelBox;

// The box of device pixels that `user` box (in cr's user space) touches.
DeviceBox device_box_of(const cairo_matrix_t& user_to_device, double x0, double y0, double x1, double y1);

// Paints `source` (an ARGB32 image surface, its device scale taken as cairo
// takes it, whose pixels do not change once painted: which of them are
// clear is kept with it) as the source of `cr` set with `pattern_matrix` (user space to
// the pattern's, as cairo_pattern_set_matrix takes it), bilinear filtered and
// not extended, with OVER, over cr's target where both `box` (device pixels)
// and cr's clip are; optionally through the A8 `mask` surface placed at
// (x, y) in user space. Gives the bytes that clipping cr to `box` and
// cairo_paint (cairo_mask_surface) give. Returns false, having drawn
// nothing, for what it does not cover: a target or source of another
// format, a clip that is not one box of whole pixels, a mask between
// pixels, a transform within a few degrees of a quarter turn (the library
// then takes other paths, and they are cheap), one that cannot be undone or
// is out of range. With `content` (boxes of device pixels) only the pixels
// within them are visited: the caller vouches that every other pixel of the
// box samples only transparent texels (and so stays as it is).
struct TurnedMask {
    cairo_surface_t* surface = nullptr;
    double x = 0, y = 0;
};
bool paint_turned(cairo_t* cr, cairo_surface_t* source, const cairo_matrix_t& pattern_matrix, const DeviceBox& box,
                  const TurnedMask& mask = {}, std::span<const DeviceBox> content = {});

}  // namespace panelhost
