#include "panel.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "import_redirect.h"

namespace panelhost {
namespace {

// The panel operations are plain functions without a context argument, so
// they reach the one live panel through this pointer.
Panel* active_panel = nullptr;

void panels_lookup_var(MODULE_VAR* var) {
    if (active_panel && var) active_panel->on_lookup_var(var);
}
void panels_initialize_var_by_name(MODULE_VAR* var, const char* name) {
    if (active_panel && var && name) active_panel->on_initialize_var_by_name(var, name);
}
int32_t panels_register_var_by_name(void* storage, int32_t type, const char* name) {
    return active_panel && name ? active_panel->on_register_var_by_name(storage, type, name) : 0;
}
void panels_unregister_var_by_name(const char* name) {
    if (active_panel && name) active_panel->on_unregister_var_by_name(name);
}
int32_t panels_trigger_key_event(uint32_t event_id, uint32_t value) {
    return active_panel ? active_panel->on_trigger_key_event(event_id, value) : 0;
}

#if defined(_WIN32)
// The system's PlaySoundA would play the file; the host takes the modules'
// import of it over and logs the call, exactly as the native build does.
int __stdcall play_sound_in_host(const char* sound, void*, unsigned long) {
    if (active_panel) active_panel->on_play_sound(sound);
    return 1;
}
#endif

PANELS panel_operations = {panels_lookup_var, panels_initialize_var_by_name, panels_register_var_by_name,
                           panels_unregister_var_by_name, panels_trigger_key_event};


template <typename E, typename CB>
double call(E* element, CB cb) {
    return cb ? cb(element) : 0.0;
}

// The channel names of a kind with `count` callbacks.
constexpr Channel channel_at(size_t count, int index) {
    constexpr Channel axes[] = {Channel::x, Channel::y, Channel::angle};
    return count == 1 ? Channel::value : axes[index];
}

}  // namespace

std::vector<Channel> element_channels(int32_t kind) {
    switch (kind) {
    case ELEMENT_TYPE_NEEDLE:
    case ELEMENT_TYPE_STRING:
    case ELEMENT_TYPE_ICON: return {Channel::value};
    case ELEMENT_TYPE_SLIDER:
    case ELEMENT_TYPE_MOVING_IMAGE: return {Channel::x, Channel::y};
    case ELEMENT_TYPE_SPRITE: return {Channel::x, Channel::y, Channel::angle};
    default: return {};
    }
}

std::string_view channel_name(Channel channel) {
    switch (channel) {
    case Channel::value: return "value";
    case Channel::x: return "x";
    case Channel::y: return "y";
    case Channel::angle: return "angle";
    }
    return "value";
}

Panel::Panel(std::span<const std::string> gauge_names, const std::filesystem::path& modules_dir) {
    if (active_panel) throw HostError("panel: another panel is already loaded in this process");
    // A module is loaded once per process, so a second copy would only share the first one's state.
    for (auto name = gauge_names.begin(); name != gauge_names.end(); ++name)
        if (std::find(gauge_names.begin(), name, *name) != name)
            throw HostError("gauge " + *name + " is named twice on the panel (one module, one state)");
    for (const std::string& name : gauge_names) {
        LoadedGauge loaded;
        loaded.module = GaugeModule::open(GaugeModule::file_in(modules_dir, name));
        loaded.header = &loaded.module->header();
#if defined(_WIN32)
        redirect_import(loaded.module->handle(), "winmm.dll", "PlaySoundA", reinterpret_cast<void*>(&play_sound_in_host),
                        loaded.module->file());
#endif
        for (ELEMENT_HEADER* element : element_chain(loaded.module->root())) {
            ElementState& state = loaded.elements.emplace_back();
            state.element = element;
            state.kind = element->element_type;
            bind_source_vars(loaded, *element);
        }
        attach_text_buffers(loaded);
        cut_runs(loaded);
        gauges_.push_back(std::move(loaded));
    }
    active_panel = this;
    for (LoadedGauge& g : gauges_) g.module->import_table().panels_entry.fn_ptr = &panel_operations;
    // Query and install at once, so that the names the gauges publish are
    // known before the host publishes its switches for the rest.
    installed_ = true;
    for (int32_t id = PANEL_SERVICE_PRE_QUERY; id <= PANEL_SERVICE_POST_INSTALL; ++id) service_all(id);
    // A gauge that publishes the panel's switches runs first in every phase
    // from here on, so that the others read its values in the same cycle.
    std::stable_partition(gauges_.begin(), gauges_.end(), [this](const LoadedGauge& g) {
        const auto& names = panel_switch_names();
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& name) { return registry_.publisher(name) == g.module->name(); });
    });
}

