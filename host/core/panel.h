// The panel host: loads gauge modules, keeps the named-variable registry and
// the token store, runs the service cycle and the element walk, hit-tests
// clicks and logs sounds and key events.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gauge_module.h"
#include "default_panel.h"
#include "registry.h"
#include "tokens.h"

namespace panelhost {

enum class Channel { value, x, y, angle };
std::string_view channel_name(Channel channel);
// The channels the walk calls an element kind's callbacks for, in order.
std::vector<Channel> element_channels(int32_t kind);

inline constexpr int TEXT_BUFFER_SIZE = 256;

// One element of a gauge's chain as the last walk left it. The flag sits
// beside the kind, so that the walk's states take 48 bytes each, not 56.
struct ElementState {
    ELEMENT_HEADER* element = nullptr;
    int32_t kind = 0;
    bool hidden = false;
    double values[3] = {0, 0, 0};    // value (or x), y, angle: the callbacks' latest results
    char* text = nullptr;            // the string's host-owned text buffer, else null
};

// Calls `add` with each source variable of an element, in declaration order.
template <typename Add>
inline void for_each_source_var(ELEMENT_HEADER* element, Add add) {
    switch (element->element_type) {
    case ELEMENT_TYPE_NEEDLE: add(reinterpret_cast<ELEMENT_NEEDLE*>(element)->source_var); break;
    case ELEMENT_TYPE_ICON: add(reinterpret_cast<ELEMENT_ICON*>(element)->source_var); break;
    case ELEMENT_TYPE_STRING:
        for (MODULE_VAR& var : reinterpret_cast<ELEMENT_STRING*>(element)->source_var) add(var);
        break;
    case ELEMENT_TYPE_SLIDER: {
        auto* e = reinterpret_cast<ELEMENT_SLIDER*>(element);
        add(e->source_var_x);
        add(e->source_var_y);
        break;
    }
    case ELEMENT_TYPE_MOVING_IMAGE: {
        auto* e = reinterpret_cast<ELEMENT_MOVING_IMAGE*>(element);
        add(e->source_var_x);
        add(e->source_var_y);
        break;
    }
    case ELEMENT_TYPE_SPRITE: {
        auto* e = reinterpret_cast<ELEMENT_SPRITE*>(element);
        add(e->source_var_x);
        add(e->source_var_y);
        add(e->source_var_0);
        break;
    }
    default: break;
    }
}

// One update-callback call, as the dump reports it.
struct CallbackRecord {
    uint64_t cycle;
    int gauge;            // 0-based panel position
    int element;          // 1-based chain position (the root is 1)
    Channel channel;
    double value;
    bool hidden;          // hidden flag after the call
    const char* text;     // string elements: the text buffer (NUL-terminated within 256 bytes); else null
};

struct Event {
    uint64_t cycle;
    std::string gauge;
    std::string kind;     // "sound" or "key"
    std::string detail;   // the sound path as passed, or "id:value"
};

// The gauge list's modules on the default panel, in its order.
inline const std::vector<std::string>& default_panel_order() {
    static const std::vector<std::string> order(std::begin(panel_gauges::DEFAULT_PANEL), std::end(panel_gauges::DEFAULT_PANEL));
    return order;
}

// Names the other gauges of a real panel publish; the host stands in for them.
inline const std::vector<std::string>& panel_switch_names() {
    static const std::vector<std::string> names = {"power", "stbypoweron", "vf",  "groundspeed", "toga", "clb",
                                                   "crz",   "con",         "rangeb", "mfd",      "navaid", "irs"};
    return names;
}

// Only one Panel may exist at a time: the modules' state is process-wide.
class Panel {
public:
    // Loads <modules_dir>/<name>.gau for each name, in panel order. Throws HostError.
    Panel(std::span<const std::string> gauge_names, const std::filesystem::path& modules_dir);
    ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    TokenStore& tokens() { return tokens_; }
    const TokenStore& tokens() const { return tokens_; }
    Registry& registry() { return registry_; }
    const Registry& registry() const { return registry_; }

    // Panel-switch block: publishes a host-owned cell under `name` (before
    // start()). A name a gauge on the panel publishes has that gauge as its
    // one publisher: HostError names it.
    int32_t& publish_switch(const std::string& name);
    void set_switch(const std::string& name, int32_t value);
    // Why the host may not publish `name` on this panel (the gauge that
    // does), or empty.
    std::string switch_refusal(const std::string& name) const;
    // The panel switches the host stands in for on this panel: those no
    // gauge on it publishes, in the order of panel_switch_names().
    std::vector<std::string> host_switch_names() const;

    // Loading runs services 0-3 (query, install) on every gauge, phase by
    // phase; this runs 4 and 5 (initialize).
    void start();
    // One panel cycle: per gauge, services 6-10, the element walk, then 11.
    void run_cycle();
    // Services 12, 13 on every gauge (at most once; the destructor calls it too).
    void stop();

    // Single pieces of the cycle, for tests and tools.
    void call_service(int gauge, int32_t service_id);
    void walk_elements(int gauge);

