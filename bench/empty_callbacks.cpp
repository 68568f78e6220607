/*
 * Overwrites the callback pointers in a loaded panel's gauge headers and elements with functions
 * that do nothing. A cycle run afterwards still makes the calls, so what it costs is the walk
 * around them.
 */
#include "empty_callbacks.h"

namespace panelbench {
namespace {

void empty_service(GAUGEHDR*, int32_t, uint32_t) {}
// The field assigned to decides E, so one template fits the callback type of each element kind
// below without casting a function pointer.
template <typename E>
double empty_callback(E*) {
    return 0.0;
}

}  // namespace

void replace_callbacks_with_empty_ones(panelhost::Panel& panel) {
    for (int g = 0; g < panel.gauge_count(); ++g) {
        panel.gauge(g).header().gauge_callback = empty_service;
        for (const panelhost::ElementState& state : panel.elements(g)) {
            ELEMENT_HEADER* e = state.element;
            // The type tag says which structure the header belongs to, so a cast holds only under
            // its own case. A slot that was null is filled too.
            switch (e->element_type) {
            case ELEMENT_TYPE_NEEDLE: reinterpret_cast<ELEMENT_NEEDLE*>(e)->update_cb = empty_callback; break;
            case ELEMENT_TYPE_STRING: reinterpret_cast<ELEMENT_STRING*>(e)->update_cb = empty_callback; break;
            case ELEMENT_TYPE_ICON: reinterpret_cast<ELEMENT_ICON*>(e)->update_cb = empty_callback; break;
            case ELEMENT_TYPE_SLIDER: {
                auto* s = reinterpret_cast<ELEMENT_SLIDER*>(e);
                s->update_x = s->update_y = empty_callback;
                break;
            }
            case ELEMENT_TYPE_MOVING_IMAGE: {
                auto* m = reinterpret_cast<ELEMENT_MOVING_IMAGE*>(e);
                m->update_x = m->update_y = empty_callback;
                break;
            }
            case ELEMENT_TYPE_SPRITE: {
                auto* s = reinterpret_cast<ELEMENT_SPRITE*>(e);
                s->update_x = s->update_y = s->update_0 = empty_callback;
                break;
            }
            default: break;
            }
        }
    }
}

}  // namespace panelbench
