// Where each kind of element puts its bitmap, worked out from the element's
// declaration and its latest channel values. Kept apart from the drawing so
// that the placement rules can be checked without looking at pixels.
//
// Pixel coordinates follow the gauge: origin at the top left, y downwards.
// A bitmap pixel (i, j) covers [i, i+1) x [j, j+1); a point named by the
// gauge (a pivot, a centre, a dial point) means the centre of its pixel.
#pragma once

#include <optional>
#include <span>

#include "gauge_records.h"

namespace panelhost {

struct Point {
    double x = 0, y = 0;
};

// Maps bitmap coordinates to gauge coordinates (the same layout as
// cairo_matrix_t: x' = xx*x + xy*y + x0, y' = yx*x + yy*y + y0).
struct Affine {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
    Point apply(Point p) const { return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0}; }
};

// Direction from `from` to `to`, in degrees clockwise from straight up, 0..360.
double direction_degrees(PIXPOINT from, PIXPOINT to);

// The needle's direction (degrees clockwise from up) for `value`: each entry
// points from the pivot to its dial point; between entries the angle follows
// the value linearly going clockwise, and beyond the ends the end segments'
// rate continues. Empty when the value or the table gives no direction
// (non-finite value, no entry).
std::optional<double> needle_direction(std::span<const NONLINEARITY> table, PIXPOINT pivot, double value);

// The needle bitmap points right (+x) and turns about its own pivot, which
// lands on the dial pivot.
Affine needle_transform(PIXPOINT dial_pivot, PIXPOINT bitmap_pivot, double direction);

// Offset of a moving image's strip from its window along one axis (0 or
// negative): the first range value brings the strip's leading end (top or
// left) into the window, the second its trailing end, linearly between and
// held at those ends outside.
double strip_offset(double value, double first, double second, int strip_length, int window_length);

// Sprite: the bitmap's centre sits on the sprite centre; its content moves by
// (-x*sx, -y*sy) in its own frame, then turns about the centre by angle*sa
// degrees counterclockwise. Empty when a value is not finite or puts the
// bitmap out of all reach.
struct SpriteChannels {
    double x = 0, y = 0, angle = 0;
    double scale_x = 1, scale_y = 1, scale_angle = 1;
    double texture_x = 1, texture_y = 1;
};
// A sprite is placed as a needle is: its position is its centre on the
// gauge, its offset point the same centre inside the sprite's own frame (the
// gauge-sized mask), so the mask's top left lies at position - offset.
PIXPOINT sprite_centre(const ELEMENT_HEADER& sprite);
PIXPOINT sprite_mask_origin(const ELEMENT_HEADER& sprite);
std::optional<Affine> sprite_transform(PIXPOINT centre, int bitmap_width, int bitmap_height, const SpriteChannels& c);

// Slider: the bitmap's top left at position + (x*sx, y*sy), rounded to whole
// pixels; empty when the result is not finite or out of all reach.
std::optional<PIXPOINT> slider_position(PIXPOINT position, double x, double scale_x, double y, double scale_y);

// Icon: the state shown for a callback result; empty when the result names no
// state (negative, not finite, beyond the state count).
std::optional<int> icon_state(double value, int state_count);

}  // namespace panelhost
