/*
 * Flies the scripted flight through a live panel and records it, then lets the recording be
 * stepped through a fresh panel. Within a cycle the script's inputs become a trace row, that row
 * drives the panel, and what the panel did is collected before the aircraft moves on. The script's
 * notes and the moments seen on the gauges share one list. The loop's order matters: events are
 * read before they are cleared, and the state is taken before the model advances.
 */
#include "demo_run.h"

#include <cstdio>
#include <cstring>

#include "element_names.h"
#include "output_rows.h"
#include "switch_panel_crew.h"
#include "token_catalogue.h"

namespace panelhost::demo {
namespace {

// The altimeter's element the run watches, by its name in the chain.
constexpr std::string_view ALTIMETER_ALERT_LAMP = "alert_lamp";

// The chain position of a gauge's named element, 0 when the gauge is not on
// the panel or has no such element.
int named_position(const Panel& panel, int gauge, std::string_view name) {
    return gauge < 0 ? 0 : element_list_of(panel.gauge(gauge)).position(name);
}

std::string printed(const char* format, double a, double b = 0) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Watches the gauges after each cycle for the moments the script cannot
// know by itself: callouts, the alert lamp, the page shown.
class MomentWatch {
public:
    MomentWatch(const Panel& panel, DemoRecording& out)
        : out_(out),
          altimeter_(panel.gauge_index("qheightind")),
          lamp_(named_position(panel, altimeter_, ALTIMETER_ALERT_LAMP)),
          cdu_(panel.gauge_index("qcdu")),
          pages_(cdu_pages(panel)),
          seen_(pages_.size(), false) {}

    void after_cycle(Panel& panel, const Snapshot& state) {
        for (const Event& e : panel.events())
            if (e.kind == "sound") sound(panel, e, state);
        watch_lamp(panel, state);
        watch_page(panel, state);
    }

private:
    void sound(Panel& panel, const Event& e, const Snapshot& state) {
        const std::string name = callout_name(e.detail);
        out_.callouts.push_back(Callout{state.cycle, e.gauge, e.detail, name, state});
        const bool speed_call = e.gauge == "qcdu";
        const std::string title = "Callout: " + (name.empty() ? e.detail : name);
        if (speed_call)
            add(state, title + printed(" at %.1f kt", state.indicated_kt), "on the runway", {"qcdu", "qthr1", "qthr2"});
        else
            add(state, title + printed(" at %.0f ft", state.altitude_ft),
                printed("selected %.0f ft", state.selected_altitude_ft), {e.gauge});
        if (name == "VR") remember_speeds(panel);
    }

    // Replaces the saved list with what the registry holds now, so a second VR call would
    // overwrite the first. Names without a value are left out, so the list can be shorter than the
    // table.
    void remember_speeds(Panel& panel) {
        static const char* const names[] = {"v1", "vr", "v2", "vref20", "vref25", "vref30", "fmcv1", "fmcvr", "fmcv2"};
        out_.published_at_rotation.clear();
        for (const char* name : names)
            if (auto v = panel.registry().value(name)) out_.published_at_rotation.emplace_back(name, *v);
    }

    // Compares with the lamp of the cycle before, so a lamp that stays lit gives one moment and
    // the next needs it to go out first. Position 0 also covers a missing altimeter, whose
    // negative index must not reach the panel.
    void watch_lamp(const Panel& panel, const Snapshot& state) {
        if (lamp_ == 0) return;
        const bool lit = panel.element(altimeter_, lamp_).values[0] == 1.0;
        if (lit && !lamp_lit_)
            add(state, printed("Altitude alert lamp lit at %.0f ft", state.altitude_ft),
                printed("selected %.0f ft", state.selected_altitude_ft), {"qheightind"});
        lamp_lit_ = lit;
    }

    void watch_page(const Panel& panel, const Snapshot& state) {
        int page = -1;
        // If several page images are on, the last in chain order wins. Without the gauge the list
        // is empty, so the negative index is not used.
        for (size_t i = 0; i < pages_.size(); ++i)
            if (panel.element(cdu_, pages_[i].position).values[0] == 1.0) page = int(i);
        // The screen is dark without power: a page counts once it can be seen.
        if (page < 0 || page == page_ || state.switches.power != 1) return;
        // Keeps its value while the screen is dark, so the same page coming back after a power
        // break is not a new visit. Pages A, B, A give three visits but two moments.
        page_ = page;
        const std::string& title = pages_[size_t(page)].title;
        out_.pages_visited.push_back(title);
        out_.page_cycles.push_back(state.cycle);
        if (!seen_[size_t(page)]) add(state, "CDU page: " + title, "", {"qcdu"});
        seen_[size_t(page)] = true;
    }

    void add(const Snapshot& state, std::string title, std::string detail, Focus focus) {
        out_.moments.push_back(DemoMoment{state.cycle, std::move(title), std::move(detail), std::move(focus), state, {}});
    }

