// The boxes a live tile sends when its gauge changed: together they hold
// every pixel that differs, lie inside the picture, and send far fewer
// pixels than one box around the whole change when the change lies apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "changed_parts.h"

namespace {

using panelhost::Image;
using panelhost::ImageBox;

// A picture with something on every pixel, so that no change goes unseen by
// chance.
Image face(int width, int height) {
    Image image{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u & 0xFFFFFF);
    return image;
}

void change_pixel(Image& image, int x, int y) { image.pixels[size_t(y) * size_t(image.width) + size_t(x)] ^= 0x00010101u; }

void change_box(Image& image, int x, int y, int width, int height) {
    for (int dy = 0; dy < height; ++dy)
        for (int dx = 0; dx < width; ++dx) change_pixel(image, x + dx, y + dy);
}

// A thin arc, as a needle's tip or a turning rose leaves.
void change_ring(Image& image, double cx, double cy, double radius) {
    for (int a = 0; a < 3600; ++a) {
        const double t = a * M_PI / 1800;
        const int x = int(std::lround(cx + radius * std::cos(t))), y = int(std::lround(cy + radius * std::sin(t)));
        if (x >= 0 && y >= 0 && x < image.width && y < image.height) image.pixels[size_t(y) * size_t(image.width) + size_t(x)] = 0xFFFFFFFFu;
    }
}

long area(const ImageBox& b) { return long(b.width) * long(b.height); }

long total_area(const std::vector<ImageBox>& boxes) {
    long sum = 0;
    for (const ImageBox& b : boxes) sum += area(b);
    return sum;
}

bool holds(const ImageBox& b, int x, int y) { return x >= b.x && y >= b.y && x < b.x + b.width && y < b.y + b.height; }

struct Change {
    const char* name;
    std::function<void(Image&)> make;
    size_t most_parts;      // at most this many boxes
    double most_of_bound;   // their pixels at most this share of one box around all that changed
};

const Change changes[] = {
    {"one pixel", [](Image& i) { change_pixel(i, 37, 91); }, 1, 1.0},
    {"a pixel in each corner",
     [](Image& i) {
         change_pixel(i, 0, 0);
         change_pixel(i, i.width - 1, 0);
         change_pixel(i, 0, i.height - 1);
         change_pixel(i, i.width - 1, i.height - 1);
     },
     4, 0.01},
    {"two blocks far apart",
     [](Image& i) {
         change_box(i, 10, 12, 30, 20);
         change_box(i, 500, 300, 40, 25);
     },
     2, 0.05},
    {"one block across cells", [](Image& i) { change_box(i, 7, 9, 100, 60); }, 1, 1.0},
    {"a ring", [](Image& i) { change_ring(i, 300, 200, 180); }, 48, 0.5},
    {"everything", [](Image& i) { change_box(i, 0, 0, i.width, i.height); }, 1, 1.0},
    // Dots close together along a row go as one line; the rows lie too far
    // apart for one box to pay.
    {"a dot every 32 pixels",
     [](Image& i) {
         for (int y = 0; y < i.height; y += 32)
             for (int x = 0; x < i.width; x += 32) change_pixel(i, x, y);
     },
     13, 0.05},
};

TEST(TileParts, HoldEveryChangedPixelInFewBoxesInsideThePicture) {
    const Image before = face(601, 407);   // not whole cells, so the last row and column of cells are cut
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Image now = before;
        change.make(now);
        const std::vector<ImageBox> parts = panelhost::changed_parts(before, now);
        ASSERT_FALSE(parts.empty());
        EXPECT_LE(parts.size(), change.most_parts);
        int left = now.width, top = now.height, right = -1, bottom = -1;
        for (int y = 0; y < now.height; ++y)
            for (int x = 0; x < now.width; ++x) {
                const size_t i = size_t(y) * size_t(now.width) + size_t(x);
                if (before.pixels[i] == now.pixels[i]) continue;
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
                bool held = false;
                for (const ImageBox& b : parts) held = held || holds(b, x, y);
                ASSERT_TRUE(held) << "pixel " << x << "," << y << " changed and is in no part";
            }
        for (const ImageBox& b : parts) {
            EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.width > 0 && b.height > 0 && b.x + b.width <= now.width &&
                        b.y + b.height <= now.height)
                << b.x << "," << b.y << " " << b.width << "x" << b.height;
            // Each box is cut to the change inside it: its edges hold changed pixels.
            EXPECT_TRUE(b.x >= left && b.y >= top && b.x + b.width - 1 <= right && b.y + b.height - 1 <= bottom);
        }
        const long bound = long(right - left + 1) * long(bottom - top + 1);
        EXPECT_LE(double(total_area(parts)), change.most_of_bound * double(bound)) << parts.size() << " parts";
    }
}

TEST(TileParts, NoneWhenNothingChangedAndAllOfItWhenTheSizeDid) {
    const Image before = face(64, 48);
    EXPECT_TRUE(panelhost::changed_parts(before, before).empty());
    const Image wider = face(80, 48);
    const std::vector<ImageBox> parts = panelhost::changed_parts(before, wider);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_TRUE(parts[0].x == 0 && parts[0].y == 0 && parts[0].width == 80 && parts[0].height == 48);
}

// Blocks too far apart to join, more of them than a viewer should decode
// pictures for one change: the box around them all.
TEST(TileParts, OneBoxWhenTheChangeIsScatteredAllOver) {
    const Image before = face(1100, 1600);
    Image now = before;
    int right = 0, bottom = 0, blocks = 0;
    for (int y = 8; y + 16 <= now.height; y += 128)
        for (int x = 8; x + 16 <= now.width; x += 256) {
            change_box(now, x, y, 16, 16);
            right = std::max(right, x + 16);
            bottom = std::max(bottom, y + 16);
            ++blocks;
        }
    ASSERT_GT(blocks, 50);
    const std::vector<ImageBox> parts = panelhost::changed_parts(before, now);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_TRUE(parts[0].x == 8 && parts[0].y == 8 && parts[0].width == right - 8 && parts[0].height == bottom - 8)
        << parts[0].x << "," << parts[0].y << " " << parts[0].width << "x" << parts[0].height;
}

}  // namespace
