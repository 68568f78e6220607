// A loaded gauge's clickable areas as its own mouse table declares them, so
// that the script clicks where the gauge says its keys are.
#pragma once

#include <vector>

#include "gauge_module.h"

namespace panelhost::demo {

// The child rectangles' boxes, in table order.
std::vector<PIXBOX> child_boxes(GaugeModule& module);

}  // namespace panelhost::demo
