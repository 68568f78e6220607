/*
 * Draws the basic shapes as Cairo paths, in pixels with y growing downward. The fill and stroke
 * functions set their own colour and use up the path, but most leave the colour and line width
 * changed on the context, so callers should not count on earlier settings. rounded_rect_path()
 * only adds the outline and leaves painting to the caller. polar() and direction_to() translate
 * between dial angles and these coordinates.
 */
#include "shapes.h"

#include <cmath>

namespace artgen {

namespace {
constexpr double PI = 3.14159265358979323846;
double radians(double degrees) { return degrees * PI / 180.0; }
}  // namespace

// Sine drives x and negated cosine drives y, which puts 0 at the top and turns clockwise: from
// (50, 50) with radius 10, 90 degrees gives (60, 50).
Point polar(Point centre, double radius, double degrees) {
    return {centre.x + radius * std::sin(radians(degrees)), centre.y - radius * std::cos(radians(degrees))};
}

double direction_to(Point from, Point to) {
    // Passing dx first and the upward distance second measures the angle from straight up. atan2
    // gives -180 to 180, so a point directly to the left comes out as -90 and is returned as 270.
    double d = std::atan2(to.x - from.x, from.y - to.y) * 180.0 / PI;
    return d < 0 ? d + 360.0 : d;
}

void fill_rect(cairo_t* cr, double x, double y, double w, double h, Rgb colour) {
    cairo_rectangle(cr, x, y, w, h);
    set_colour(cr, colour);
    cairo_fill(cr);
}

void stroke_rect(cairo_t* cr, double x, double y, double w, double h, double line_width, Rgb colour) {
    // The stroke is centred on this outline, so half of line_width falls outside the rectangle.
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_line_width(cr, line_width);
    set_colour(cr, colour);
    cairo_stroke(cr);
}

void rounded_rect_path(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Without a new sub-path, Cairo would join an existing current point to the first arc. The
    // arcs run clockwise from the top right corner, and Cairo adds the straight sides between
    // them. The radius should not exceed half the shorter side, or the corners overlap.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, PI / 2, PI);
    cairo_arc(cr, x + r, y + r, r, PI, 3 * PI / 2);
    cairo_close_path(cr);
}

void fill_circle(cairo_t* cr, Point c, double radius, Rgb colour) {
    // Drops any leftover path, which the arc would otherwise be connected to by a line.
    cairo_new_path(cr);
    cairo_arc(cr, c.x, c.y, radius, 0, 2 * PI);
    set_colour(cr, colour);
    cairo_fill(cr);
}

void stroke_circle(cairo_t* cr, Point c, double radius, double line_width, Rgb colour) {
    cairo_new_path(cr);
    cairo_arc(cr, c.x, c.y, radius, 0, 2 * PI);
    cairo_set_line_width(cr, line_width);
    set_colour(cr, colour);
    cairo_stroke(cr);
}

void line(cairo_t* cr, Point a, Point b, double line_width, Rgb colour) {
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    cairo_set_line_width(cr, line_width);
    set_colour(cr, colour);
    cairo_stroke(cr);
}

void dashed_line(cairo_t* cr, Point a, Point b, double line_width, double dash, double gap, Rgb colour) {
    const double pattern[] = {dash, gap};
    // Save and restore keep the dash pattern from reaching later lines.
    cairo_save(cr);
    cairo_set_dash(cr, pattern, 2, 0);
    line(cr, a, b, line_width, colour);
    cairo_restore(cr);
}

void radial_tick(cairo_t* cr, Point centre, double inner, double outer, double degrees, double line_width,
                 Rgb colour) {
    line(cr, polar(centre, inner, degrees), polar(centre, outer, degrees), line_width, colour);
}

namespace {
void polygon_path(cairo_t* cr, std::initializer_list<Point> points) {
    cairo_new_path(cr);
    // After cairo_new_path there is no current point, so the first cairo_line_to acts as a move.
    for (const Point& p : points) cairo_line_to(cr, p.x, p.y);
    cairo_close_path(cr);
}
}  // namespace

void fill_polygon(cairo_t* cr, std::initializer_list<Point> points, Rgb colour) {
    polygon_path(cr, points);
    set_colour(cr, colour);
    cairo_fill(cr);
}

void stroke_polygon(cairo_t* cr, std::initializer_list<Point> points, double line_width, Rgb colour) {
    polygon_path(cr, points);
    cairo_set_line_width(cr, line_width);
    // Keeps the corners pointed; the join style stays set on the context afterwards.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    set_colour(cr, colour);
    cairo_stroke(cr);
}

void fill_diamond(cairo_t* cr, Point c, double r, Rgb colour) {
    fill_polygon(cr, {{c.x, c.y - r}, {c.x + r, c.y}, {c.x, c.y + r}, {c.x - r, c.y}}, colour);
}

void fill_all(cairo_t* cr, Rgb colour) {
    cairo_save(cr);
    // The source operator replaces what is there, alpha included, instead of blending over it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    set_colour(cr, colour);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace artgen
