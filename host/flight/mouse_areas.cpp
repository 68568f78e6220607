#include "mouse_areas.h"

namespace panelhost::demo {

std::vector<PIXBOX> child_boxes(GaugeModule& module) {
    std::vector<PIXBOX> boxes;
    const MOUSERECT* rect = module.header().mouse_rect;
    for (int entries = 0; rect && rect->rect_type != MOUSE_RECT_EOL && entries < GaugeModule::MAX_MOUSE_ENTRIES;
         ++rect, ++entries)
        if (rect->rect_type == MOUSE_RECT_CHILD) boxes.push_back(rect->relative_box);
    return boxes;
}

}  // namespace panelhost::demo
