// One full panel cycle, logic only: every gauge's services, the element walk
// with every update callback, values refreshed. The floor is the same walk
// with every callback replaced by an empty one, so the difference is what the
// gauges' own code costs.
#include <cmath>

#include <benchmark/benchmark.h>

#include "bench_panel.h"

namespace {

void empty_service(GAUGEHDR*, int32_t, uint32_t) {}
template <typename E>
double empty_callback(E*) {
    return 0.0;
}

// Points every callback of every loaded gauge at an empty function. The
// module is unloaded with the panel, so the change dies with it.
void replace_callbacks_with_empty_ones(panelhost::Panel& panel) {
    for (int g = 0; g < panel.gauge_count(); ++g) {
        panel.gauge(g).header().gauge_callback = empty_service;
        for (const panelhost::ElementState& state : panel.elements(g)) {
            ELEMENT_HEADER* e = state.element;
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

void run_cycles(benchmark::State& state, panelhost::Panel& panel) {
    for (auto _ : state) {
        panel.run_cycle();
        panel.clear_events();
    }
    state.counters["gauges"] = panel.gauge_count();
}

void BM_PanelCycle(benchmark::State& state) {
    auto panel = panelbench::panel_in_flight();
    run_cycles(state, *panel);
}
BENCHMARK(BM_PanelCycle);

// The same with the aircraft moving: altitude, heading, airspeed and the
// engines change every cycle, so texts are reformatted and drums recomputed.
void BM_PanelCycleMoving(benchmark::State& state) {
    auto panel = panelbench::panel_in_flight();
    double t = 0;
    for (auto _ : state) {
        t += 1.0 / 18.0;
        auto& tokens = panel->tokens();
        tokens.set_number(token_number("altitude"), 9500 + 10 * t);
        tokens.set_number(token_number("heading"), std::fmod(100 + t, 360.0));
        tokens.set_number(token_number("ias"), 250 + std::fmod(t, 7.0));
        tokens.set_number(token_number("eng1_epr"), 1.2 + std::fmod(t, 0.1));
        tokens.set_number(token_number("eng2_epr"), 1.2 + std::fmod(t, 0.1));
        tokens.set_number(token_number("waypoint_distance"), 50000 - 100 * t);
        panel->run_cycle();
        panel->clear_events();
    }
}
BENCHMARK(BM_PanelCycleMoving);

void BM_PanelCycleFloor(benchmark::State& state) {
    auto panel = panelbench::panel_in_flight();
    replace_callbacks_with_empty_ones(*panel);
    run_cycles(state, *panel);
}
BENCHMARK(BM_PanelCycleFloor);

}  // namespace