Panel::~Panel() {
    stop();
    active_panel = nullptr;
}

// A variable with token 0 names nothing and reads 0 for good, so it is set
// so once here and left out of the walk; the others are bound to their cell.
void Panel::bind_source_vars(LoadedGauge& gauge, ELEMENT_HEADER& element) const {
    for_each_source_var(&element, [&](MODULE_VAR& var) {
        if (var.id == 0) {
            var.var_value = var.var_old = VAR_VALUE{};
        } else if (const double* cell = tokens_.number_cell(var.id)) {
            gauge.number_sources.push_back(NumberBinding{&var, cell});
        } else {
            gauge.other_sources.push_back(&var);
        }
    });
}

void Panel::rebind_source_vars(int gauge) {
    LoadedGauge& loaded = gauges_[size_t(gauge)];
    loaded.number_sources.clear();
    loaded.other_sources.clear();
    loaded.refreshed_at = loaded.settled_at = NEVER_REFRESHED;
    for (ElementState& state : loaded.elements) bind_source_vars(loaded, *state.element);
}

void Panel::cut_runs(LoadedGauge& gauge) {
    for (size_t i = 0; i < gauge.elements.size(); ++i) {
        const int32_t kind = gauge.elements[i].kind;
        if (gauge.runs.empty() || gauge.runs.back().kind != kind)
            gauge.runs.push_back(ElementRun{kind, i, 0});
        ++gauge.runs.back().count;
    }
}

void Panel::attach_text_buffers(LoadedGauge& gauge) {
    for (ElementState& state : gauge.elements) {
        if (state.kind != ELEMENT_TYPE_STRING) continue;
        auto& buffer = gauge.text_buffers.emplace_back(new char[TEXT_BUFFER_SIZE]());
        auto* string = reinterpret_cast<ELEMENT_STRING*>(state.element);
        string->string = buffer.get();
        string->string_size = TEXT_BUFFER_SIZE;
        state.text = buffer.get();
    }
}

int32_t& Panel::publish_switch(const std::string& name) {
    for (auto& [existing, cell] : switches_)
        if (existing == name) return *cell;
    if (const std::string refusal = switch_refusal(name); !refusal.empty()) throw HostError(refusal);
    auto& entry = switches_.emplace_back(name, std::make_unique<int32_t>(0));
    registry_.publish(name, entry.second.get());
    return *entry.second;
}

void Panel::set_switch(const std::string& name, int32_t value) { publish_switch(name) = value; }

int Panel::gauge_index(std::string_view name) const {
    for (size_t i = 0; i < gauges_.size(); ++i)
        if (gauges_[i].module->name() == name) return int(i);
    return -1;
}

void Panel::call_service(int gauge, int32_t service_id) {
    current_gauge_ = gauge;
    service_gauge(gauges_[size_t(gauge)], service_id);
    current_gauge_ = -1;
}

void Panel::service_all(int32_t service_id) {
    for (int g = 0; g < gauge_count(); ++g) call_service(g, service_id);
}

std::string Panel::switch_refusal(const std::string& name) const {
    const std::string gauge = registry_.publisher(name);
    return gauge.empty() ? std::string() : "'" + name + "' is published by " + gauge + " on this panel: click its switch";
}

std::vector<std::string> Panel::host_switch_names() const {
    std::vector<std::string> names;
    for (const std::string& name : panel_switch_names())
        if (registry_.publisher(name).empty()) names.push_back(name);
    return names;
}

void Panel::start() {
    if (started_) return;
    started_ = true;
    for (int32_t id = PANEL_SERVICE_PRE_INITIALIZE; id <= PANEL_SERVICE_POST_INITIALIZE; ++id) service_all(id);
}

