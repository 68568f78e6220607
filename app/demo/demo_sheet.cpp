/*
 * Lays out tiles in a grid of up to three columns and paints them onto one Cairo image. The work
 * runs in two passes over the same captions: caption_height measures each tile so that
 * contact_sheet can size its rows and the surface, then draw_tile paints the pictures and the
 * strip below them. Both passes share one CaptionDrawer and wrap to the same width, so the strip
 * is filled to the height that was measured.
 */
#include "demo_sheet.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "demo_text.h"
#include "image_io.h"

namespace panelhost {
namespace {

constexpr int COLUMNS = 3;
constexpr int MARGIN = 16;
constexpr int GAP = 14;
constexpr int HEADING_PX = 22;
constexpr int TITLE_PX = 17;
constexpr int LINE_PX = 14;
constexpr int PAD = 10;
constexpr int TILE_W = SHEET_PICTURE_WIDTH;

struct Size {
    int w = 0, h = 0;
};

Size column_size(const std::vector<Image>& column) {
    Size s;
    for (const Image& image : column) s.w = std::max(s.w, image.width), s.h += image.height;
    // An empty column comes out 0 by 0; the count is cast to int first because an unsigned 0 - 1
    // would wrap. Three pictures add two gaps, 24 pixels.
    s.h += SHEET_PICTURE_GAP * std::max(0, int(column.size()) - 1);
    return s;
}

void paint_image(cairo_t* cr, const Image& image, int x, int y) {
    if (image.width <= 0 || image.height <= 0) return;
    // Cairo borrows the pixels rather than copying them, so the image must outlive its use as cr's
    // source. They are only read here, hence the const_cast. Rows are taken as tightly packed,
    // four bytes a pixel.
    Surface source{cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels.data())), CAIRO_FORMAT_ARGB32, image.width,
        image.height, image.width * 4)};
    cairo_set_source_surface(cr, source.get(), x, y);
    cairo_paint(cr);
}

// The pictures side by side, centred in the tile's picture room.
void draw_pictures(cairo_t* cr, const PictureColumns& columns, int x, int y) {
    int total = SHEET_PICTURE_GAP * std::max(0, int(columns.size()) - 1);
    for (const auto& column : columns) total += column_size(column).w;
    // Columns 200 and 100 wide make a total of 312 with the gap, so the first starts 164 pixels
    // into the 640.
    int cx = x + (SHEET_PICTURE_WIDTH - total) / 2;
    for (const auto& column : columns) {
        const Size size = column_size(column);
        int cy = y + (SHEET_PICTURE_HEIGHT - size.h) / 2;
        for (const Image& image : column) {
            paint_image(cr, image, cx + (size.w - image.width) / 2, cy);
            cy += image.height + SHEET_PICTURE_GAP;
        }
        cx += size.w + SHEET_PICTURE_GAP;
    }
}

std::vector<TextBlock> caption(const SheetTile& tile) {
    std::vector<TextBlock> blocks{{tile.title, TITLE_PX, true, {0.96, 0.96, 0.96}}};
    for (const std::string& line : tile.lines) blocks.push_back({line, LINE_PX, false, {0.75, 0.77, 0.8}});
    return blocks;
}

int caption_height(CaptionDrawer& text, const SheetTile& tile) {
    int h = PAD;
    // The wrap width and the 4 pixels after each block must match draw_tile, or the text would
    // outgrow its strip.
    for (const TextBlock& block : caption(tile)) h += text.height(block, TILE_W - 2 * PAD) + 4;
    return h + PAD;
}

void draw_tile(cairo_t* cr, CaptionDrawer& text, const SheetTile& tile, int x, int y, int caption_h) {
    cairo_set_source_rgb(cr, 0.07, 0.08, 0.09);
    cairo_rectangle(cr, x, y, TILE_W, SHEET_PICTURE_HEIGHT);
    cairo_fill(cr);
    draw_pictures(cr, tile.pictures, x, y);
    // The caption strip, wrapped to the tile: a label is never cut.
    cairo_set_source_rgb(cr, 0.11, 0.12, 0.14);
    cairo_rectangle(cr, x, y + SHEET_PICTURE_HEIGHT, TILE_W, caption_h);
    cairo_fill(cr);
    double ty = y + SHEET_PICTURE_HEIGHT + PAD;
    for (const TextBlock& block : caption(tile)) ty += text.draw(cr, block, x + PAD, ty, TILE_W - 2 * PAD) + 4;
}

}  // namespace

Image contact_sheet(const std::string& heading, const std::vector<SheetTile>& tiles) {
    CaptionDrawer text;
    // At least one column, so that an empty list divides by 1 and gives no rows; seven tiles give
    // three columns and three rows.
    const int columns = std::max(1, std::min(COLUMNS, int(tiles.size())));
    const int rows = (int(tiles.size()) + columns - 1) / columns;
    // Each row is as tall as its tallest caption.
    std::vector<int> caption_h(size_t(rows), 0);
    for (size_t i = 0; i < tiles.size(); ++i)
        caption_h[i / size_t(columns)] = std::max(caption_h[i / size_t(columns)], caption_height(text, tiles[i]));
    const int width = 2 * MARGIN + columns * TILE_W + (columns - 1) * GAP;
    int height = 2 * MARGIN + HEADING_PX + GAP;
    for (int h : caption_h) height += SHEET_PICTURE_HEIGHT + h + GAP;

    Surface sheet{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)};
    {
        // The context ends with this block, before the surface is flushed and its pixels are read.
        Context c{cairo_create(sheet.get())};
        cairo_set_source_rgb(c.cr, 0.16, 0.17, 0.19);
        cairo_paint(c.cr);
        text.draw(c.cr, {heading, HEADING_PX, true, {1, 1, 1}}, MARGIN, MARGIN, width - 2 * MARGIN);
        int y = MARGIN + HEADING_PX + GAP;
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < columns; ++col) {
                const size_t i = size_t(row * columns + col);
                if (i < tiles.size()) draw_tile(c.cr, text, tiles[i], MARGIN + col * (TILE_W + GAP), y, caption_h[size_t(row)]);
            }
            y += SHEET_PICTURE_HEIGHT + caption_h[size_t(row)] + GAP;
        }
    }
    cairo_surface_flush(sheet.get());
    return image_of(sheet.get());
}

}  // namespace panelhost
