// The gauges' bitmaps, decoded once into drawing surfaces.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bmp_reader.h"
#include "pixel_box.h"

namespace panelhost {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// One bitmap ready to draw. Pure black is transparent in `image`. When the
// bitmap serves as a mask, `window` (alpha only) is opaque where it is
// (1, 1, 1) and `artwork` holds its other colours: the frame it draws itself.
struct RenderBitmap {
    int width = 0, height = 0;
    std::filesystem::path file;   // where it was read from
    // Surface pixels a side for each bitmap pixel: above 1 for a bitmap
    // drawn for larger pictures, its surfaces marked with that scale so that
    // it draws at the bitmap's size. The boxes and tiles are bitmap pixels.
    int scale = 1;
    Surface image;
    Surface window;
    Surface artwork;
    // The part of each that holds something to draw: drawing only that
    // part keeps mostly empty overlays and masks cheap.
    PixelBox image_box, window_box, artwork_box;
    // `image`'s content in tiles, each shrunk to what it holds, empty ones
    // left out: a turned needle or symbol is painted only where a tile lands,
    // not over the whole turned box, most of which is transparent. Each tile
    // is a box the drawing library sets up on its own: at its own size the
    // bitmap is cut into CONTENT_TILE pixels, drawn larger (where each of its
    // pixels covers more of the picture) into the finer FINE_CONTENT_TILE.
    std::vector<PixelBox> image_tiles, fine_image_tiles;
};

inline constexpr int CONTENT_TILE = 32;
inline constexpr int FINE_CONTENT_TILE = 8;

// The file name of a bitmap: the resource id in lower-case hex with 0x.
std::string bitmap_file_name(int32_t resource_id);
// The bitmap's file in `folder`: 0x1100.bmp, or 1100.bmp when only that
// exists (the name that is missing is the 0x one).
std::filesystem::path bitmap_file(const std::filesystem::path& folder, int32_t resource_id);

class BitmapStore {
public:
    // Loads <folder>/<id>.bmp once; later calls give the same bitmap. Throws
    // HostError when the file is missing or bad.
    const RenderBitmap& load(const std::filesystem::path& folder, int32_t resource_id, bool as_mask);
    // As load(), but a missing file gives null (an icon state without artwork).
    const RenderBitmap* load_optional(const std::filesystem::path& folder, int32_t resource_id, bool as_mask);
    size_t size() const { return bitmaps_.size(); }

private:
    std::map<std::pair<std::string, int32_t>, std::unique_ptr<RenderBitmap>> bitmaps_;
};

// The bitmap `one_to_one` drawn `scale` times as large, from `file` (a
// bitmap of exactly that many times its size, a mask when it is one). Throws
// HostError naming the file when it is bad or of another size.
std::unique_ptr<RenderBitmap> load_drawn_bitmap(const std::filesystem::path& file, const RenderBitmap& one_to_one,
                                                int scale);

// Sets `surface` as the source of cr with its top left at (x, y). Where its
// pixels land one on one on the picture's (a whole scale the surface is
// drawn at, whole pixels), each is copied as it is: the same pixels as
// filtering gives there, for half the work. A bitmap drawn larger and shown
// near (not at) its scale is filtered bilinearly.
void set_source_at(cairo_t* cr, cairo_surface_t* surface, double x, double y);
// Paints the source of cr through `surface`'s alpha, its top left at (x, y),
// filtered as set_source_at filters a source.
void mask_with_surface_at(cairo_t* cr, cairo_surface_t* surface, double x, double y);

// Surfaces made from a decoded bitmap (exposed for the tests of the colour rules).
Surface image_surface(const IndexedBitmap& bitmap);
Surface window_surface(const IndexedBitmap& bitmap);
Surface artwork_surface(const IndexedBitmap& bitmap);
// The smallest box within `area` (inside the bitmap) holding every pixel for
// which `wanted` is true; empty when there is none.
template <typename Wanted>
PixelBox box_within(const IndexedBitmap& bitmap, const PixelBox& area, Wanted wanted) {
    PixelBox box{area.x1, area.y1, area.x0, area.y0};
    for (int y = area.y0; y < area.y1; ++y)
        for (int x = area.x0; x < area.x1; ++x) {
            if (!wanted(bitmap.at(x, y))) continue;
            box.x0 = std::min(box.x0, x);
            box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x + 1);
            box.y1 = std::max(box.y1, y + 1);
        }
    return box;
}

// The same over the whole bitmap.
template <typename Wanted>
PixelBox box_of(const IndexedBitmap& bitmap, Wanted wanted) {
    return box_within(bitmap, {0, 0, bitmap.width, bitmap.height}, wanted);
}

// The boxes of `wanted` pixels in each tile of `tile` pixels a side.
template <typename Wanted>
std::vector<PixelBox> tiles_of(const IndexedBitmap& bitmap, int tile, Wanted wanted) {
    std::vector<PixelBox> tiles;
    for (int y = 0; y < bitmap.height; y += tile)
        for (int x = 0; x < bitmap.width; x += tile) {
            const PixelBox area{x, y, std::min(x + tile, bitmap.width), std::min(y + tile, bitmap.height)};
            const PixelBox box = box_within(bitmap, area, wanted);
            if (!box.empty()) tiles.push_back(box);
        }
    return tiles;
}

}  // namespace panelhost
