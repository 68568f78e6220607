// Helpers of the drawing suites: pictures of a started panel, and the golden
// images they are held against.
#pragma once

#include <filesystem>
#include <string>

#include "image_io.h"
#include "panel_fixture.h"
#include "panel_renderer.h"

namespace rendertest {

inline std::filesystem::path golden_dir() { return PANEL_GOLDEN_DIR; }

// A channel may differ by this much (font edges, filtering) ...
inline constexpr int CHANNEL_TOLERANCE = 48;
// ... and this many pixels may differ by more before two pictures count as
// different (a needle moved by one degree changes about 200 of them, a drum
// moved by one foot about 350).
inline constexpr long DIFFERING_PIXEL_ALLOWANCE = 24;

bool pictures_match(const panelhost::ImageDifference& d);

// Compares `image` with tests/golden/<name>.png; PANEL_UPDATE_GOLDEN=1
// rewrites the golden image instead. A failure leaves the picture drawn next
// to the build's scratch folder for a look.
void expect_golden(const panelhost::Image& image, const std::string& name);

// The colour of pixel (x, y), unpremultiplied, as 0xRRGGBB; alpha apart.
uint32_t rgb_at(const panelhost::Image& image, int x, int y);
int alpha_at(const panelhost::Image& image, int x, int y);

}  // namespace rendertest
