// A gauge's bitmaps: each one's resource id, its size and the drawing that
// makes it. Each gauge folder's art/ adds its own (add_<folder>_art); every
// module the folder builds carries them all.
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
    int id;
    int width, height;
    DrawFunction draw;
};

using Catalog = std::vector<ArtEntry>;

// One gauge folder's art and the modules that carry it, for every folder of
// the gauge list (made by the build: gauge_art.cpp).
struct GaugeArt {
    void (*add)(Catalog& catalog);
    std::vector<std::string> modules;
};
extern const std::vector<GaugeArt> GAUGE_ART;

// Kinds every instrument has.
inline void draw_empty(Canvas&) {}
inline DrawFunction draw_uniform(Rgb colour) {
    return [colour](Canvas& canvas) { fill_all(canvas.art(), colour); };
}
// A moving image's window over the whole mask.
inline void draw_full_window(Canvas& canvas) { fill_all(canvas.window(), panel_colour::window); }

}  // namespace artgen
