// Flying the demo through the panel: the flight is run once with the
// altimeter's knob feeding back into the model, recorded as trace rows, and
// can then be played back through a fresh panel exactly as a replay of its
// trace would run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "demo_caption.h"
#include "demo_flight.h"
#include "demo_trace.h"
#include "element_names.h"
#include "panel.h"

namespace panelhost::demo {

// The demo's panel: the switch panel the crew works, then the default panel.
inline std::vector<std::string> demo_panel_order() {
    std::vector<std::string> order = {"qswitch"};
    for (const std::string& gauge : default_panel_order()) order.push_back(gauge);
    return order;
}
// The same as --gauges takes it.
inline std::string demo_panel_list() {
    std::string list;
    for (const std::string& gauge : demo_panel_order()) list += (list.empty() ? "" : ",") + gauge;
    return list;
}

struct DemoOptions {
    std::vector<std::string> gauges = demo_panel_order();
    std::filesystem::path modules;
};

// Something worth a picture: what happens, the gauges that show it, the
// model's state then and what the gauges showed at the end of its cycle.
struct DemoMoment {
    uint64_t cycle = 0;
    std::string title;
    std::string detail;
    Focus focus;
    Snapshot state;
    GaugeReadings shown;
};

struct Callout {
    uint64_t cycle = 0;
    std::string gauge;
    std::string sound;
    std::string name;   // "80 knots", "V1", "VR", "one to go"
    Snapshot state;
};

struct DemoRecording {
    std::string trace_text;              // the trace file: its header, then a line for each row
    std::vector<TraceRow> rows;          // row i is cycle i + 1, as a replay of the trace reads it
    std::vector<Snapshot> snapshots;     // the state row i was made from
    std::vector<DemoMoment> moments;     // in cycle order
    std::vector<Callout> callouts;
    std::vector<std::string> pages_visited;   // the speeds unit's pages, each time one comes up
    std::vector<uint64_t> page_cycles;        // the cycle each of them came up at
    std::vector<std::pair<std::string, int32_t>> published_at_rotation;   // the speeds unit's values at VR
    std::string events_csv;              // as `panelhost replay --events` writes them
    std::string published_csv;           // as `panelhost replay --published` writes them
    std::string dump_csv;                // as `--dump`; only when asked for

    uint64_t cycles() const { return rows.size(); }
    const std::string& trace_csv() const { return trace_text; }
};

// Called after every cycle of the flight with the panel as the cycle left it.
using CycleObserver = std::function<void(const Panel& panel, const Snapshot& state)>;

DemoRecording fly_demo(const DemoOptions& options, bool with_dump = false, const CycleObserver& observer = {});

// The recording's rows through a fresh panel, one cycle per call.
class DemoPlayback {
public:
    DemoPlayback(const DemoRecording& recording, const DemoOptions& options);
    Panel& panel() { return panel_; }
    // Runs the next cycle; false when every row has run.
    bool next();
    uint64_t cycle() const { return next_row_; }

private:
    const DemoRecording& recording_;
    Panel panel_;
    TraceApplier applier_;
    size_t next_row_ = 0;
};

// The speeds unit's pages: its titled page images, in chain order (none when
// it is not on the panel).
std::vector<TitledElement> cdu_pages(const Panel& panel);

// The callout name a sound path stands for (empty for any other sound).
std::string callout_name(const std::string& sound);

}  // namespace panelhost::demo
