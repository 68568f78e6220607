// Pictures to and from PNG files, and the comparison the golden images use.
#pragma once

#include <cairo.h>

#include <filesystem>
#include <string>

#include "panel_renderer.h"

namespace panelhost {

// Copies an ARGB32 surface into an Image.
Image image_of(cairo_surface_t* surface);

// small: zlib's default level with row filters, for files kept; fast: the
// fastest level without filters, for pictures sent live.
enum class PngCompression { small, fast };

// A box of a picture, in its pixels.
struct ImageBox {
    int x = 0, y = 0, width = 0, height = 0;
};

// The picture as PNG bytes in memory (throws HostError when it is empty or
// cannot be encoded).
std::string encode_png(const Image& image, PngCompression compression = PngCompression::small);
// The part of the picture in `box`, read in place (throws HostError as above,
// and when the box is empty or reaches outside the picture).
std::string encode_png(const Image& image, const ImageBox& box, PngCompression compression);

// Reads a PNG into an Image (throws HostError naming the file).
Image read_png(const std::filesystem::path& file);

struct ImageDifference {
    bool same_size = false;
    long differing_pixels = 0;   // pixels with some channel further apart than the tolerance
    int largest_channel_difference = 0;
};

// Compares two pictures channel by channel (premultiplied, as drawn).
ImageDifference compare_images(const Image& a, const Image& b, int channel_tolerance);

}  // namespace panelhost
