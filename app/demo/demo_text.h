// Text and surfaces for the demo's sheet and plots: Pango over Cairo with a
// font map of its own, let go with it, so that no font cache outlives the
// drawing.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>

#include "bitmap_store.h"

namespace panelhost {

struct Colour {
    double r = 1, g = 1, b = 1;
};

struct TextBlock {
    std::string text;
    int px = 12;
    bool bold = false;
    Colour colour;
};

struct Context {
    cairo_t* cr;
    ~Context() { cairo_destroy(cr); }
};

class CaptionDrawer {
public:
    CaptionDrawer();
    ~CaptionDrawer();
    CaptionDrawer(const CaptionDrawer&) = delete;
    CaptionDrawer& operator=(const CaptionDrawer&) = delete;

    // Draws the block wrapped at word boundaries to `width` (0: one line)
    // with its top left at (x, y); returns its height.
    int draw(cairo_t* cr, const TextBlock& block, double x, double y, int width = 0);
    int height(const TextBlock& block, int width = 0);
    int width(const TextBlock& block);

private:
    struct Extent {
        int w = 0, h = 0;
    };
    PangoLayout* layout(const TextBlock& block, int width);
    // Measures the block and, given a context, draws it there too.
    Extent lay_out(const TextBlock& block, int width, cairo_t* draw_on, double x, double y);

    PangoFontMap* map_;
    PangoContext* context_;
};

}  // namespace panelhost