    DemoRecording& out_;
    int altimeter_, lamp_, cdu_;
    std::vector<TitledElement> pages_;
    std::vector<bool> seen_;
    bool lamp_lit_ = false;
    int page_ = -1;
};

void observe_dump(Panel& panel, std::string& out) {
    panel.set_callback_observer([&panel, &out](const CallbackRecord& r) { append_dump_row(out, panel, r); });
}

DemoFlight::TakeoffSpeeds published_speeds(const Registry& registry) {
    auto read = [&registry](const char* name) { return registry.value(name).value_or(0); };
    return {read("v1"), read("vr"), read("v2")};
}

}  // namespace

std::vector<TitledElement> cdu_pages(const Panel& panel) {
    const int cdu = panel.gauge_index("qcdu");
    return cdu < 0 ? std::vector<TitledElement>() : titled_elements(element_list_of(panel.gauge(cdu)));
}

std::string callout_name(const std::string& sound) {
    static const std::pair<const char*, const char*> names[] = {
        {CALLOUT_80_KNOTS, "80 knots"}, {CALLOUT_V1, "V1"}, {CALLOUT_VR, "VR"}, {CALLOUT_ONE_TO_GO, "one to go"}};
    for (const auto& [path, name] : names)
        if (sound == path) return name;
    return {};
}

DemoRecording fly_demo(const DemoOptions& options, bool with_dump, const CycleObserver& observer) {
    DemoRecording out;
    Panel panel(options.gauges, options.modules);
    DemoTrace trace(panel.host_switch_names());
    out.trace_text = trace.header_line();
    out.events_csv = EVENTS_HEADER;
    out.published_csv = PUBLISHED_HEADER;
    if (with_dump) out.dump_csv = DUMP_HEADER;

    DemoFlight flight(key_clicks(panel));
    const SwitchPanelCrew crew(panel);
    TraceApplier applier(trace.columns(), panel);
    panel.set_key_handler([&flight](uint32_t id, uint32_t value) { flight.on_key_event(id, value); });
    if (with_dump) observe_dump(panel, out.dump_csv);
    panel.start();
    MomentWatch watch(panel, out);

    do {
        // These are the values the previous panel cycle left, as this cycle's run comes further
        // down. A speed without a published value reads as 0.
        flight.read_takeoff_speeds(published_speeds(panel.registry()));
        CycleInputs inputs = flight.begin_cycle();
        std::vector<Click> switch_clicks;
        crew.add_clicks(inputs.switches, panel.registry(), switch_clicks);
        inputs.clicks.insert(inputs.clicks.begin(), switch_clicks.begin(), switch_clicks.end());
        const Snapshot state = flight.snapshot();
        // Marks where this cycle's moments begin, so that the script's notes and the watcher's
        // additions both get the readings taken after the run.
        const size_t first_moment = out.moments.size();
        for (const ScriptNote& n : flight.notes())
            out.moments.push_back(DemoMoment{state.cycle, n.title, "", n.focus, state, {}});
        out.rows.push_back(trace.make_row(inputs, out.trace_text));
        out.snapshots.push_back(state);
        // The panel gets the recorded row instead of the raw inputs, so the flight itself runs on
        // the trace's rounded numbers, as a playback does.
        applier.apply(out.rows.back());
        panel.run_cycle();
        append_published_rows(out.published_csv, panel, state.cycle);
        append_event_rows(out.events_csv, panel);
        watch.after_cycle(panel, state);
        if (out.moments.size() > first_moment) {
            const GaugeReadings shown = gauge_readings(panel);
            for (size_t i = first_moment; i < out.moments.size(); ++i) out.moments[i].shown = shown;
        }
        if (observer) observer(panel, state);
        panel.clear_events();
        // Comes last, because knob events raised while the panel runs reach the flight through the
        // key handler and should be in place before the model advances.
        flight.end_cycle();
    } while (!flight.finished());
    panel.stop();
    return out;
}

// Keeps a reference, so the recording must outlive the playback. A row's cells are laid out by
// column position and the columns depend on the panel's host switches, so the options must give
// the same switches as the recorded flight.
DemoPlayback::DemoPlayback(const DemoRecording& recording, const DemoOptions& options)
    : recording_(recording), panel_(options.gauges, options.modules),
      applier_(DemoTrace(panel_.host_switch_names()).columns(), panel_) {
    panel_.start();
}

bool DemoPlayback::next() {
    if (next_row_ >= recording_.rows.size()) return false;
    // Cleared here and not after the run, so the caller can still read a cycle's events once the
    // call returns.
    panel_.clear_events();
    applier_.apply(recording_.rows[next_row_]);
    panel_.run_cycle();
    ++next_row_;
    return true;
}

}  // namespace panelhost::demo
