#include "text_drawing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host_error.h"

namespace panelhost {
namespace {

constexpr size_t MAX_FACE_NAME = 64;   // a face name longer than this is not one we can resolve
constexpr int MAX_CELL = 2048;
constexpr int REFERENCE_SIZE = 1000 * PANGO_SCALE;

struct Substitute {
    std::string_view face, family;
};
// Metric-compatible faces, so that text takes the room the gauges planned for.
constexpr Substitute substitutes[] = {{"Courier New", "Liberation Mono"}, {"Arial", "Liberation Sans"}};

PangoWeight pango_weight(int windows_weight) {
    if (windows_weight <= 0) return PANGO_WEIGHT_NORMAL;   // the system's "don't care"
    return PangoWeight(std::clamp(windows_weight, 100, 1000));
}

void set_windows_colour(cairo_t* cr, uint32_t colour) {
    cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, (colour >> 8 & 0xFF) / 255.0, (colour >> 16 & 0xFF) / 255.0);
}

std::string face_name(const ELEMENT_STRING& element) {
    if (!element.font_face) return {};
    return std::string(element.font_face, strnlen(element.font_face, MAX_FACE_NAME));
}

struct FontDescription {
    PangoFontDescription* desc;
    explicit FontDescription(std::string_view family, int weight, int absolute_size)
        : desc(pango_font_description_new()) {
        pango_font_description_set_family(desc, std::string(family).c_str());
        pango_font_description_set_weight(desc, pango_weight(weight));
        pango_font_description_set_absolute_size(desc, absolute_size);
    }
    ~FontDescription() { pango_font_description_free(desc); }
};

// A readout a little too wide for its room is drawn smaller, centred on the
// box's height, so that all its digits show; a text far too long for its
// room is clipped.
constexpr double SMALLEST_SHRINK = 0.6;

struct Room {
    double left, right;   // what shows of the box: a box may reach past its room and its gauge
};

// The text's extents in pixels of the layout: ink and logical width.
struct Extents {
    double ink_left, ink_right, logical_left, logical_width;
};

Extents extents_of(PangoLayout* layout) {
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    return {double(ink.x) / PANGO_SCALE, double(ink.x + ink.width) / PANGO_SCALE, double(logical.x) / PANGO_SCALE,
            double(logical.width) / PANGO_SCALE};
}

// Trailing spaces leave no ink, so the ink decides what fits; a text that
// fits, or is far too long and clipped, keeps its size (factor 1).
double shrink_to_fit(double needed, double room) {
    if (needed <= room || needed <= 0) return 1.0;
    const double shrink = room / needed;
    return shrink >= SMALLEST_SHRINK ? shrink : 1.0;
}

// Where the layout's origin goes on the gauge, and the factor it is drawn at.
struct Placement {
    double x, y, scale;
};

Placement place(const Extents& e, const TextStyle& style, PIXPOINT at, PIXPOINT box, int cell, const Room& room) {
    double x = at.x, scale;
    if (style.align == TextAlign::right) {
        // Leading padding takes room like any character: "%3.0f" lines its digits up at the right.
        scale = shrink_to_fit(e.logical_width - e.ink_left, style.right - room.left);
        x = style.right - e.logical_width * scale;
    } else {
        scale = shrink_to_fit(e.ink_right, room.right - at.x);
    }
    return {x, at.y + (box.y - cell * scale) / 2, scale};
}

void clip_to(cairo_t* cr, double x0, double y0, double x1, double y1) {
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
}

}  // namespace

// The glyphs of a laid-out text, placed from the layout's origin, one run
// per font.
struct GlyphRun {
    cairo_scaled_font_t* font = nullptr;
    std::vector<cairo_glyph_t> glyphs;
};

struct ElementTextDrawer::CachedLayout {
    PangoLayout* layout = nullptr;
    std::string text;
    int cell = 0;
    // The layout's glyphs as of its serial (0: none taken yet), drawn
    // straight with Cairo past Pango's renderer; runs_drawable is false for
    // a text with a glyph the faces lack, which only Pango draws (as a box).
    guint serial = 0;
    bool runs_drawable = false;
    std::vector<GlyphRun> runs;

