/*
 * Turns Cairo drawings into 8-bit palette bitmaps on disk. A canvas holds an anti-aliased art
 * layer and, once asked for, a hard-edged window layer of the same pixel size. Quantizing reads
 * both layers pixel by pixel and settles each on one palette index, so drawing has to be finished
 * by then. The writer stores those indices behind the palette's colours, so it must be given the
 * palette the image was quantized with.
 */
#include "raster.h"

#include <fstream>
#include <stdexcept>
#include <string>

#include "palette.h"

namespace artgen {

void set_colour(cairo_t* cr, Rgb colour, double alpha) {
    cairo_set_source_rgba(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, alpha);
}

Surface::Surface(int width, int height, cairo_antialias_t antialias)
    : width_(width), height_(height), surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot create surface");
    cr_ = cairo_create(surface_);
    cairo_set_antialias(cr_, antialias);
}

Surface::~Surface() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

// Takes device pixels, already scaled, and checks no bounds. Cairo may hold back drawing until the
// flush. ARGB32 is a native-endian word with premultiplied colour, so alpha is the top byte on any
// host.
uint32_t Surface::pixel(int x, int y) const {
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    return *reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride) + size_t(x) * 4);
}

Canvas::Canvas(int width, int height, int scale)
    : width_(width), height_(height), scale_(scale), art_(width * scale, height * scale, CAIRO_ANTIALIAS_GRAY) {
    cairo_scale(art_.cr(), scale, scale);
}

// Made on first use; without it quantize finds no window pixels. The art's size already includes
// the scale, so only the drawing transform is scaled here.
cairo_t* Canvas::window() {
    if (!window_) {
        window_ = std::make_unique<Surface>(art_.width(), art_.height(), CAIRO_ANTIALIAS_NONE);
        cairo_scale(window_->cr(), scale_, scale_);
    }
    return window_->cr();
}

namespace {

// Needs a nonzero alpha; quantize calls it from 128 up. Half-covered white, channel 128 at alpha
// 128, comes back as 255.
uint8_t unpremultiply(uint32_t channel, uint32_t alpha) { return uint8_t((channel * 255 + alpha / 2) / alpha); }

// Premultiplied art over an opaque colour.
uint8_t over(uint32_t channel, uint32_t alpha, uint8_t backdrop) {
    // The channel already carries its alpha, so only the backdrop is weighted: white at alpha 51
    // over 24 gives 51 + 19 = 70.
    return uint8_t(channel + (uint32_t(backdrop) * (255 - alpha) + 127) / 255);
}

// Coverage below this leaves no mark even on a blended edge.
constexpr uint32_t EDGE_ALPHA = 24;

}  // namespace

IndexedImage Canvas::quantize(const Palette& palette) const {
    const int width = art_.width(), height = art_.height();
    IndexedImage image{width, height, std::vector<uint8_t>(size_t(width) * size_t(height))};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t argb = art_.pixel(x, y);
            const uint32_t alpha = argb >> 24;
            const bool in_window = window_ && (window_->pixel(x, y) >> 24) >= 128;
            uint8_t index;
            // Art at least half covered wins over the window. Since nearest never returns the two
            // reserved slots, even pure black art stays opaque.
            if (alpha >= 128) {
                index = palette.nearest({unpremultiply((argb >> 16) & 0xFF, alpha),
                                         unpremultiply((argb >> 8) & 0xFF, alpha), unpremultiply(argb & 0xFF, alpha)});
            } else if (has_backdrop_ && alpha >= EDGE_ALPHA && !in_window) {
                // Alpha 24 to 127 outside the window becomes an opaque mix with the backdrop; with
                // no backdrop set, such pixels turn transparent.
                index = palette.nearest({over((argb >> 16) & 0xFF, alpha, backdrop_.r),
                                         over((argb >> 8) & 0xFF, alpha, backdrop_.g), over(argb & 0xFF, alpha, backdrop_.b)});
            } else {
                index = in_window ? INDEX_WINDOW : INDEX_TRANSPARENT;
            }
            image.index[size_t(y) * size_t(width) + size_t(x)] = index;
        }
    }
    return image;
}

namespace {

// Low byte first, as BMP requires, whatever the host's byte order.
void put16(std::string& out, uint32_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}

void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

void write_bmp(const std::filesystem::path& file, const IndexedImage& image, const Palette& palette) {
    constexpr uint32_t FILE_HEADER = 14, INFO_HEADER = 40, PALETTE_BYTES = 256 * 4;
    // BMP rows are padded to a multiple of four bytes: a width of 193 takes 196, while 84 stays
    // 84.
    const uint32_t stride = (uint32_t(image.width) + 3) & ~3u;
    const uint32_t pixel_bytes = stride * uint32_t(image.height);
    const uint32_t offset = FILE_HEADER + INFO_HEADER + PALETTE_BYTES;

    std::string out;
    out.reserve(offset + pixel_bytes);
    out += "BM";
    put32(out, offset + pixel_bytes);
    put32(out, 0);
    put32(out, offset);
    put32(out, INFO_HEADER);
    put32(out, uint32_t(image.width));
    put32(out, uint32_t(image.height));   // positive: bottom-up rows
    put16(out, 1);                         // planes
    put16(out, 8);                         // bits per pixel
    put32(out, 0);                         // BI_RGB, uncompressed
    put32(out, pixel_bytes);
    put32(out, 2835);                      // 72 dpi, both ways
    put32(out, 2835);
    put32(out, 256);                       // colours used
    put32(out, 0);                         // all of them important
    // BMP colour table entries run blue, green, red, then a zero byte.
    for (const Rgb& c : palette.colours()) {
        out.push_back(char(c.b));
        out.push_back(char(c.g));
        out.push_back(char(c.r));
        out.push_back(0);
    }
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) out.push_back(char(image.at(x, y)));
        out.append(stride - uint32_t(image.width), '\0');
    }

    std::filesystem::create_directories(file.parent_path());
    // Written beside the target and then renamed over it, so the final name does not show a
    // half-written file. The inner block closes the stream before the rename.
    const std::filesystem::path partial = file.string() + ".partial";
    {
        std::ofstream stream(partial, std::ios::binary | std::ios::trunc);
        stream.write(out.data(), std::streamsize(out.size()));
        if (!stream) throw std::runtime_error("cannot write " + partial.string());
    }
    std::filesystem::rename(partial, file);
}

}  // namespace artgen
