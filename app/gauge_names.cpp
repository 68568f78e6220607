#include "gauge_names.h"

#include "gauge_list.h"

namespace panelhost {

const char* every_module_names() { return panel_gauges::MODULE_NAMES; }

}  // namespace panelhost
