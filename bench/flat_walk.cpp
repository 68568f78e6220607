/*
 * Walks a panel's gauges in a bare loop that calls their code and adds up the results. The
 * constructor copies header and element pointers into plain arrays, which run_cycle() uses
 * together with the panel's source bindings. The pointers still belong to the panel, so it has to
 * outlive the walk. Callbacks are looked up at each call, so replacing them after construction
 * takes effect too.
 */
#include "flat_walk.h"

namespace panelbench {
namespace {

// An element without a callback adds nothing to the sum.
template <typename E, typename CB>
double call(E* element, CB cb) {
    return cb ? cb(element) : 0.0;
}

}  // namespace

FlatWalk::FlatWalk(panelhost::Panel& panel) : panel_(panel) {
    for (int g = 0; g < panel.gauge_count(); ++g) {
        Gauge& gauge = gauges_.emplace_back(Gauge{&panel.gauge(g).header(), {}});
        for (const panelhost::ElementState& state : panel.elements(g)) gauge.elements.push_back(state.element);
    }
}

double FlatWalk::call_element(ELEMENT_HEADER* element) {
    switch (element->element_type) {
    case ELEMENT_TYPE_NEEDLE: {
        auto* e = reinterpret_cast<ELEMENT_NEEDLE*>(element);
        return call(e, e->update_cb);
    }
    case ELEMENT_TYPE_STRING: {
        auto* e = reinterpret_cast<ELEMENT_STRING*>(element);
        return call(e, e->update_cb);
    }
    case ELEMENT_TYPE_ICON: {
        auto* e = reinterpret_cast<ELEMENT_ICON*>(element);
        return call(e, e->update_cb);
    }
    case ELEMENT_TYPE_SLIDER: {
        auto* e = reinterpret_cast<ELEMENT_SLIDER*>(element);
        // A statement of its own fixes the order, x before y; C++ leaves open which operand of +
        // is evaluated first.
        const double x = call(e, e->update_x);
        return x + call(e, e->update_y);
    }
    case ELEMENT_TYPE_MOVING_IMAGE: {
        auto* e = reinterpret_cast<ELEMENT_MOVING_IMAGE*>(element);
        const double x = call(e, e->update_x);
        return x + call(e, e->update_y);
    }
    case ELEMENT_TYPE_SPRITE: {
        auto* e = reinterpret_cast<ELEMENT_SPRITE*>(element);
        const double x = call(e, e->update_x);
        const double y = call(e, e->update_y);
        return x + y + call(e, e->update_0);
    }
    default: return 0.0;
    }
}

void FlatWalk::run_cycle() {
    for (size_t g = 0; g < gauges_.size(); ++g) {
        GAUGEHDR* header = gauges_[g].header;
        for (int32_t id = PANEL_SERVICE_PRE_UPDATE; id <= PANEL_SERVICE_PRE_DRAW; ++id) header->gauge_callback(header, id, 0);
        // Sources are refreshed after the services up to PRE_DRAW and before the update callbacks,
        // which thus work on values taken in this cycle.
        for (const panelhost::NumberBinding& binding : panel_.number_sources(int(g))) panelhost::TokenStore::refresh(binding);
        for (MODULE_VAR* var : panel_.other_sources(int(g))) panel_.tokens().fill(*var);
        for (ELEMENT_HEADER* element : gauges_[g].elements) sum_ += call_element(element);
        header->gauge_callback(header, PANEL_SERVICE_POST_DRAW, 0);
    }
}

}  // namespace panelbench
