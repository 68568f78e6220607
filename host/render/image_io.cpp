#include "image_io.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitmap_store.h"
#include "host_error.h"
#include "output_file.h"

namespace panelhost {
namespace {

cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

bool holds_picture(const Image& image) {
    return image.width > 0 && image.height > 0 && image.pixels.size() == size_t(image.width) * size_t(image.height);
}

Surface surface_of(const Image& image) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw HostError("out of memory for a picture");
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < image.height; ++y)
        std::memcpy(data + size_t(y) * size_t(stride), image.pixels.data() + size_t(y) * size_t(image.width),
                    size_t(image.width) * 4);
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

int channel(uint32_t pixel, int shift) { return int(pixel >> shift & 0xFF); }

}  // namespace

Image image_of(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    Image image;
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    image.pixels.resize(size_t(image.width) * size_t(image.height));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.pixels.data() + size_t(y) * size_t(image.width), data + size_t(y) * size_t(stride),
                    size_t(image.width) * 4);
    return image;
}

std::string encode_png(const Image& image) {
    if (!holds_picture(image)) throw HostError("no picture to encode");
    Surface surface = surface_of(image);
    std::string png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), append_to_string, &png);
    if (status != CAIRO_STATUS_SUCCESS) throw HostError(std::string("cannot encode a PNG: ") + cairo_status_to_string(status));
    return png;
}

void write_png(const Image& image, const std::filesystem::path& file) {
    if (!holds_picture(image)) throw HostError(file.string() + ": no picture to write");
    const std::string png = encode_png(image);
    OutputFile out(file);
    if (std::fwrite(png.data(), 1, png.size(), out.stream()) != png.size())
        throw HostError(file.string() + ": cannot write the PNG");
    out.commit();
}

Image read_png(const std::filesystem::path& file) {
    Surface surface(cairo_image_surface_create_from_png(file.string().c_str()));
    const cairo_status_t status = cairo_surface_status(surface.get());
    if (status != CAIRO_STATUS_SUCCESS) throw HostError(file.string() + ": " + cairo_status_to_string(status));
    if (cairo_image_surface_get_format(surface.get()) == CAIRO_FORMAT_ARGB32) return image_of(surface.get());
    // RGB24 and the rest: draw onto ARGB32 so that both sides compare alike.
    const int w = cairo_image_surface_get_width(surface.get()), h = cairo_image_surface_get_height(surface.get());
    Surface argb(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cairo_t* cr = cairo_create(argb.get());
    cairo_set_source_surface(cr, surface.get(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return image_of(argb.get());
}

ImageDifference compare_images(const Image& a, const Image& b, int channel_tolerance) {
    ImageDifference d;
    d.same_size = a.width == b.width && a.height == b.height && a.pixels.size() == b.pixels.size();
    if (!d.same_size) return d;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        if (a.pixels[i] == b.pixels[i]) continue;
        int largest = 0;
        for (int shift : {0, 8, 16, 24})
            largest = std::max(largest, std::abs(channel(a.pixels[i], shift) - channel(b.pixels[i], shift)));
        d.largest_channel_difference = std::max(d.largest_channel_difference, largest);
        if (largest > channel_tolerance) ++d.differing_pixels;
    }
    return d;
}

}  // namespace panelhost
