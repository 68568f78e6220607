// The demo flight as a trace: its columns, and each cycle's inputs as the
// row a replay of its trace file reads, so that the flight and its replay
// see the same numbers.
#pragma once

#include <string>
#include <vector>

#include "cycle_inputs.h"
#include "panel.h"
#include "trace.h"

namespace panelhost::demo {

class DemoTrace {
public:
    // The switch columns are those the host publishes on the panel (a
    // switch panel on it publishes the rest, and the clicks set them).
    explicit DemoTrace(const std::vector<std::string>& host_switches = panel_switch_names());

    // In file order: token columns, panel switches, clicks.
    const std::vector<TraceColumn>& columns() const { return columns_; }
    std::string header_line() const;

    // The inputs as the trace's next row, each number rounded to the
    // decimals its column keeps and read back as the file's text reads; a
    // cell is empty (keeps the previous value) when its text is the same as
    // in the previous row. The row's line, as the file spells it, is added
    // to `lines`.
    TraceRow make_row(const CycleInputs& inputs, std::string& lines);

private:
    std::vector<TraceColumn> columns_;
    std::vector<SwitchColumn> switches_;  // the switch columns, in file order
    std::vector<std::string> texts_;      // this row's cells as the file spells them
    std::vector<std::string> previous_;   // the previous row's
    uint64_t cycle_ = 0;
};

}  // namespace panelhost::demo
