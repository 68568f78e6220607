// Engine pressure ratio gauge: dial, needle, limit marker and power cover.
// Both engines' modules carry the same files.
#include <cmath>
#include <cstdio>

#include "catalog.h"
#include "text.h"

namespace artgen {

namespace {

constexpr int DIAL_W = 193, DIAL_H = 167;
constexpr Point PIVOT{110, 62};

// The needle's calibration points: the scale is laid out by the same
// directions, so the needle stands on the marks it reads.
struct ScalePoint {
    double value;
    Point dial_point;
};
const ScalePoint scale_points[] = {{1.0, {166, 134}}, {1.4, {57, 125}}, {1.8, {59, 4}}};

// Direction of a value, interpolated linearly between the calibration
// points while turning clockwise from each to the next.
double scale_direction(double value) {
    constexpr int LAST = int(std::size(scale_points)) - 1;
    int i = 0;
    while (i < LAST - 1 && value > scale_points[i + 1].value) ++i;
    const double a = direction_to(PIVOT, scale_points[i].dial_point);
    double b = direction_to(PIVOT, scale_points[i + 1].dial_point);
    if (b < a) b += 360.0;
    const double t = (value - scale_points[i].value) / (scale_points[i + 1].value - scale_points[i].value);
    return a + (b - a) * t;
}

constexpr double SCALE_OUTER = 78;
constexpr double LABEL_RADIUS = 53;
// The numerals stand a little counter-clockwise of their marks, so that the
// needle on a mark (at idle, on 1.0) lies beside its numeral, not across it.
constexpr double LABEL_TURN = 17;

void draw_scale(cairo_t* cr) {
    cairo_new_path(cr);
    const double pi = 3.14159265358979323846;
    // Cairo measures from the x axis, the dial from straight up.
    cairo_arc(cr, PIVOT.x, PIVOT.y, SCALE_OUTER, (scale_direction(1.0) - 90) * pi / 180,
              (scale_direction(1.8) - 90) * pi / 180);
    cairo_set_line_width(cr, 2.0);
    set_colour(cr, ink::white);
    cairo_stroke(cr);
    for (int step = 0; step <= 16; ++step) {
        const double value = 1.0 + 0.05 * step;
        const double length = step % 4 == 0 ? 13 : (step % 2 == 0 ? 9 : 5);
        radial_tick(cr, PIVOT, SCALE_OUTER - length, SCALE_OUTER, scale_direction(value), step % 4 == 0 ? 2.6 : 1.8,
                    ink::white);
    }
    const Font numerals = font_by_cap("Liberation Sans", true, 11);
    for (const ScalePoint& p : scale_points) {
        char label[8];
        std::snprintf(label, sizeof label, "%.1f", p.value);
        const Point at = polar(PIVOT, LABEL_RADIUS, scale_direction(p.value) - LABEL_TURN);
        draw_text_centred(cr, numerals, label, at.x, at.y, ink::white);
    }
}

void draw_epr_dial(Canvas& canvas) {
    cairo_t* cr = canvas.art();
    fill_all(cr, ink::plate);
    rounded_rect_path(cr, 2, 2, DIAL_W - 4, DIAL_H - 4, 10);
    set_colour(cr, ink::dial_face);
    cairo_fill(cr);
    draw_scale(cr);
    // Frame of the digital readout, upper right, ending two pixels above the hub.
    stroke_rect(cr, 106, 7, 83, 45, 2.0, ink::white);
    draw_text(cr, font_by_cap("Liberation Sans", true, 10), "EPR", 160, 70, Align::centre, ink::white);
    fill_circle(cr, PIVOT, 7, ink::mid_grey);
}

// A bar from the pivot, at x 0, pointed at its tip.
void draw_epr_needle(Canvas& canvas) {
    cairo_t* cr = canvas.art();
    const double tip = canvas.width(), mid = 6;
    fill_polygon(cr, {{0, mid - 2}, {tip - 8, mid - 2}, {tip, mid}, {tip - 8, mid + 2}, {0, mid + 2}}, ink::white);
}

// Transparent bar with a chevron pointing at the scale from outside, its
// point on the arc; anti-aliased against the dial face it turns over.
void draw_limit_marker(Canvas& canvas) {
    cairo_t* cr = canvas.art();
    canvas.blend_edges_over(ink::dial_face);
    const double point = SCALE_OUTER, mid = 6;
    fill_polygon(cr,
                 {{point, mid}, {point + 12, mid - 6}, {point + 12, mid - 2.5}, {point + 6.5, mid}, {point + 12, mid + 2.5},
                  {point + 12, mid + 6}},
                 ink::epr_green);
}

}  // namespace

void add_thrust_art(Catalog& catalog) {
    catalog.push_back({0x1600, DIAL_W, DIAL_H, draw_epr_dial});
    catalog.push_back({0x1100, 84, 12, draw_epr_needle});
    catalog.push_back({0x1700, 105, 12, draw_limit_marker});
    catalog.push_back({0x1800, DIAL_W, DIAL_H, draw_uniform(panel_colour::cover)});
    catalog.push_back({0x1801, DIAL_W, DIAL_H, draw_empty});
}

}  // namespace artgen
