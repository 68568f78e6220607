/*
 * Turns a drawn picture into PNG bytes held in a string, with no file in between. encode_png
 * checks the picture's shape, lends its pixels to a Cairo image surface without copying them, and
 * has Cairo pass the encoded bytes in pieces to append_to_string, which joins them in order. A
 * status other than success becomes a HostError once the surface is destroyed.
 */
#include "bench_png.h"

#include <cairo.h>

#include "host_error.h"

namespace panelhost {
namespace {

cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string encode_png(const Image& image) {
    // The product is taken in size_t, so large sides do not overflow int. Cairo gets a bare
    // pointer, so the pixel count must match exactly.
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * size_t(image.height))
        throw HostError("no picture to encode");
    // The picture is already Cairo's ARGB32 with rows of width * 4 bytes,
    // which is the stride Cairo asks for at every width; Cairo only reads it.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, image.width);
    if (stride != image.width * 4) throw HostError("unexpected row stride for a picture");
    auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels.data()));
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, image.width, image.height, stride);
    std::string png;
    const cairo_status_t status = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS
                                      ? cairo_surface_write_to_png_stream(surface, append_to_string, &png)
                                      : cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) throw HostError(std::string("cannot encode a PNG: ") + cairo_status_to_string(status));
    return png;
}

}  // namespace panelhost
