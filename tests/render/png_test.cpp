// PNG bytes as both compressions write them read back to the pixels drawn:
// opaque pictures (written as RGB straight from Cairo's rows) and pictures
// with alpha (written straight, read back premultiplied), at every row
// length the rows' padding could get wrong.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

}  // namespace
