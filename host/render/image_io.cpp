/*
 * Moves pictures between Cairo surfaces, pixel arrays in memory and PNG data, and measures how far
 * two pictures differ. Encoding checks the picture and the box, points at the box's rows in place,
 * and converts them only if some pixel is not opaque; libpng then appends its output to a string,
 * which the file writer saves. Reading goes through Cairo and ends in premultiplied ARGB32, the
 * form in which comparison takes its pixels. libpng's errors arrive by a long jump and are turned
 * into exceptions once control is back outside it.
 */
#include "image_io.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csetjmp>
#include <span>
#include <vector>

#include "bitmap_store.h"
#include "host_error.h"
#include "output_file.h"

namespace panelhost {
namespace {

// The pixel count has to match the size exactly, since the row pointers are computed from the
// width with no further check.
bool holds_picture(const Image& image) {
    return image.width > 0 && image.height > 0 && image.pixels.size() == size_t(image.width) * size_t(image.height);
}

int channel(uint32_t pixel, int shift) { return int(pixel >> shift & 0xFF); }

// The rows of `box` in the picture, each straight from the picture's memory.
std::vector<const uint32_t*> box_rows(const Image& image, const ImageBox& box) {
    // The pointers lead into the image, so it must outlive them and keep its pixels where they
    // are. The box must already be known to lie inside the picture.
    std::vector<const uint32_t*> rows(size_t(box.height));
    for (int y = 0; y < box.height; ++y)
        rows[size_t(y)] = image.pixels.data() + size_t(box.y + y) * size_t(image.width) + size_t(box.x);
    return rows;
}

// A single pixel with alpha below 255 inside the box makes the result false; pixels outside the
// box do not count.
bool opaque(const std::vector<const uint32_t*>& rows, int width) {
    return std::all_of(rows.begin(), rows.end(), [&](const uint32_t* row) {
        return std::all_of(row, row + width, [](uint32_t pixel) { return pixel >> 24 == 0xFF; });
    });
}

// Rows with alpha as PNG wants them: RGBA, the colours straight (Cairo
// keeps them premultiplied by alpha).
std::vector<unsigned char> straight_rgba(const std::vector<const uint32_t*>& rows, int width) {
    std::vector<unsigned char> bytes(rows.size() * size_t(width) * 4);
    unsigned char* out = bytes.data();
    for (const uint32_t* row : rows) {
        for (const uint32_t pixel : std::span(row, size_t(width))) {
            const unsigned alpha = pixel >> 24;
            // Taking red, green and blue by shifts gives the same byte order on any machine.
            // Dividing by alpha is rounded to nearest: a stored 64 at alpha 128 gives (64 * 255 +
            // 64) / 128 = 128. Alpha 0 has no colour to recover and is written as 0, which also
            // avoids dividing by zero.
            for (const int shift : {16, 8, 0}) {
                const unsigned c = pixel >> shift & 0xFF;
                *out++ = static_cast<unsigned char>(alpha == 255 ? c : alpha == 0 ? 0 : (c * 255 + alpha / 2) / alpha);
            }
            *out++ = static_cast<unsigned char>(alpha);
        }
    }
    return bytes;
}

// Owns libpng's two structures and frees them on every way out of encode_png. libpng holds this
// object's address for its error callback, so the object must not be copied. The constructor does
// not throw when an allocation fails; the caller has to test both pointers.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string error;
    PngWriter() {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, on_error, on_warning);
        if (png) info = png_create_info_struct(png);
    }
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    static void on_error(png_structp png, png_const_charp message) {
        // The message is kept in the writer because it has to survive the jump. libpng requires
        // that this function does not return to it.
        static_cast<PngWriter*>(png_get_error_ptr(png))->error = message;
        png_longjmp(png, 1);
    }
    static void on_warning(png_structp, png_const_charp) {}
};

