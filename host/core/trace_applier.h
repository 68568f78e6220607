// A trace's rows set on a panel, one row before each cycle.
#pragma once

#include <cstdint>
#include <vector>

#include "trace_row.h"

namespace panelhost {

class Panel;
class TraceReader;

// Sets each row's values on the panel and delivers its clicks (before the
// cycle runs). Publishes the columns' panel switches, in column order, when
// made.
class TraceApplier {
public:
    TraceApplier(const std::vector<TraceColumn>& columns, Panel& panel);
    TraceApplier(const TraceReader& reader, Panel& panel);

    void apply(const TraceRow& row) {
        set_values(row);
        deliver_clicks(row);
    }
    void set_values(const TraceRow& row);
    void deliver_clicks(const TraceRow& row);

private:
    // Where a column's value goes, found once: applying a row is then one
    // choice per cell.
    struct Target {
        enum class Kind : uint8_t { number, integer, text, switch_value, click } kind;
        int32_t token;              // token columns
        int32_t* switch_cell;       // switch columns: the published switch
    };
    Panel& panel_;
    std::vector<Target> targets_;   // per column
    std::vector<size_t> click_columns_;
};

}  // namespace panelhost