// Only the gauge's own calls can log an event, so the current gauge is set
// once for all of them.
void Panel::run_cycle() {
    ++cycle_;
    in_cycle_ = true;
    for (int g = 0; g < gauge_count(); ++g) {
        LoadedGauge& gauge = gauges_[size_t(g)];
        current_gauge_ = g;
        for (int32_t id = PANEL_SERVICE_PRE_UPDATE; id <= PANEL_SERVICE_PRE_DRAW; ++id) service_gauge(gauge, id);
        walk_gauge(gauge);
        service_gauge(gauge, PANEL_SERVICE_POST_DRAW);
    }
    current_gauge_ = -1;
    in_cycle_ = false;
}

void Panel::stop() {
    if (!installed_ || stopped_) return;
    stopped_ = true;
    service_all(PANEL_SERVICE_PRE_KILL);
    service_all(PANEL_SERVICE_POST_KILL);
}

// The walk is the hot path: it is compiled twice, with and without the
// observer, so that an unobserved walk carries no test for it per call.
void Panel::walk_elements(int gauge) {
    current_gauge_ = gauge;
    walk_gauge(gauges_[size_t(gauge)]);
    current_gauge_ = -1;
}

void Panel::walk_gauge(LoadedGauge& gauge) {
    if (observer_)
        walk_chain<true>(gauge);
    else
        walk_chain<false>(gauge);
}

// The callbacks read only their own element's variables and the token store
// does not change during the walk, so refreshing all of a gauge's variables
// first, in one flat pass, gives what refreshing each before its element does.
// Only the host writes these variables (a gauge's own lookup of an unchanged
// token writes what they already hold), so once settled they are left alone
// until a token is set.
void Panel::refresh_source_vars(LoadedGauge& gauge) const {
    const uint64_t changes = tokens_.changes();
    if (gauge.settled_at == changes) return;
    for (const NumberBinding& binding : gauge.number_sources) TokenStore::refresh(binding);
    for (MODULE_VAR* var : gauge.other_sources) tokens_.fill(*var);
    if (gauge.refreshed_at == changes) gauge.settled_at = changes;
    gauge.refreshed_at = changes;
}

template <bool Observed>
inline void Panel::take_result(ElementState& state, int position, int index, Channel channel, double value) {
    state.values[index] = value;
    if constexpr (Observed) {
        state.hidden = (state.element->image_flags & IMAGE_FLAG_HIDDEN) != 0;
        observer_(CallbackRecord{cycle_, current_gauge_, position, channel, value, state.hidden,
                                 state.kind == ELEMENT_TYPE_STRING ? state.text : nullptr});
    }
}

// The elements of one run, each with its callbacks in channel order. Unobserved,
// only the hidden flag the element's last callback left is kept.
// The states are walked by pointer: a callback may write anywhere, so an
// index into the gauge's vector would be read back from memory after each call.
template <bool Observed, typename E, auto... Callbacks>
inline void Panel::walk_run(ElementState* states, const ElementRun& run) {
    constexpr size_t count = sizeof...(Callbacks);
    ElementState* state = states + run.first;
    ElementState* const end = state + run.count;
    do {
        ELEMENT_HEADER* const element = state->element;
        auto* e = reinterpret_cast<E*>(element);
        if constexpr (count > 0) {
            int index = 0;
            ((take_result<Observed>(*state, int(state - states) + 1, index, channel_at(count, index),
                                    call(e, e->*Callbacks)),
              ++index),
             ...);
        }
        if constexpr (!Observed || count == 0)
            state->hidden = (element->image_flags & IMAGE_FLAG_HIDDEN) != 0;
    } while (++state != end);   // a run is never empty
}