    ~CachedLayout() {
        drop_runs();
        if (layout) g_object_unref(layout);
    }
    void drop_runs() {
        for (GlyphRun& run : runs) cairo_scaled_font_destroy(run.font);
        runs.clear();
    }
    // As Pango's Cairo renderer places them: each run at its logical left
    // on the line's baseline, each glyph at the widths before it plus its
    // own offsets.
    void take_runs() {
        drop_runs();
        serial = pango_layout_get_serial(layout);
        runs_drawable = true;
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        do {
            PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
            if (!run) continue;
            PangoRectangle logical;
            pango_layout_iter_get_run_extents(iter, nullptr, &logical);
            const double base_x = double(logical.x) / PANGO_SCALE;
            const double base_y = double(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
            cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
            if (!font) {
                runs_drawable = false;
                break;
            }
            GlyphRun& out = runs.emplace_back();
            out.font = cairo_scaled_font_reference(font);
            int x_position = 0;
            for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
                const PangoGlyphInfo& glyph = run->glyphs->glyphs[i];
                if (glyph.glyph & PANGO_GLYPH_UNKNOWN_FLAG) runs_drawable = false;
                if (glyph.glyph != PANGO_GLYPH_EMPTY)
                    out.glyphs.push_back({glyph.glyph, base_x + double(x_position + glyph.geometry.x_offset) / PANGO_SCALE,
                                          base_y + double(glyph.geometry.y_offset) / PANGO_SCALE});
                x_position += glyph.geometry.width;
            }
        } while (runs_drawable && pango_layout_iter_next_run(iter));
        pango_layout_iter_free(iter);
    }
    // Pango lays a text out afresh whenever its context is handed a matrix,
    // even an equal one, and each drawing's matrix moves the text to its
    // place; only the matrix's scale changes the layout, so the context is
    // told only when that changes.
    cairo_matrix_t scale{0, 0, 0, 0, 0, 0};
    void follow_scale(cairo_t* cr, bool every_time) {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        if (!every_time && m.xx == scale.xx && m.yx == scale.yx && m.xy == scale.xy && m.yy == scale.yy) return;
        pango_cairo_update_layout(cr, layout);
        scale = m;
    }
    void show(cairo_t* cr, bool through_pango) {
        if (through_pango || !runs_drawable) {
            pango_cairo_show_layout(cr, layout);
            return;
        }
        for (const GlyphRun& run : runs) {
            cairo_set_scaled_font(cr, run.font);
            cairo_show_glyphs(cr, run.glyphs.data(), int(run.glyphs.size()));
        }
    }
};

std::string_view resolve_font_family(std::string_view face) {
    for (const Substitute& s : substitutes)
        if (s.face == face) return s.family;
    return face;
}

