#include "render_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace panelhost {
namespace {

// A bitmap further than this from the gauge is off every picture we draw;
// refusing it keeps the drawing library away from absurd coordinates.
constexpr double REACH = 1.0e6;

constexpr double DEG = std::numbers::pi / 180.0;

double clockwise_sweep(double from, double to) {
    const double d = std::fmod(to - from, 360.0);
    return d < 0 ? d + 360.0 : d;
}

double normalized(double degrees) {
    const double d = std::fmod(degrees, 360.0);
    return d < 0 ? d + 360.0 : d;
}

Point pixel_centre(PIXPOINT p) { return {p.x + 0.5, p.y + 0.5}; }

// Rotation by `degrees` clockwise on the screen (y downwards) about the
// origin, followed by a translation.
Affine rotation(double degrees, Point then_to) {
    const double c = std::cos(degrees * DEG), s = std::sin(degrees * DEG);
    return Affine{c, s, -s, c, then_to.x, then_to.y};
}

}  // namespace

double direction_degrees(PIXPOINT from, PIXPOINT to) {
    const double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
    if (dx == 0 && dy == 0) return 0;
    return normalized(std::atan2(dx, -dy) / DEG);
}

std::optional<double> needle_direction(std::span<const NONLINEARITY> table, PIXPOINT pivot, double value) {
    if (table.empty() || !std::isfinite(value)) return std::nullopt;
    if (table.size() == 1) return direction_degrees(pivot, table[0].pt);

    // Pick the segment the value falls in; the end segments also serve the
    // values beyond them.
    size_t segment = 0;
    while (segment + 2 < table.size() && value >= table[segment + 1].value) ++segment;

    // Unwind the directions clockwise up to the chosen segment.
    double start = direction_degrees(pivot, table[0].pt);
    for (size_t i = 0; i < segment; ++i)
        start += clockwise_sweep(direction_degrees(pivot, table[i].pt), direction_degrees(pivot, table[i + 1].pt));
    const NONLINEARITY& a = table[segment];
    const NONLINEARITY& b = table[segment + 1];
    const double sweep = clockwise_sweep(direction_degrees(pivot, a.pt), direction_degrees(pivot, b.pt));
    const double span = b.value - a.value;
    const double turned = span != 0 && std::isfinite(span) ? (value - a.value) * sweep / span : 0.0;
    const double direction = start + turned;
    if (!std::isfinite(direction)) return std::nullopt;
    return normalized(direction);
}

Affine needle_transform(PIXPOINT dial_pivot, PIXPOINT bitmap_pivot, double direction) {
    // The bitmap points right, which is 90 degrees clockwise from up.
    Affine m = rotation(direction - 90.0, pixel_centre(dial_pivot));
    const Point p = pixel_centre(bitmap_pivot);
    m.x0 -= m.xx * p.x + m.xy * p.y;
    m.y0 -= m.yx * p.x + m.yy * p.y;
    return m;
}

double strip_offset(double value, double first, double second, int strip_length, int window_length) {
    const double travel = double(strip_length) - window_length;
    const double span = second - first;
    if (!(span != 0) || !std::isfinite(span) || std::isnan(value)) return 0.0;
    const double t = std::clamp((value - first) / span, 0.0, 1.0);
    return -t * travel;
}

PIXPOINT sprite_centre(const ELEMENT_HEADER& sprite) { return sprite.position; }

PIXPOINT sprite_mask_origin(const ELEMENT_HEADER& sprite) {
    return {sprite.position.x - sprite.ofs.x, sprite.position.y - sprite.ofs.y};
}

std::optional<Affine> sprite_transform(PIXPOINT centre, int bitmap_width, int bitmap_height, const SpriteChannels& c) {
    const double dx = -c.x * c.scale_x, dy = -c.y * c.scale_y;
    const double turn = c.angle * c.scale_angle;
    for (double v : {dx, dy, turn, c.texture_x, c.texture_y})
        if (!std::isfinite(v)) return std::nullopt;
    if (std::abs(dx) > REACH || std::abs(dy) > REACH) return std::nullopt;
    if (c.texture_x == 0 || c.texture_y == 0) return std::nullopt;

    // Counterclockwise on the screen is a negative clockwise turn.
    Affine m = rotation(-normalized(turn), pixel_centre(centre));
    // In the bitmap frame: scale about the bitmap centre, then move the content.
    const double cx = bitmap_width / 2.0, cy = bitmap_height / 2.0;
    const double lx = dx - c.texture_x * cx, ly = dy - c.texture_y * cy;
    Affine out = m;
    out.xx = m.xx * c.texture_x;
    out.yx = m.yx * c.texture_x;
    out.xy = m.xy * c.texture_y;
    out.yy = m.yy * c.texture_y;
    out.x0 = m.xx * lx + m.xy * ly + m.x0;
    out.y0 = m.yx * lx + m.yy * ly + m.y0;
    return out;
}

std::optional<PIXPOINT> slider_position(PIXPOINT position, double x, double scale_x, double y, double scale_y) {
    const double px = position.x + x * scale_x, py = position.y + y * scale_y;
    if (!std::isfinite(px) || !std::isfinite(py) || std::abs(px) > REACH || std::abs(py) > REACH) return std::nullopt;
    return PIXPOINT{int32_t(std::lround(px)), int32_t(std::lround(py))};
}

std::optional<int> icon_state(double value, int state_count) {
    if (!std::isfinite(value) || value < 0 || value >= state_count) return std::nullopt;
    return int(value);
}

}  // namespace panelhost
