// The list of bitmaps: which module folders carry each one, its resource id,
// its size and the drawing that makes it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "palette.h"
#include "raster.h"
#include "shapes.h"

namespace artgen {

using DrawFunction = std::function<void(Canvas&)>;

struct ArtEntry {
    std::vector<std::string> folders;
    int id;
    int width, height;
    DrawFunction draw;
};

using Catalog = std::vector<ArtEntry>;

void add_thrust_art(Catalog& catalog);
void add_altimeter_art(Catalog& catalog);
void add_cdu_art(Catalog& catalog);
void add_nav_art(Catalog& catalog);

// Kinds every instrument has.
inline void draw_empty(Canvas&) {}
inline DrawFunction draw_uniform(Rgb colour) {
    return [colour](Canvas& canvas) { fill_all(canvas.art(), colour); };
}
// A moving image's window over the whole mask.
inline void draw_full_window(Canvas& canvas) { fill_all(canvas.window(), panel_colour::window); }

}  // namespace artgen
