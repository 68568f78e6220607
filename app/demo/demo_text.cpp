/*
 * Sets text blocks with Pango and either draws or only measures them. The public calls all pass
 * through lay_out, which makes a fresh layout each time and takes its pixel size, so measuring and
 * drawing follow the same wrapping rules.
 */
#include "demo_text.h"

namespace panelhost {

// map_ must stay declared before context_, which is created from it.
CaptionDrawer::CaptionDrawer() : map_(pango_cairo_font_map_new()), context_(pango_font_map_create_context(map_)) {}

CaptionDrawer::~CaptionDrawer() {
    g_object_unref(context_);
    g_object_unref(map_);
}

// The caller owns the returned layout and must unref it.
PangoLayout* CaptionDrawer::layout(const TextBlock& block, int width) {
    PangoLayout* layout = pango_layout_new(context_);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, "Liberation Sans");
    pango_font_description_set_weight(font, block.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(font, block.px * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    // Without a width Pango does not wrap; with one, WORD_CHAR splits a word only when it is too
    // long for a line.
    if (width > 0) {
        pango_layout_set_width(layout, width * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_text(layout, block.text.c_str(), -1);
    return layout;
}

CaptionDrawer::Extent CaptionDrawer::lay_out(const TextBlock& block, int width, cairo_t* draw_on, double x, double y) {
    // Comes before the layout is made, so that the text is set with the target's resolution and
    // font options.
    if (draw_on) pango_cairo_update_context(draw_on, context_);
    PangoLayout* l = layout(block, width);
    if (draw_on) {
        cairo_set_source_rgb(draw_on, block.colour.r, block.colour.g, block.colour.b);
        cairo_move_to(draw_on, x, y);
        pango_cairo_show_layout(draw_on, l);
    }
    Extent extent;
    pango_layout_get_pixel_size(l, &extent.w, &extent.h);
    g_object_unref(l);
    return extent;
}

int CaptionDrawer::draw(cairo_t* cr, const TextBlock& block, double x, double y, int width) {
    return lay_out(block, width, cr, x, y).h;
}

int CaptionDrawer::height(const TextBlock& block, int width) { return lay_out(block, width, nullptr, 0, 0).h; }

int CaptionDrawer::width(const TextBlock& block) { return lay_out(block, 0, nullptr, 0, 0).w; }

}  // namespace panelhost
