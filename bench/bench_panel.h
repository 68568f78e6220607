// What the benchmarks share: the built gauges, and a panel in flight.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "panel.h"

namespace panelbench {

// Every gauge module the build makes, in panel order.
const std::vector<std::string>& built_gauges();

// A started panel of the built gauges with every switch set as in cruise and
// tokens of a typical flight, past its first cycle.
std::unique_ptr<panelhost::Panel> panel_in_flight();

// Writes a trace of `cycles` rows over the tokens the gauges read, the
// cruise switches and the two tokens of other forms, in which every cell
// changes every row (switches and texts alternate, numbers carry all their
// digits).
void write_changing_trace(const std::string& path, int cycles);

}  // namespace panelbench
