// Text on the artwork: Liberation fonts through Pango, with font options
// fixed so that every run lays out and rasterizes the same glyphs.
#pragma once

#include <cairo.h>

#include <string_view>

#include "raster.h"

namespace artgen {

struct Font {
    const char* family;   // "Liberation Sans" or "Liberation Mono"
    bool bold;
    double em_px;         // absolute font size
};

// A font whose capital letters are cap_px high.
Font font_by_cap(const char* family, bool bold, double cap_px);
// A font whose line cell (ascent + descent) is cell_px high, as the panel
// sizes the font of a text box.
Font font_by_cell(const char* family, bool bold, double cell_px);

enum class Align { left, centre, right };

struct TextExtents {
    double advance;               // logical width
    double ink_left, ink_right;   // ink, relative to the text origin
    double ink_top, ink_bottom;   // ink, relative to the cap top
};

TextExtents measure_text(const Font& font, std::string_view text);

// How far below the top of the font's line cell its capitals begin.
double cap_top_in_cell(const Font& font);

// Draws text with the top of its capitals at y. x is the left end, the
// centre or the right end of the logical width, per align. A text wider than
// max_width (when given) is condensed to fit.
void draw_text(cairo_t* cr, const Font& font, std::string_view text, double x, double y, Align align, Rgb colour,
               double max_width = 0);

// Draws text with the centre of its ink at (cx, cy): dial numerals.
void draw_text_centred(cairo_t* cr, const Font& font, std::string_view text, double cx, double cy, Rgb colour);

}  // namespace artgen
