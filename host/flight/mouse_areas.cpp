/*
 * Copies the boxes out; a gauge without child rectangles gives an empty vector.
 */
#include "mouse_areas.h"

namespace panelhost::demo {

std::vector<PIXBOX> child_boxes(GaugeModule& module) {
    std::vector<PIXBOX> boxes;
    for (const MOUSERECT* rect : module.child_rects()) boxes.push_back(rect->relative_box);
    return boxes;
}

}  // namespace panelhost::demo
