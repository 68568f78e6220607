// The probe gauge's bitmaps, as a new gauge's art/ folder draws them: a face,
// a needle, a sprite with its mask and an icon's two states.
#include "catalog.h"

namespace artgen {

void add_probe_gauge_art(Catalog& catalog) {
    catalog.push_back({0x100, 100, 100, draw_uniform(panel_colour::cover)});
    catalog.push_back({0x200, 40, 6, [](Canvas& canvas) { fill_rect(canvas.art(), 0, 2, 40, 2, ink::white); }});
    catalog.push_back({0x300, 100, 100, [](Canvas& canvas) { fill_circle(canvas.art(), {50, 50}, 8, ink::white); }});
    catalog.push_back({0x301, 100, 100, draw_full_window});
    catalog.push_back({0x400, 20, 20, draw_empty});
    catalog.push_back({0x401, 20, 20, draw_uniform(ink::white)});
}

}  // namespace artgen
