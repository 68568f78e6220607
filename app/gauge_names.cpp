/*
 * Hands out the gauge list's module names, as one string or copied into a new vector.
 */
#include "gauge_names.h"

#include "gauge_list.h"

namespace panelhost {

const char* every_module_names() { return panel_gauges::MODULE_NAMES; }

std::vector<std::string> every_module() {
    return {std::begin(panel_gauges::MODULES), std::end(panel_gauges::MODULES)};
}

}  // namespace panelhost
