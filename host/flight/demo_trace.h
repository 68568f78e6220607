// The demo flight as a trace: the header, each cycle's row as the trace file
// spells it, and the panel inputs read back from that spelling the way a
// replay reads it, so that the flight and its replay see the same numbers.
#pragma once

#include <string>
#include <vector>

#include "panel.h"
#include "cycle_inputs.h"

namespace panelhost::demo {

using TraceCells = std::vector<std::string>;

class DemoTrace {
public:
    DemoTrace();

    // Column headers, in file order: token columns, panel switches, clicks.
    const std::vector<std::string>& columns() const { return columns_; }
    std::string header_line() const;
    // The switch names in column order (the host publishes them in this order).
    std::vector<std::string> switch_names() const;

    // The inputs' cells; a cell is empty when its text is the same as in the
    // previous row (an empty cell keeps the previous value).
    TraceCells make_row(const CycleInputs& inputs);
    std::string row_line(const TraceCells& cells) const;

    // Sets the row's values, then delivers its clicks, as a replay does.
    void apply(const TraceCells& cells, Panel& panel) const;

private:
    std::vector<std::string> columns_;
    TraceCells previous_;
};

// The text a number column holds: fixed decimals, never a negative zero.
std::string format_number(double value, int decimals);
std::string format_clicks(const std::vector<Click>& clicks);

}  // namespace panelhost::demo
