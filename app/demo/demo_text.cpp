#include "demo_text.h"

namespace panelhost {

TextDrawing::TextDrawing() : map_(pango_cairo_font_map_new()), context_(pango_font_map_create_context(map_)) {}

TextDrawing::~TextDrawing() {
    g_object_unref(context_);
    g_object_unref(map_);
}

PangoLayout* TextDrawing::layout(const TextBlock& block, int width) {
    PangoLayout* layout = pango_layout_new(context_);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, "Liberation Sans");
    pango_font_description_set_weight(font, block.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(font, block.px * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    if (width > 0) {
        pango_layout_set_width(layout, width * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_text(layout, block.text.c_str(), -1);
    return layout;
}

int TextDrawing::draw(cairo_t* cr, const TextBlock& block, double x, double y, int width) {
    pango_cairo_update_context(cr, context_);
    PangoLayout* l = layout(block, width);
    cairo_set_source_rgb(cr, block.colour.r, block.colour.g, block.colour.b);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, l);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(l, &w, &h);
    g_object_unref(l);
    return h;
}

int TextDrawing::height(const TextBlock& block, int width) {
    PangoLayout* l = layout(block, width);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(l, &w, &h);
    g_object_unref(l);
    return h;
}

int TextDrawing::width(const TextBlock& block) {
    PangoLayout* l = layout(block, 0);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(l, &w, &h);
    g_object_unref(l);
    return w;
}

}  // namespace panelhost
