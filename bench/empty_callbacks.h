// Empty gauge callbacks, for the floors that measure what the host's cycle
// costs without the gauges' own work.
#pragma once

#include "panel.h"

namespace panelbench {

// Points every service and update callback of every loaded gauge at an empty
// function (the module is unloaded with the panel, so the change dies with it).
void replace_callbacks_with_empty_ones(panelhost::Panel& panel);

}  // namespace panelbench
