// The demo's contact sheet: one tile per key moment, each a picture with its
// caption, laid out in a grid under a heading.
#pragma once

#include <string>
#include <vector>

#include "panel_renderer.h"

namespace panelhost {

struct SheetTile {
    Image picture;
    std::string title;
    std::vector<std::string> lines;
};

inline constexpr int SHEET_PICTURE_SIZE = 300;   // pictures fit a square this wide

Image contact_sheet(const std::string& heading, const std::vector<SheetTile>& tiles);

}  // namespace panelhost
