// PNG bytes as both compressions write them read back to the pixels drawn:
// opaque pictures (written as RGB straight from Cairo's rows) and pictures
// with alpha (written straight, read back premultiplied), at every row
// length the rows' padding could get wrong.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host_error.h"
#include "image_io.h"
#include "panel_fixture.h"

namespace {

using panelhost::Image;
using panelhost::PngCompression;

// Pixels that differ from their neighbours in every channel, so that a
// swapped channel, a shifted row or a dropped column shows.
Image pattern(int width, int height, bool opaque) {
    Image image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t alpha = opaque ? 255 : uint32_t((x * 37 + y * 11) % 256);
            auto premultiplied = [&](uint32_t c) { return (c * alpha + 127) / 255; };
            const uint32_t r = premultiplied(uint32_t(x * 7 + y) % 256), g = premultiplied(uint32_t(y * 5 + 3) % 256),
                           b = premultiplied(uint32_t(x * y + 40) % 256);
            image.pixels.push_back(alpha << 24 | r << 16 | g << 8 | b);
        }
    return image;
}

struct PngCase {
    int width, height;
    bool opaque;
    PngCompression compression;
    int tolerance;   // straight colours of a translucent pixel round once each way
};

const PngCase cases[] = {
    {1, 1, true, PngCompression::fast, 0},     {3, 5, true, PngCompression::fast, 0},
    {259, 17, true, PngCompression::small, 0}, {259, 17, true, PngCompression::fast, 0},
    {7, 9, false, PngCompression::fast, 1},    {130, 33, false, PngCompression::small, 1},
};

TEST(Png, BothCompressionsReadBackToThePixelsDrawn) {
    const auto file = paneltest::scratch_dir() / "round_trip.png";
    for (const PngCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.opaque ? " opaque" : " with alpha"));
        const Image drawn = pattern(c.width, c.height, c.opaque);
        const std::string png = panelhost::encode_png(drawn, c.compression);
        FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_TRUE(out);
        ASSERT_EQ(std::fwrite(png.data(), 1, png.size(), out), png.size());
        std::fclose(out);
        // Colour type at byte 25 of the header: 2 RGB, 6 RGBA.
        EXPECT_EQ(int(png.at(25)), c.opaque ? 2 : 6);
        const panelhost::ImageDifference d = panelhost::compare_images(drawn, panelhost::read_png(file), c.tolerance);
        EXPECT_TRUE(d.same_size);
        EXPECT_EQ(d.differing_pixels, 0) << "largest channel difference " << d.largest_channel_difference;
    }
}

Image copy_of_box(const Image& image, const panelhost::ImageBox& box) {
    Image part;
    part.width = box.width;
    part.height = box.height;
    for (int y = box.y; y < box.y + box.height; ++y) {
        const auto row = image.pixels.begin() + ptrdiff_t(size_t(y) * size_t(image.width) + size_t(box.x));
        part.pixels.insert(part.pixels.end(), row, row + box.width);
    }
    return part;
}

// A box read in place gives the very bytes of the same pixels copied out
// first: the live bench's parts are encoded straight from the kept tile.
TEST(Png, ABoxIsEncodedAsACopyOfItsPixels) {
    const panelhost::ImageBox boxes[] = {{0, 0, 259, 17}, {0, 0, 1, 1}, {258, 16, 1, 1}, {3, 2, 100, 9}, {200, 0, 59, 17}};
    for (const bool opaque : {true, false}) {
        Image image = pattern(259, 17, opaque);
        // One translucent pixel outside the box must not turn an opaque box
        // into RGBA.
        if (opaque) image.pixels.back() = 0x80404040u;
        for (const panelhost::ImageBox& box : boxes) {
            SCOPED_TRACE(std::to_string(box.x) + "," + std::to_string(box.y) + " " + std::to_string(box.width) + " x " +
                         std::to_string(box.height) + (opaque ? " opaque" : " with alpha"));
            const bool box_opaque = opaque && !(box.x + box.width == 259 && box.y + box.height == 17);
            const std::string png = panelhost::encode_png(image, box, PngCompression::fast);
            EXPECT_EQ(int(png.at(25)), box_opaque ? 2 : 6);
            EXPECT_EQ(png, panelhost::encode_png(copy_of_box(image, box), PngCompression::fast));
        }
    }
}

TEST(Png, ABoxOutsideThePictureIsRefused) {
    const Image image = pattern(10, 10, true);
    const panelhost::ImageBox outside[] = {{-1, 0, 5, 5}, {0, -1, 5, 5}, {6, 0, 5, 5}, {0, 6, 5, 5}, {0, 0, 0, 5}, {0, 0, 5, 0}};
    for (const panelhost::ImageBox& box : outside)
        EXPECT_THROW(panelhost::encode_png(image, box, PngCompression::fast), panelhost::HostError);
}

}  // namespace