    // A left click at gauge pixel (x, y); true when a handler ran.
    bool click(int gauge, int32_t x, int32_t y);
    // The child rectangle a click at (x, y) would reach, or null.
    const MOUSERECT* hit_test(int gauge, int32_t x, int32_t y) const;

    int gauge_count() const { return int(gauges_.size()); }
    int gauge_index(std::string_view name) const;   // -1 when not on the panel
    GaugeModule& gauge(int index) { return *gauges_[size_t(index)].module; }
    const GaugeModule& gauge(int index) const { return *gauges_[size_t(index)].module; }
    std::span<const ElementState> elements(int gauge) const { return gauges_[size_t(gauge)].elements; }
    const ElementState& element(int gauge, int position_1based) const {
        return gauges_[size_t(gauge)].elements[size_t(position_1based - 1)];
    }

    // Binds the elements' source variables anew, after a change of their token
    // numbers (the walk reads the bindings made at load).
    void rebind_source_vars(int gauge);
    // The elements' source variables that name a token, as bound at load.
    std::span<MODULE_VAR* const> other_sources(int gauge) const { return gauges_[size_t(gauge)].other_sources; }

    // The number of the last cycle run (0 before the first). Events between
    // cycles (clicks) are logged under the cycle that will show them.
    uint64_t cycle() const { return cycle_; }

    // Called for every update-callback call (null: none).
    void set_callback_observer(std::function<void(const CallbackRecord&)> observer) { observer_ = std::move(observer); }
    // Extra reaction to a key event (the demo flight steps its barometric setting).
    void set_key_handler(std::function<void(uint32_t id, uint32_t value)> handler) { key_handler_ = std::move(handler); }
    // Told of every click before it is delivered (the live bench records them).
    void set_click_observer(std::function<void(int gauge, int32_t x, int32_t y)> observer) {
        click_observer_ = std::move(observer);
    }
    // Extra reaction to a sound (the live bench plays it).
    void set_sound_handler(std::function<void(const std::string& path)> handler) { sound_handler_ = std::move(handler); }

    const std::vector<Event>& events() const { return events_; }
    void clear_events() { events_.clear(); }

    // Entry points of the panel operations and of the native PlaySoundA.
    void on_lookup_var(MODULE_VAR* var) const { tokens_.fill(*var); }
    void on_initialize_var_by_name(MODULE_VAR* var, const char* name);
    int32_t on_register_var_by_name(void* storage, int32_t type, const char* name);
    void on_unregister_var_by_name(const char* name);
    int32_t on_trigger_key_event(uint32_t event_id, uint32_t value);
    void on_play_sound(const char* path);

private:
    // Consecutive elements of one kind: the walk tests the kind once per run.
    struct ElementRun {
        int32_t kind;
        size_t first, count;
    };

    struct LoadedGauge {
        std::unique_ptr<GaugeModule> module;
        GAUGEHDR* header = nullptr;   // the module's one gauge, looked up once
        std::vector<ElementState> elements;
        std::vector<std::unique_ptr<char[]>> text_buffers;
        // The elements' source variables that name a token, bound at load.
        std::vector<NumberBinding> number_sources;
        std::vector<MODULE_VAR*> other_sources;   // the integer and text tokens
        std::vector<ElementRun> runs;              // the chain, cut where the kind changes
        // The token store's change count at the last refresh of the variables,
        // and at the second refresh in a row that found it unchanged: from
        // then on each variable holds its token's value as both its value and
        // its old value, and refreshing it again would write what it holds.
        uint64_t refreshed_at = NEVER_REFRESHED;
        uint64_t settled_at = NEVER_REFRESHED;
    };
    static constexpr uint64_t NEVER_REFRESHED = UINT64_MAX;

    void attach_text_buffers(LoadedGauge& gauge);
    void bind_source_vars(LoadedGauge& gauge, ELEMENT_HEADER& element) const;
    static void cut_runs(LoadedGauge& gauge);
    void refresh_source_vars(LoadedGauge& gauge) const;
    void service_all(int32_t service_id);
    void walk_gauge(LoadedGauge& gauge);
    template <bool Observed>
    PANEL_HOST_INTERNAL void walk_chain(LoadedGauge& gauge);
    template <bool Observed, typename E, auto... Callbacks>
    void walk_run(ElementState* first, const ElementRun& run);
    template <bool Observed>
    void take_result(ElementState& state, int position, int index, Channel channel, double value);
    void service_gauge(const LoadedGauge& gauge, int32_t service_id) const {
        gauge.header->gauge_callback(gauge.header, service_id, 0);
    }
    void log_event(std::string kind, std::string detail);

    TokenStore tokens_;
    Registry registry_;
    std::vector<LoadedGauge> gauges_;
    std::vector<std::pair<std::string, std::unique_ptr<int32_t>>> switches_;
    std::vector<Event> events_;
    std::function<void(const CallbackRecord&)> observer_;
    std::function<void(uint32_t, uint32_t)> key_handler_;
    std::function<void(const std::string&)> sound_handler_;
    std::function<void(int, int32_t, int32_t)> click_observer_;
    uint64_t cycle_ = 0;
    int current_gauge_ = -1;
    bool in_cycle_ = false;
    bool installed_ = false;
    bool started_ = false;
    bool stopped_ = false;
};

}  // namespace panelhost
