// The live bench's recording: every cycle's token and switch values and
// every click, kept as a trace that `panelhost replay` runs to the same
// outputs. The gauges keep state from cycle to cycle, so a trace that
// reproduces the bench starts where the bench's panel started: the
// recording always holds the whole session.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "panel.h"

namespace panelhost {

class SessionRecorder {
public:
    // Far more than a day at the bench: an empty cell keeps its value, so a
    // quiet cycle takes some sixty bytes.
    static constexpr size_t LIMIT_BYTES = size_t(64) << 20;

    SessionRecorder();
    // The switch columns: the panel switches the host publishes on the
    // bench's panel (all of them unless told otherwise). Before any row.
    void set_switches(std::vector<std::string> switches);
    // A click about to be delivered, before the cycle that shows it.
    void note_click(const Panel& panel, int gauge, int32_t x, int32_t y);
    // The row of the cycle about to run: the values as they stand.
    void record_cycle(const Panel& panel);

    uint64_t rows() const { return rows_; }
    bool full() const { return full_; }
    // Header and rows, a trace file's bytes.
    const std::string& trace() const { return trace_; }

private:
    std::string trace_;
    std::string row_;
    std::string clicks_;
    std::vector<std::string> switches_;
    std::vector<std::string> last_cells_;   // per column but the clicks
    uint64_t rows_ = 0;
    bool full_ = false;
};

}  // namespace panelhost
