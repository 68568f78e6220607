/*
 * Holds drawn pictures against golden PNG files and reads single pixels for the drawing suites.
 * expect_golden compares under CHANNEL_TOLERANCE and leaves the verdict to pictures_match; on a
 * mismatch it saves the drawn picture and fails the running test. The pixel readers expect
 * premultiplied 32-bit pixels with alpha in the top byte, stored row by row without padding.
 */
#include "render_support.h"

#include <algorithm>
#include <cstdlib>

namespace rendertest {

bool pictures_match(const panelhost::ImageDifference& d) {
    return d.same_size && d.differing_pixels <= DIFFERING_PIXEL_ALLOWANCE;
}

void expect_golden(const panelhost::Image& image, const std::string& name) {
    const std::filesystem::path golden = golden_dir() / (name + ".png");
    const char* update = std::getenv("PANEL_UPDATE_GOLDEN");
    // Only the exact value "1" rewrites; such a run compares nothing.
    if (update && std::string(update) == "1") {
        panelhost::write_png(image, golden);
        return;
    }
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(std::filesystem::exists(golden)) << golden << " is missing; PANEL_UPDATE_GOLDEN=1 writes it";
    const panelhost::ImageDifference d = compare_images(image, panelhost::read_png(golden), CHANNEL_TOLERANCE);
    if (pictures_match(d)) return;
    const std::filesystem::path drawn = paneltest::scratch_dir() / (name + ".png");
    panelhost::write_png(image, drawn);
    ADD_FAILURE() << name << " differs from " << golden << ": " << d.differing_pixels
                  << " pixels differ by more than " << CHANNEL_TOLERANCE << " (largest " << d.largest_channel_difference
                  << ")" << (d.same_size ? "" : ", and the sizes differ") << "; drawn: " << drawn;
}

int alpha_at(const panelhost::Image& image, int x, int y) {
    return int(image.pixels[size_t(y) * size_t(image.width) + size_t(x)] >> 24);
}

uint32_t rgb_at(const panelhost::Image& image, int x, int y) {
    const uint32_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
    const uint32_t a = p >> 24;
    // A fully transparent pixel has no colour to recover, and dividing by its alpha would fail.
    if (a == 0) return 0;
    // Adding a / 2 rounds to nearest: a channel of 64 under alpha 128 gives (16320 + 64) / 128 =
    // 128. The cap holds a channel larger than its alpha to 255.
    auto channel = [&](int shift) { return std::min<uint32_t>(255, ((p >> shift & 0xFF) * 255 + a / 2) / a); };
    return channel(16) << 16 | channel(8) << 8 | channel(0);
}

}  // namespace rendertest
