// One full panel cycle, logic only: every gauge's services, the element walk
// with every update callback, values refreshed; with the panel still and with
// the aircraft moving. A figure, not a goal: the cycle's budget is 55.6 ms.
#include <cmath>

#include <benchmark/benchmark.h>

#include "bench_panel.h"

namespace {

// Altitude, heading, airspeed and the engines change every cycle, so texts
// are reformatted and drums recomputed.
void move_aircraft(panelhost::TokenStore& tokens, double t) {
    tokens.set_number(token_number("altitude"), 9500 + 10 * t);
    tokens.set_number(token_number("heading"), std::fmod(100 + t, 360.0));
    tokens.set_number(token_number("ias"), 250 + std::fmod(t, 7.0));
    tokens.set_number(token_number("eng1_epr"), 1.2 + std::fmod(t, 0.1));
    tokens.set_number(token_number("eng2_epr"), 1.2 + std::fmod(t, 0.1));
    tokens.set_number(token_number("waypoint_distance"), 50000 - 100 * t);
}

void run_cycles(benchmark::State& state, bool moving) {
    auto panel = panelbench::panel_in_flight();
    double t = 0;
    for (auto _ : state) {
        if (moving) {
            t += 1.0 / 18.0;
            move_aircraft(panel->tokens(), t);
        }
        panel->run_cycle();
        panel->clear_events();
    }
    state.counters["gauges"] = panel->gauge_count();
}

void BM_PanelCycle(benchmark::State& state) { run_cycles(state, false); }
void BM_PanelCycleMoving(benchmark::State& state) { run_cycles(state, true); }

BENCHMARK(BM_PanelCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanelCycleMoving)->Unit(benchmark::kMicrosecond);

}  // namespace
