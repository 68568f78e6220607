#include "bitmap_store.h"

#include <cmath>
#include <cstdio>

#include "host_error.h"

namespace panelhost {
namespace {

constexpr Rgb TRANSPARENT_BLACK{0, 0, 0};
constexpr Rgb WINDOW_COLOUR{1, 1, 1};

// With alpha at 255 the premultiplied colour Cairo wants equals the plain one: (0x12, 0x34, 0x56)
// becomes 0xFF123456.
uint32_t opaque(Rgb c) { return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

// Fills a new surface pixel by pixel from the bitmap's colours.
template <typename PixelOf>
Surface make_surface(const IndexedBitmap& bitmap, cairo_format_t format, PixelOf pixel_of) {
    Surface surface(cairo_image_surface_create(format, bitmap.width, bitmap.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw HostError("out of memory for a bitmap");
    // Cairo wants a flush before its pixels are touched directly and a mark_dirty afterwards, or
    // it may go on using stale contents.
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    // Rows can be wider than the picture: an A8 row of 5 pixels takes 8 bytes, so rows are stepped
    // by the stride and not by the width.
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < bitmap.height; ++y) {
        unsigned char* row = data + size_t(y) * size_t(stride);
        for (int x = 0; x < bitmap.width; ++x) {
            const Rgb c = bitmap.at(x, y);
            if (format == CAIRO_FORMAT_A8)
                row[x] = uint8_t(pixel_of(c));
            else
                reinterpret_cast<uint32_t*>(row)[x] = pixel_of(c);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// A box of surface pixels as the bitmap pixels it covers.
PixelBox in_bitmap_pixels(const PixelBox& box, int scale) {
    const auto down = [scale](int v) { return v / scale; };   // the boxes are never negative
    const auto up = [scale](int v) { return (v + scale - 1) / scale; };
    return {down(box.x0), down(box.y0), up(box.x1), up(box.y1)};
}

std::vector<PixelBox> in_bitmap_pixels(std::vector<PixelBox> boxes, int scale) {
    for (PixelBox& box : boxes) box = in_bitmap_pixels(box, scale);
    return boxes;
}

Surface marked_with_scale(Surface surface, int scale) {
    cairo_surface_set_device_scale(surface.get(), scale, scale);
    return surface;
}

void add_mask_parts(RenderBitmap& bitmap, const IndexedBitmap& decoded) {
    const int k = bitmap.scale;
    bitmap.window = marked_with_scale(window_surface(decoded), k);
    bitmap.artwork = marked_with_scale(artwork_surface(decoded), k);
    bitmap.window_box = in_bitmap_pixels(box_of(decoded, [](Rgb c) { return c == WINDOW_COLOUR; }), k);
    bitmap.artwork_box = in_bitmap_pixels(
        box_of(decoded, [](Rgb c) { return !(c == TRANSPARENT_BLACK) && !(c == WINDOW_COLOUR); }), k);
}

// `decoded` holds `scale` pixels a side for each bitmap pixel. A bitmap
// drawn larger is shown near that scale, where each of its pixels covers
// more of the picture: its tiles are the fine ones (in bitmap pixels, as at
// its own size).
std::unique_ptr<RenderBitmap> make_render_bitmap(const IndexedBitmap& decoded, const std::filesystem::path& file,
                                                 bool as_mask, int scale = 1) {
    auto bitmap = std::make_unique<RenderBitmap>();
    bitmap->width = decoded.width / scale;
    bitmap->height = decoded.height / scale;
    bitmap->file = file;
    bitmap->scale = scale;
    bitmap->image = marked_with_scale(image_surface(decoded), scale);
    const auto shows = [](Rgb c) { return !(c == TRANSPARENT_BLACK); };
    bitmap->image_box = in_bitmap_pixels(box_of(decoded, shows), scale);
    bitmap->fine_image_tiles = in_bitmap_pixels(tiles_of(decoded, FINE_CONTENT_TILE * scale, shows), scale);
    bitmap->image_tiles = scale == 1 ? tiles_of(decoded, CONTENT_TILE, shows) : bitmap->fine_image_tiles;
    if (as_mask) add_mask_parts(*bitmap, decoded);
    return bitmap;
}

}  // namespace

Surface image_surface(const IndexedBitmap& bitmap) {
    return make_surface(bitmap, CAIRO_FORMAT_ARGB32,
                        [](Rgb c) { return c == TRANSPARENT_BLACK ? 0u : opaque(c); });
}

Surface window_surface(const IndexedBitmap& bitmap) {
    return make_surface(bitmap, CAIRO_FORMAT_A8, [](Rgb c) { return c == WINDOW_COLOUR ? 0xFFu : 0u; });
}

Surface artwork_surface(const IndexedBitmap& bitmap) {
    return make_surface(bitmap, CAIRO_FORMAT_ARGB32, [](Rgb c) {
        return c == TRANSPARENT_BLACK || c == WINDOW_COLOUR ? 0u : opaque(c);
    });
}

std::unique_ptr<RenderBitmap> load_drawn_bitmap(const std::filesystem::path& file, const RenderBitmap& one_to_one,
                                                int scale) {
    const IndexedBitmap decoded = read_bmp(file);
    if (decoded.width != one_to_one.width * scale || decoded.height != one_to_one.height * scale)
        throw HostError(file.string() + ": " + std::to_string(decoded.width) + "x" + std::to_string(decoded.height) +
                        " pixels, but drawn at " + std::to_string(scale) + "x for " + one_to_one.file.string() +
                        " it must be " + std::to_string(one_to_one.width * scale) + "x" +
                        std::to_string(one_to_one.height * scale));
    return make_render_bitmap(decoded, file, one_to_one.window != nullptr, scale);
}

namespace {

// Where the surface's pixels land one on one on the picture's, each is
// copied as it is. A bitmap drawn larger and shown a little smaller or
// larger than it was drawn (a set near the picture's scale) is filtered
// bilinearly: as good so near one to one, and several times cheaper than
// the resampling the drawing library would choose.
void choose_filter(cairo_t* cr, cairo_pattern_t* pattern, cairo_surface_t* surface, double x, double y) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(surface, &sx, &sy);
    const double px = m.xx * x + m.x0, py = m.yy * y + m.y0;
    if (m.xy == 0 && m.yx == 0 && m.xx == sx && m.yy == sy && px == std::floor(px) && py == std::floor(py))
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    else if (sx > 1)
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
}

}  // namespace

void set_source_at(cairo_t* cr, cairo_surface_t* surface, double x, double y) {
    cairo_set_source_surface(cr, surface, x, y);
    choose_filter(cr, cairo_get_source(cr), surface, x, y);
}

void mask_with_surface_at(cairo_t* cr, cairo_surface_t* surface, double x, double y) {
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_matrix_t at;
    cairo_matrix_init_translate(&at, -x, -y);
    cairo_pattern_set_matrix(pattern, &at);
    choose_filter(cr, pattern, surface, x, y);
    cairo_mask(cr, pattern);
    cairo_pattern_destroy(pattern);
}

std::string bitmap_file_name(int32_t resource_id) {
    char name[32];
    std::snprintf(name, sizeof name, "0x%x.bmp", unsigned(resource_id));
    return name;
}

std::filesystem::path bitmap_file(const std::filesystem::path& folder, int32_t resource_id) {
    const std::filesystem::path preferred = folder / bitmap_file_name(resource_id);
    // With an error code the lookup does not throw; a failed one counts as a file that is not
    // there.
    std::error_code ec;
    if (std::filesystem::exists(preferred, ec)) return preferred;
    char bare[32];
    std::snprintf(bare, sizeof bare, "%x.bmp", unsigned(resource_id));
    const std::filesystem::path alternative = folder / bare;
    return std::filesystem::exists(alternative, ec) ? alternative : preferred;
}

const RenderBitmap& BitmapStore::load(const std::filesystem::path& folder, int32_t resource_id, bool as_mask) {
    const auto key = std::make_pair(folder.string(), resource_id);
    const auto found = bitmaps_.find(key);
    if (found != bitmaps_.end() && (!as_mask || found->second->window)) return *found->second;
    const std::filesystem::path file = bitmap_file(folder, resource_id);
    const IndexedBitmap decoded = read_bmp(file);
    if (found == bitmaps_.end())
        return *bitmaps_.emplace(key, make_render_bitmap(decoded, file, as_mask)).first->second;
    // Already loaded as a plain image: add the mask's parts in place, so that
    // nothing pointing at it is left dangling.
    add_mask_parts(*found->second, decoded);
    return *found->second;
}

const RenderBitmap* BitmapStore::load_optional(const std::filesystem::path& folder, int32_t resource_id,
                                               bool as_mask) {
    std::error_code ec;
    // The disk is asked even for a bitmap already held. A file that exists but is bad still
    // throws, from load().
    if (!std::filesystem::exists(bitmap_file(folder, resource_id), ec)) return nullptr;
    return &load(folder, resource_id, as_mask);
}

}  // namespace panelhost