template <bool Observed>
void Panel::walk_chain(LoadedGauge& gauge) {
    refresh_source_vars(gauge);
    ElementState* const states = gauge.elements.data();
    for (const ElementRun& run : gauge.runs) {
        switch (run.kind) {
        case ELEMENT_TYPE_NEEDLE: walk_run<Observed, ELEMENT_NEEDLE, &ELEMENT_NEEDLE::update_cb>(states, run); break;
        case ELEMENT_TYPE_STRING: walk_run<Observed, ELEMENT_STRING, &ELEMENT_STRING::update_cb>(states, run); break;
        case ELEMENT_TYPE_ICON: walk_run<Observed, ELEMENT_ICON, &ELEMENT_ICON::update_cb>(states, run); break;
        case ELEMENT_TYPE_SLIDER:
            walk_run<Observed, ELEMENT_SLIDER, &ELEMENT_SLIDER::update_x, &ELEMENT_SLIDER::update_y>(states, run);
            break;
        case ELEMENT_TYPE_MOVING_IMAGE:
            walk_run<Observed, ELEMENT_MOVING_IMAGE, &ELEMENT_MOVING_IMAGE::update_x, &ELEMENT_MOVING_IMAGE::update_y>(
                states, run);
            break;
        case ELEMENT_TYPE_SPRITE:
            walk_run<Observed, ELEMENT_SPRITE, &ELEMENT_SPRITE::update_x, &ELEMENT_SPRITE::update_y,
                     &ELEMENT_SPRITE::update_0>(states, run);
            break;
        default: walk_run<Observed, ELEMENT_HEADER>(states, run); break;
        }
    }
}

const MOUSERECT* Panel::hit_test(int gauge, int32_t x, int32_t y) const {
    const GAUGEHDR& header = *gauges_[size_t(gauge)].module->linkage().gauge_header_list[0];
    int entries = 0;
    for (const MOUSERECT* rect = header.mouse_rect;
         rect->rect_type != MOUSE_RECT_EOL && entries < GaugeModule::MAX_MOUSE_ENTRIES; ++rect, ++entries) {
        if (rect->rect_type != MOUSE_RECT_CHILD) continue;
        const PIXBOX& box = rect->relative_box;
        // 64-bit sums: a box at the edge of the 32-bit range must not wrap.
        if (x >= box.x && int64_t(x) < int64_t(box.x) + box.w && y >= box.y && int64_t(y) < int64_t(box.y) + box.h)
            return rect;
    }
    return nullptr;
}

bool Panel::click(int gauge, int32_t x, int32_t y) {
    if (click_observer_) click_observer_(gauge, x, y);
    const MOUSERECT* rect = hit_test(gauge, x, y);
    if (!rect) return false;
    current_gauge_ = gauge;
    PIXPOINT point{x - rect->relative_box.x, y - rect->relative_box.y};
    rect->mouse_function(&point, rect->mouse_flags);
    current_gauge_ = -1;
    return true;
}

void Panel::on_initialize_var_by_name(MODULE_VAR* var, const char* name) { var->var_ptr = registry_.bind(name); }

int32_t Panel::on_register_var_by_name(void* storage, int32_t, const char* name) {
    const std::string publisher = current_gauge_ >= 0 ? gauges_[size_t(current_gauge_)].module->name() : "";
    registry_.publish(name, static_cast<int32_t*>(storage), publisher);
    return 1;
}

void Panel::on_unregister_var_by_name(const char* name) { registry_.withdraw(name); }

int32_t Panel::on_trigger_key_event(uint32_t event_id, uint32_t value) {
    log_event("key", std::to_string(event_id) + ":" + std::to_string(value));
    if (key_handler_) key_handler_(event_id, value);
    return 1;
}

void Panel::on_play_sound(const char* path) {
    const std::string text = path ? std::string(path, strnlen(path, 1024)) : std::string();
    log_event("sound", text);
    if (sound_handler_) sound_handler_(text);
}

void Panel::log_event(std::string kind, std::string detail) {
    const std::string gauge = current_gauge_ >= 0 ? gauges_[size_t(current_gauge_)].module->name() : std::string();
    events_.push_back(Event{in_cycle_ ? cycle_ : cycle_ + 1, gauge, std::move(kind), std::move(detail)});
}

}  // namespace panelhost

#if !defined(_WIN32)
// The gauges' sound call, resolved from the host when a module is loaded.
extern "C" __attribute__((visibility("default"))) int PlaySoundA(const char* sound, void*, unsigned long) {
    if (panelhost::active_panel) panelhost::active_panel->on_play_sound(sound);
    return 1;
}
#endif
