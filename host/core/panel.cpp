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

// The source variables of an element, in the order they are refreshed.
void collect_source_vars(ElementState& state) {
    auto add = [&state](MODULE_VAR& var) { state.sources[state.source_count++] = &var; };
    ELEMENT_HEADER* element = state.element;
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

template <typename E, typename CB>
double call(E* element, CB cb) {
    return cb ? cb(element) : 0.0;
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
        loaded.module = GaugeModule::open(modules_dir / (name + ".gau"));
        loaded.header = &loaded.module->header();
#if defined(_WIN32)
        redirect_import(loaded.module->handle(), "winmm.dll", "PlaySoundA", reinterpret_cast<void*>(&play_sound_in_host),
                        loaded.module->file());
#endif
        for (ELEMENT_HEADER* element : element_chain(loaded.module->root())) {
            ElementState& state = loaded.elements.emplace_back();
            state.element = element;
            state.kind = element->element_type;
            collect_source_vars(state);
        }
        attach_text_buffers(loaded);
        gauges_.push_back(std::move(loaded));
    }
    active_panel = this;
    for (LoadedGauge& g : gauges_) g.module->import_table().panels_entry.fn_ptr = &panel_operations;
}

Panel::~Panel() {
    stop();
    active_panel = nullptr;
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
    GAUGEHDR* header = gauges_[size_t(gauge)].header;
    header->gauge_callback(header, service_id, 0);
    current_gauge_ = -1;
}

void Panel::service_all(int32_t service_id) {
    for (int g = 0; g < gauge_count(); ++g) call_service(g, service_id);
}

void Panel::start() {
    if (started_) return;
    started_ = true;
    for (int32_t id = PANEL_SERVICE_PRE_QUERY; id <= PANEL_SERVICE_POST_INITIALIZE; ++id) service_all(id);
}

void Panel::run_cycle() {
    ++cycle_;
    in_cycle_ = true;
    for (int g = 0; g < gauge_count(); ++g) {
        for (int32_t id = PANEL_SERVICE_PRE_UPDATE; id <= PANEL_SERVICE_PRE_DRAW; ++id) call_service(g, id);
        walk_elements(g);
        call_service(g, PANEL_SERVICE_POST_DRAW);
    }
    in_cycle_ = false;
}

void Panel::stop() {
    if (!started_ || stopped_) return;
    stopped_ = true;
    service_all(PANEL_SERVICE_PRE_KILL);
    service_all(PANEL_SERVICE_POST_KILL);
}

// The walk is the hot path: it is compiled twice, with and without the
// observer, so that an unobserved walk carries no test for it per call.
void Panel::walk_elements(int gauge) {
    current_gauge_ = gauge;
    if (observer_)
        walk_chain<true>(gauges_[size_t(gauge)]);
    else
        walk_chain<false>(gauges_[size_t(gauge)]);
    current_gauge_ = -1;
}

namespace {

// Most source variables name no token: they read 0, and filling one that
// already holds 0 in both halves changes nothing (writes are most of the
// walk's cost), so only those are skipped.
bool reads_zero_already(const MODULE_VAR& var) {
    uint64_t value_bits = 0, old_bits = 0;
    static_assert(sizeof(VAR_VALUE) == sizeof(uint64_t));
    std::memcpy(&value_bits, &var.var_value, sizeof value_bits);
    std::memcpy(&old_bits, &var.var_old, sizeof old_bits);
    return (uint64_t(uint32_t(var.id)) | value_bits | old_bits) == 0;
}

}  // namespace

template <bool Observed>
void Panel::walk_chain(LoadedGauge& gauge) {
    ElementState* const first = gauge.elements.data();
    ElementState* const last = first + gauge.elements.size();
    for (ElementState* state = first; state != last; ++state) {
        for (int i = 0; i < state->source_count; ++i)
            if (!reads_zero_already(*state->sources[i])) tokens_.fill(*state->sources[i]);
        walk_callbacks<Observed>(*state, int(state - first) + 1);
    }
}

template <bool Observed>
inline void Panel::walk_callbacks(ElementState& state, int position) {
    ELEMENT_HEADER* element = state.element;
    auto channel = [&](int index, Channel name, double value) {
        state.values[index] = value;
        state.hidden = (element->image_flags & IMAGE_FLAG_HIDDEN) != 0;
        if constexpr (Observed)
            observer_(CallbackRecord{cycle_, current_gauge_, position, name, value, state.hidden,
                                     state.kind == ELEMENT_TYPE_STRING ? state.text : nullptr});
    };
    switch (state.kind) {
    case ELEMENT_TYPE_NEEDLE: {
        auto* e = reinterpret_cast<ELEMENT_NEEDLE*>(element);
        channel(0, Channel::value, call(e, e->update_cb));
        break;
    }
    case ELEMENT_TYPE_STRING: {
        auto* e = reinterpret_cast<ELEMENT_STRING*>(element);
        channel(0, Channel::value, call(e, e->update_cb));
        break;
    }
    case ELEMENT_TYPE_ICON: {
        auto* e = reinterpret_cast<ELEMENT_ICON*>(element);
        channel(0, Channel::value, call(e, e->update_cb));
        break;
    }
    case ELEMENT_TYPE_SLIDER: {
        auto* e = reinterpret_cast<ELEMENT_SLIDER*>(element);
        channel(0, Channel::x, call(e, e->update_x));
        channel(1, Channel::y, call(e, e->update_y));
        break;
    }
    case ELEMENT_TYPE_MOVING_IMAGE: {
        auto* e = reinterpret_cast<ELEMENT_MOVING_IMAGE*>(element);
        channel(0, Channel::x, call(e, e->update_x));
        channel(1, Channel::y, call(e, e->update_y));
        break;
    }
    case ELEMENT_TYPE_SPRITE: {
        auto* e = reinterpret_cast<ELEMENT_SPRITE*>(element);
        channel(0, Channel::x, call(e, e->update_x));
        channel(1, Channel::y, call(e, e->update_y));
        channel(2, Channel::angle, call(e, e->update_0));
        break;
    }
    default: state.hidden = (element->image_flags & IMAGE_FLAG_HIDDEN) != 0; break;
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
    registry_.publish(name, static_cast<int32_t*>(storage));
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
