// The demo's contact sheet: one tile per key moment, each the gauges the
// moment is about, large enough to read, over a caption strip with the
// moment's title and the aircraft's state, laid out in a grid under a heading.
#pragma once

#include <string>
#include <vector>

#include "panel_renderer.h"

namespace panelhost {

// The gauges of a tile side by side; a column holds gauges stacked (the two
// EPR gauges sit one above the other as on the panel).
using PictureColumns = std::vector<std::vector<Image>>;

struct SheetTile {
    PictureColumns pictures;
    std::string title;
    std::vector<std::string> lines;
};

// The room the pictures of one tile share.
inline constexpr int SHEET_PICTURE_WIDTH = 640;
inline constexpr int SHEET_PICTURE_HEIGHT = 440;
inline constexpr int SHEET_PICTURE_GAP = 12;
// Gauges are drawn at most this much larger than their bitmaps.
inline constexpr double SHEET_MAX_SCALE = 2.0;

Image contact_sheet(const std::string& heading, const std::vector<SheetTile>& tiles);

}  // namespace panelhost
