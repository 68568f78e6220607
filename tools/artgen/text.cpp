/*
 * Sizes, measures and draws text with Pango, placing it by the top of its capitals and not by the
 * top of the layout. Each call builds a new layout with the same fixed options. ratios() measures
 * a family and weight once and keeps cap height and line cell as fractions of the font size; the
 * font_by functions divide by these to get a size, and the others multiply by them to find the cap
 * top above the baseline. Measuring uses a private scratch context, drawing the caller's.
 */
#include "text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace artgen {

namespace {

// These deleters let unique_ptr release the library objects on every way out, including
// exceptions.
struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
struct FontDescriptionFree {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
struct FontOptionsFree {
    void operator()(cairo_font_options_t* o) const { cairo_font_options_destroy(o); }
};

// Grey anti-aliasing, no hinting, unrounded metrics and glyph positions: the
// same pixels whatever the system's font configuration says.
void fix_font_options(PangoContext* context) {
    std::unique_ptr<cairo_font_options_t, FontOptionsFree> options(cairo_font_options_create());
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    // Metrics rounded to whole pixels would not scale evenly, and the ratios taken at one large
    // size would then be wrong for small text.
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_subpixel_order(options.get(), CAIRO_SUBPIXEL_ORDER_DEFAULT);
    // Pango keeps its own copy of the options, so the local ones can be freed on return.
    pango_cairo_context_set_font_options(context, options.get());
    pango_context_set_round_glyph_positions(context, FALSE);
}

using Layout = std::unique_ptr<PangoLayout, GObjectUnref>;

Layout make_layout(cairo_t* cr, const Font& font, std::string_view text) {
    Layout layout(pango_cairo_create_layout(cr));
    fix_font_options(pango_layout_get_context(layout.get()));
    // The options were changed behind the layout's back; this makes it discard anything worked out
    // from the old ones.
    pango_layout_context_changed(layout.get());
    std::unique_ptr<PangoFontDescription, FontDescriptionFree> description(pango_font_description_new());
    pango_font_description_set_family(description.get(), font.family);
    pango_font_description_set_weight(description.get(), font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size is in device units, so no screen resolution enters into it. Pango counts
    // 1024 units to the pixel: 12 px is passed as 12288.
    pango_font_description_set_absolute_size(description.get(), font.em_px * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), description.get());
    // The length is passed because a string_view need not end in a zero byte.
    pango_layout_set_text(layout.get(), text.data(), int(text.size()));
    return layout;
}

// A scratch context for measuring, detached from any bitmap.
cairo_t* measuring_context() {
    // One pixel is enough, since layouts are only measured here and never painted. Both objects
    // live until the program ends.
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    static cairo_t* cr = cairo_create(surface);
    return cr;
}

struct LayoutGeometry {
    double baseline;                // from the layout's top
    double advance;
    PangoRectangle ink;             // in Pango units, layout coordinates
};

LayoutGeometry geometry(PangoLayout* layout) {
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    // The advance comes from the logical rectangle, which counts side bearings and spaces that the
    // ink rectangle leaves out.
    return {double(pango_layout_get_baseline(layout)) / PANGO_SCALE, double(logical.width) / PANGO_SCALE, ink};
}

// Ratio of a font's cap height and line cell to its size, measured once.
struct FontRatios {
    double cap, cell;
};

// Cap height is the ink height of an "H", whose flat top and bottom do not overshoot. If that ink
// is 140 px at the reference size of 200, cap is 0.7, and font_by_cap() for 21 px capitals returns
// a size of 30.
const FontRatios& ratios(const char* family, bool bold) {
    static std::map<std::pair<std::string, bool>, FontRatios> cache;
    // The key copies the family name, so the cache does not depend on the caller's pointer.
    // References into a std::map survive later insertions, so the returned one stays valid.
    const auto key = std::make_pair(std::string(family), bold);
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    constexpr double REFERENCE_EM = 200;
    const Font reference{family, bold, REFERENCE_EM};
    Layout layout = make_layout(measuring_context(), reference, "H");
    const LayoutGeometry g = geometry(layout.get());
    PangoFontMetrics* metrics =
        pango_context_get_metrics(pango_layout_get_context(layout.get()), pango_layout_get_font_description(layout.get()), nullptr);
    const double cell = double(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) /
                        PANGO_SCALE / REFERENCE_EM;
    pango_font_metrics_unref(metrics);
    const double cap = double(g.ink.height) / PANGO_SCALE / REFERENCE_EM;
    // Both ratios are used as divisors, so a font without a usable height is refused here and
    // never cached.
    if (cap <= 0 || cell <= 0) throw std::runtime_error(std::string("font not usable: ") + family);
    return cache.emplace(key, FontRatios{cap, cell}).first->second;
}

// Returns the shift from the anchor to the left end of the text: width 40 centred gives -20.
double align_offset(Align align, double width) {
    switch (align) {
    case Align::left: return 0;
    case Align::centre: return -width / 2;
    case Align::right: return -width;
    }
    return 0;
}

}  // namespace

Font font_by_cap(const char* family, bool bold, double cap_px) {
    return {family, bold, cap_px / ratios(family, bold).cap};
}

Font font_by_cell(const char* family, bool bold, double cell_px) {
    return {family, bold, cell_px / ratios(family, bold).cell};
}

TextExtents measure_text(const Font& font, std::string_view text) {
    Layout layout = make_layout(measuring_context(), font, text);
    const LayoutGeometry g = geometry(layout.get());
    // With the baseline at 30, a cap ratio of 0.7 and size 30, capitals start at 30 - 21 = 9. Ink
    // positions are given relative to that line, so ink rising above the capitals has a negative
    // top.
    const double cap_top = g.baseline - ratios(font.family, font.bold).cap * font.em_px;
    return {g.advance, double(g.ink.x) / PANGO_SCALE, double(g.ink.x + g.ink.width) / PANGO_SCALE,
            double(g.ink.y) / PANGO_SCALE - cap_top, double(g.ink.y + g.ink.height) / PANGO_SCALE - cap_top};
}

double cap_top_in_cell(const Font& font) {
    Layout layout = make_layout(measuring_context(), font, "H");
    return geometry(layout.get()).baseline - ratios(font.family, font.bold).cap * font.em_px;
}

void draw_text(cairo_t* cr, const Font& font, std::string_view text, double x, double y, Align align, Rgb colour,
               double max_width) {
    Layout layout = make_layout(cr, font, text);
    const LayoutGeometry g = geometry(layout.get());
    // Text with an advance of 120 and a limit of 90 is scaled to 0.75 in width only. A limit of
    // zero or less means none.
    const double squeeze = (max_width > 0 && g.advance > max_width) ? max_width / g.advance : 1.0;
    const double cap_top = g.baseline - ratios(font.family, font.bold).cap * font.em_px;
    cairo_save(cr);
    // Translating before scaling keeps the position in unsqueezed pixels. The alignment shift uses
    // the squeezed width, so that condensed text still meets its anchor.
    cairo_translate(cr, x + align_offset(align, g.advance * squeeze), y - cap_top);
    cairo_scale(cr, squeeze, 1.0);
    set_colour(cr, colour);
    // The layout was made before the transform changed, so Pango has to be told of the new one
    // before it draws.
    pango_cairo_update_layout(cr, layout.get());
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}

void draw_text_centred(cairo_t* cr, const Font& font, std::string_view text, double cx, double cy, Rgb colour) {
    const TextExtents e = measure_text(font, text);
    // Uses the middle of the ink, because side bearings can be uneven. With ink from 2 to 12 and
    // cx 50, x is 43 and the ink covers 45 to 55.
    const double x = cx - (e.ink_left + e.ink_right) / 2;
    const double y = cy - (e.ink_top + e.ink_bottom) / 2;
    draw_text(cr, font, text, x, y, Align::left, colour);
}

}  // namespace artgen
