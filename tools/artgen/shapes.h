// Drawing shapes shared by the instruments.
#pragma once

#include <cairo.h>

#include <initializer_list>

#include "raster.h"

namespace artgen {

struct Point {
    double x, y;
};

// Angles are degrees clockwise from straight up, as on the dials.
Point polar(Point centre, double radius, double degrees);
double direction_to(Point from, Point to);   // 0 <= result < 360

void fill_rect(cairo_t* cr, double x, double y, double w, double h, Rgb colour);
void stroke_rect(cairo_t* cr, double x, double y, double w, double h, double line_width, Rgb colour);
void rounded_rect_path(cairo_t* cr, double x, double y, double w, double h, double radius);
void fill_circle(cairo_t* cr, Point centre, double radius, Rgb colour);
void stroke_circle(cairo_t* cr, Point centre, double radius, double line_width, Rgb colour);
void line(cairo_t* cr, Point a, Point b, double line_width, Rgb colour);
void dashed_line(cairo_t* cr, Point a, Point b, double line_width, double dash, double gap, Rgb colour);
void radial_tick(cairo_t* cr, Point centre, double inner, double outer, double degrees, double line_width,
                 Rgb colour);
void fill_polygon(cairo_t* cr, std::initializer_list<Point> points, Rgb colour);
void stroke_polygon(cairo_t* cr, std::initializer_list<Point> points, double line_width, Rgb colour);
void fill_diamond(cairo_t* cr, Point centre, double radius, Rgb colour);
// Fills the whole bitmap with one opaque colour.
void fill_all(cairo_t* cr, Rgb colour);

}  // namespace artgen
