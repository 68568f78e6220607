// One full panel cycle, logic only: every gauge's services, the element walk
// with every update callback, values refreshed. Each is judged against the
// flat walk (flat_walk.h) with the same callbacks, run in the same program;
// the floors replace every callback with an empty one, so what is left is
// the host's own walk.
#include <cmath>

#include <benchmark/benchmark.h>

#include "bench_panel.h"
#include "empty_callbacks.h"
#include "flat_walk.h"
#include "floor_summary.h"

namespace {

using panelbench::FlatWalk;
using panelbench::Goal;
using panelbench::GoalRegistration;

const GoalRegistration goals[] = {
    GoalRegistration(Goal{"BM_PanelCycle", "BM_FlatWalk", "", true, 1.3, ""}),
    GoalRegistration(Goal{"BM_PanelCycleMoving", "BM_FlatWalkMoving", "", true, 1.2, ""}),
    GoalRegistration(Goal{"BM_PanelCycleFloor", "BM_FlatWalkFloor", "", true, 0, ""}),
    GoalRegistration(Goal{"BM_PanelCycleFloor", "", "", true, 0.6, "us"}),
};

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

// Runs `cycle` on a panel in flight, moving the aircraft first when asked.
template <typename Cycle>
void run_cycles(benchmark::State& state, panelhost::Panel& panel, bool moving, Cycle cycle) {
    double t = 0;
    for (auto _ : state) {
        if (moving) {
            t += 1.0 / 18.0;
            move_aircraft(panel.tokens(), t);
        }
        cycle();
        panel.clear_events();
    }
    state.counters["gauges"] = panel.gauge_count();
}

void host_cycles(benchmark::State& state, bool moving, bool empty) {
    auto panel = panelbench::panel_in_flight();
    if (empty) panelbench::replace_callbacks_with_empty_ones(*panel);
    run_cycles(state, *panel, moving, [&] { panel->run_cycle(); });
}

void flat_cycles(benchmark::State& state, bool moving, bool empty) {
    auto panel = panelbench::panel_in_flight();
    if (empty) panelbench::replace_callbacks_with_empty_ones(*panel);
    FlatWalk walk(*panel);
    run_cycles(state, *panel, moving, [&] { walk.run_cycle(); });
    benchmark::DoNotOptimize(walk.sum());
}

void BM_PanelCycle(benchmark::State& state) { host_cycles(state, false, false); }
void BM_FlatWalk(benchmark::State& state) { flat_cycles(state, false, false); }
void BM_PanelCycleMoving(benchmark::State& state) { host_cycles(state, true, false); }
void BM_FlatWalkMoving(benchmark::State& state) { flat_cycles(state, true, false); }
void BM_PanelCycleFloor(benchmark::State& state) { host_cycles(state, false, true); }
void BM_FlatWalkFloor(benchmark::State& state) { flat_cycles(state, false, true); }

BENCHMARK(BM_PanelCycle);
BENCHMARK(BM_FlatWalk);
BENCHMARK(BM_PanelCycleMoving);
BENCHMARK(BM_FlatWalkMoving);
BENCHMARK(BM_PanelCycleFloor);
BENCHMARK(BM_FlatWalkFloor);

}  // namespace