std::string text_as_utf8(const char* text, size_t max_length) {
    std::string out;
    if (!text) return out;
    for (size_t i = 0; i < max_length && text[i]; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

PangoContext* ElementTextDrawer::new_context() const {
    PangoContext* context = pango_font_map_create_context(font_map_);
    if (!context) throw HostError("cannot set up text drawing (no Pango context)");
    // Fixed options, so that one machine's settings do not change the pictures.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    return context;
}

// Measuring uses a context of its own that never takes a drawing's scale;
// each layout has its own too, as a layout follows the scale of the picture
// it is drawn into and must not change the others behind their backs.
ElementTextDrawer::ElementTextDrawer() : font_map_(pango_cairo_font_map_new()) { context_ = new_context(); }

ElementTextDrawer::~ElementTextDrawer() {
    layouts_.clear();
    if (context_) g_object_unref(context_);
    if (font_map_) g_object_unref(font_map_);
}

int ElementTextDrawer::font_size_for_cell(std::string_view family, int weight, int cell_height) {
    auto key = std::make_tuple(std::string(family), weight, cell_height);
    if (auto found = font_sizes_.find(key); found != font_sizes_.end()) return found->second;
    FontDescription reference(family, weight, REFERENCE_SIZE);
    int size = cell_height * PANGO_SCALE;
    if (PangoFont* font = pango_font_map_load_font(font_map_, context_, reference.desc)) {
        PangoFontMetrics* metrics = pango_font_get_metrics(font, nullptr);
        const double cell = double(pango_font_metrics_get_ascent(metrics)) + pango_font_metrics_get_descent(metrics);
        if (cell > 0) size = int(double(REFERENCE_SIZE) * cell_height * PANGO_SCALE / cell + 0.5);
        pango_font_metrics_unref(metrics);
        g_object_unref(font);
    }
    font_sizes_.emplace(std::move(key), size);
    return size;
}

ElementTextDrawer::CachedLayout& ElementTextDrawer::layout_for(const ELEMENT_STRING& element, const TextStyle& style) {
    auto& cached = layouts_[&element];
    if (!cached) {
        cached = std::make_unique<CachedLayout>();
        PangoContext* own = new_context();
        cached->layout = pango_layout_new(own);
        g_object_unref(own);   // the layout keeps it
        pango_layout_set_single_paragraph_mode(cached->layout, TRUE);
        pango_layout_set_alignment(cached->layout, PANGO_ALIGN_LEFT);
        const std::string face = face_name(element);
        const std::string_view family = style.family.empty() ? resolve_font_family(face) : style.family;
        cached->cell = std::clamp(style.cell > 0 ? style.cell : int(element.img_size.y), 1, MAX_CELL);
        FontDescription font(family, element.font_weight, font_size_for_cell(family, element.font_weight, cached->cell));
        pango_layout_set_font_description(cached->layout, font.desc);
    }
    return *cached;
}

void ElementTextDrawer::draw(cairo_t* cr, const ELEMENT_STRING& element, const char* text, size_t max_length,
                      const TextStyle& style) {
    const PIXPOINT at = element.header.position, box = element.img_size;
    if (box.x <= 0 || box.y <= 0) return;
    CachedLayout& cached = layout_for(element, style);
    PangoLayout* layout = cached.layout;
    std::string utf8 = text_as_utf8(text, max_length);
    if (utf8 != cached.text) {
        pango_layout_set_text(layout, utf8.c_str(), int(utf8.size()));
        cached.text = std::move(utf8);
    }

    cairo_save(cr);
    clip_to(cr, at.x - style.reach_left, at.y, at.x + box.x, at.y + box.y);
    if (!style.room.empty()) clip_to(cr, style.room.x0, style.room.y0, style.room.x1, style.room.y1);
    double clip_left, clip_top, clip_right, clip_bottom;
    cairo_clip_extents(cr, &clip_left, &clip_top, &clip_right, &clip_bottom);
    const Extents extents = extents_of(layout);
    const Placement p = place(extents, style, at, box, cached.cell, {clip_left, clip_right});
    cairo_translate(cr, p.x, p.y);
    cairo_scale(cr, p.scale, p.scale);
    cached.follow_scale(cr, through_pango_);
    // The background lies behind the characters drawn, as text on an opaque
    // background does, not over the whole box: a wide box must not blot out
    // a neighbour drawn before it. Background 0 is no background at all.
    if (element.bg_color != 0) {
        set_windows_colour(cr, element.bg_color);
        cairo_rectangle(cr, extents.logical_left, (at.y - p.y) / p.scale, extents.logical_width, box.y / p.scale);
        cairo_fill(cr);
    }
    set_windows_colour(cr, element.fg_color);
    cairo_move_to(cr, 0, 0);
    if (cached.serial != pango_layout_get_serial(layout)) cached.take_runs();
    cached.show(cr, through_pango_);
    cairo_restore(cr);
}

}  // namespace panelhost