// Called by libpng for each piece of output; the pointer it hands back is the string given to
// png_set_write_fn.
void append_to_string(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// libpng reports errors by a long jump back here: nothing between it and
// libpng owns anything.
bool write_png_rows(PngWriter& writer, const ImageBox& box, png_bytepp rows, bool with_alpha, PngCompression compression,
                    std::string& out) {
    png_structp png = writer.png;
    // The jump target has to be set before the calls below, as they can fail. A failure makes
    // setjmp return a second time, with a non-zero value, and the function ends with false.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &out, append_to_string, nullptr);
    png_set_IHDR(png, writer.info, png_uint_32(box.width), png_uint_32(box.height), 8,
                 with_alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (compression == PngCompression::fast) {
        // A live picture is sent once and thrown away: the fastest deflate
        // and no row filters cost a few percent of bytes and save most of
        // the time.
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_write_info(png, writer.info);
    if (!with_alpha) {
        // Cairo's pixel is one native 32-bit word, alpha in the top byte:
        // blue, green, red, alpha in memory on a little-endian machine.
        if constexpr (std::endian::native == std::endian::little) {
            // An opaque pixel 0xFF102030 lies in memory as 30 20 10 FF; dropping the last byte and
            // swapping blue with red writes 10 20 30. These settings follow png_write_info because
            // libpng needs the colour type from the header to accept them.
            png_set_bgr(png);
            png_set_filler(png, 0, PNG_FILLER_AFTER);
        } else {
            // Here the same pixel lies as FF 10 20 30, so only the leading byte has to go.
            png_set_filler(png, 0, PNG_FILLER_BEFORE);
        }
    }
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

// Copies row by row because the surface's stride may exceed width * 4, while an Image is packed.
// The copy takes 4 bytes a pixel, so the surface must have a 32-bit format.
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

std::string encode_png(const Image& image, PngCompression compression) {
    return encode_png(image, ImageBox{0, 0, image.width, image.height}, compression);
}

std::string encode_png(const Image& image, const ImageBox& box, PngCompression compression) {
    if (!holds_picture(image) || box.width <= 0 || box.height <= 0) throw HostError("no picture to encode");
    // Compared by subtraction so that x + width cannot overflow: in a picture 100 wide, a box at x
    // = 60 may be at most 40 wide.
    if (box.x < 0 || box.y < 0 || box.width > image.width - box.x || box.height > image.height - box.y)
        throw HostError("the part to encode reaches outside the picture");
    const std::vector<const uint32_t*> box_pixels = box_rows(image, box);
    // An opaque picture goes as RGB straight from Cairo's rows (a quarter
    // fewer bytes to deflate, nothing to convert); one with alpha as RGBA.
    const bool with_alpha = !opaque(box_pixels, box.width);
    // Holds the converted bytes that `rows` points into, so it has to live until the encoding is
    // done.
    const std::vector<unsigned char> rgba = with_alpha ? straight_rgba(box_pixels, box.width) : std::vector<unsigned char>();
    std::vector<png_bytep> rows(size_t(box.height));
    // libpng's row type is not const, but writing only reads the rows, so the picture is left
    // unchanged.
    for (int y = 0; y < box.height; ++y)
        rows[size_t(y)] = with_alpha ? const_cast<png_bytep>(rgba.data() + size_t(y) * size_t(box.width) * 4)
                                     : reinterpret_cast<png_bytep>(const_cast<uint32_t*>(box_pixels[size_t(y)]));
    std::string png;
    png.reserve(size_t(box.width) * size_t(box.height));
    PngWriter writer;
    if (!writer.png || !writer.info) throw HostError("out of memory for a PNG");
    if (!write_png_rows(writer, box, rows.data(), with_alpha, compression, png))
        throw HostError("cannot encode a PNG: " + writer.error);
    return png;
}

void write_png(const Image& image, const std::filesystem::path& file) {
    if (!holds_picture(image)) throw HostError(file.string() + ": no picture to write");
    // Encoded in full before the output file is opened, so a picture that cannot be encoded does
    // not touch the file.
    const std::string png = encode_png(image);
    OutputFile out(file);
    if (std::fwrite(png.data(), 1, png.size(), out.stream()) != png.size())
        throw HostError(file.string() + ": cannot write the PNG");
    // Reached only when all the bytes were accepted; a short write throws before it.
    out.commit();
}

Image read_png(const std::filesystem::path& file) {
    Surface surface(cairo_image_surface_create_from_png(file.string().c_str()));
    // On failure Cairo returns a surface that carries an error status instead of a null pointer,
    // so the status is what must be tested.
    const cairo_status_t status = cairo_surface_status(surface.get());
    if (status != CAIRO_STATUS_SUCCESS) throw HostError(file.string() + ": " + cairo_status_to_string(status));
    if (cairo_image_surface_get_format(surface.get()) == CAIRO_FORMAT_ARGB32) return image_of(surface.get());
    // RGB24 and the rest: draw onto ARGB32 so that both sides compare alike.
    const int w = cairo_image_surface_get_width(surface.get()), h = cairo_image_surface_get_height(surface.get());
    // An RGB24 picture comes out of this with alpha 255 everywhere.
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
    // The counts stay at zero for pictures of different sizes, so a caller must look at same_size
    // before reading zero as equal.
    if (!d.same_size) return d;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        if (a.pixels[i] == b.pixels[i]) continue;
        int largest = 0;
        for (int shift : {0, 8, 16, 24})
            largest = std::max(largest, std::abs(channel(a.pixels[i], shift) - channel(b.pixels[i], shift)));
        d.largest_channel_difference = std::max(d.largest_channel_difference, largest);
        // A pixel exactly at the tolerance is not counted, but it still raises the largest
        // difference: with a tolerance of 3, a channel 3 apart reports a largest difference of 3
        // and no differing pixel.
        if (largest > channel_tolerance) ++d.differing_pixels;
    }
    return d;
}

}  // namespace panelhost
