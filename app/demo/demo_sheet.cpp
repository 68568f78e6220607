#include "demo_sheet.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "image_io.h"

namespace panelhost {
namespace {

constexpr int COLUMNS = 5;
constexpr int MARGIN = 16;
constexpr int GAP = 14;
constexpr int HEADING_HEIGHT = 40;
constexpr int TITLE_PX = 15;
constexpr int LINE_PX = 12;
constexpr int CAPTION_HEIGHT = 8 + TITLE_PX + 6 + 2 * (LINE_PX + 4);
constexpr int TILE_W = SHEET_PICTURE_SIZE;
constexpr int TILE_H = SHEET_PICTURE_SIZE + CAPTION_HEIGHT;

struct Surface {
    cairo_surface_t* s;
    ~Surface() { cairo_surface_destroy(s); }
};
struct Context {
    cairo_t* cr;
    ~Context() { cairo_destroy(cr); }
};

// A font map of the sheet's own, let go when the sheet is done, so that no
// font cache outlives it.
class Fonts {
public:
    Fonts() : map_(pango_cairo_font_map_new()), context_(pango_font_map_create_context(map_)) {}
    ~Fonts() {
        g_object_unref(context_);
        g_object_unref(map_);
    }
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    void draw(cairo_t* cr, const std::string& text, double x, double y, int px, bool bold, double grey) {
        pango_cairo_update_context(cr, context_);
        PangoLayout* layout = pango_layout_new(context_);
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_family(font, "Liberation Sans");
        pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_width(layout, TILE_W * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        pango_layout_set_text(layout, text.c_str(), -1);
        cairo_set_source_rgb(cr, grey, grey, grey);
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout);
        pango_font_description_free(font);
        g_object_unref(layout);
    }

private:
    PangoFontMap* map_;
    PangoContext* context_;
};

void draw_picture(cairo_t* cr, const Image& picture, double x, double y) {
    if (picture.width <= 0 || picture.height <= 0) return;
    Surface source{cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(picture.pixels.data())), CAIRO_FORMAT_ARGB32,
        picture.width, picture.height, picture.width * 4)};
    // Centred in its square.
    const double px = x + (SHEET_PICTURE_SIZE - picture.width) / 2.0, py = y + (SHEET_PICTURE_SIZE - picture.height) / 2.0;
    cairo_set_source_surface(cr, source.s, std::round(px), std::round(py));
    cairo_paint(cr);
}

void draw_tile(cairo_t* cr, Fonts& fonts, const SheetTile& tile, double x, double y) {
    cairo_set_source_rgb(cr, 0.07, 0.08, 0.09);
    cairo_rectangle(cr, x, y, TILE_W, SHEET_PICTURE_SIZE);
    cairo_fill(cr);
    draw_picture(cr, tile.picture, x, y);
    double ty = y + SHEET_PICTURE_SIZE + 8;
    fonts.draw(cr, tile.title, x, ty, TITLE_PX, true, 0.95);
    ty += TITLE_PX + 6;
    for (const std::string& line : tile.lines) {
        fonts.draw(cr, line, x, ty, LINE_PX, false, 0.72);
        ty += LINE_PX + 4;
    }
}

}  // namespace

Image contact_sheet(const std::string& heading, const std::vector<SheetTile>& tiles) {
    const int columns = std::max(1, std::min(COLUMNS, int(tiles.size())));
    const int rows = (int(tiles.size()) + columns - 1) / columns;
    const int width = 2 * MARGIN + columns * TILE_W + (columns - 1) * GAP;
    const int height = 2 * MARGIN + HEADING_HEIGHT + rows * TILE_H + std::max(0, rows - 1) * GAP;
    Surface sheet{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)};
    {
        Fonts fonts;
        Context c{cairo_create(sheet.s)};
        cairo_set_source_rgb(c.cr, 0.16, 0.17, 0.19);
        cairo_paint(c.cr);
        fonts.draw(c.cr, heading, MARGIN, MARGIN, 20, true, 1.0);
        for (size_t i = 0; i < tiles.size(); ++i) {
            const int col = int(i) % columns, row = int(i) / columns;
            draw_tile(c.cr, fonts, tiles[i], MARGIN + col * (TILE_W + GAP), MARGIN + HEADING_HEIGHT + row * (TILE_H + GAP));
        }
    }
    cairo_surface_flush(sheet.s);
    return image_of(sheet.s);
}

}  // namespace panelhost
