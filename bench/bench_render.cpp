// The picture of the whole panel, with the bitmaps decoded once beforehand
// as the renderer does: drawn whole at scales 1 to 4 with the aircraft moving
// (every needle, rose and symbol at another angle each picture), and with no
// gauge changed (every gauge's kept picture reused). Goal: the whole panel
// drawn anew in under 1 ms at scale 1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "goal_table.h"
#include "panel.h"
#include "panel_renderer.h"

namespace {

using panelbench::Goal;
using panelbench::GoalRegistration;

const GoalRegistration goal(Goal{"BM_RenderPanelPicture", "", true, 1.0, "ms"});

using panelhost::Panel;
using panelhost::PanelRenderer;

// A busy moment: engines at climb thrust, the altimeter near its selected
// altitude, the speeds unit and the map display showing live values.
void set_climb_state(Panel& panel) {
    for (const std::string& name : panelhost::panel_switch_names()) panel.publish_switch(name);
    const std::pair<const char*, int32_t> switches[] = {{"power", 1}, {"clb", 1}, {"irs", 3}, {"navaid", 1},
                                                        {"rangeb", 2}, {"mfd", 2}, {"groundspeed", 320}};
    for (const auto& [name, value] : switches) panel.set_switch(name, value);
    const std::pair<int32_t, double> tokens[] = {
        {token_number("eng1_epr"), 1.2},  {token_number("eng1_running"), 20},    {token_number("eng2_epr"), 1.19}, {token_number("eng2_running"), 20},   {token_number("altitude"), 9000},  {token_number("baro_mb"), 1013}, {token_number("baro_inhg"), 29.92},
        {token_number("altimeter_available"), 1},    {token_number("selected_altitude"), 10000},  {token_number("fuel_weight"), 30000}, {token_number("heading"), 90},   {token_number("selected_heading"), 120},   {token_number("nav1_course"), 100}, {token_number("nav1_signal"), 50},
        {token_number("nav2_signal"), 50},    {token_number("nav1_dme"), 10},     {token_number("nav2_dme"), 15},    {token_number("nav1_relative_bearing"), 30},   {token_number("nav2_relative_bearing"), -40},   {token_number("wind_speed"), 30},  {token_number("wind_direction"), 200},
        {token_number("ias"), 250},   {token_number("ground_speed"), 200},   {token_number("waypoint_distance"), 37000}, {token_number("cross_track"), 1850}, {token_number("desired_track"), 100}, {token_number("vertical_speed"), 500},  {token_number("gmt_hour"), 14},
        {token_number("gmt_minute"), 25},     {token_number("mach"), 12000},  {token_number("outside_air_temperature"), -10},
    };
    for (const auto& [token, value] : tokens) panel.tokens().set_number(token, value);
    panel.tokens().set_text(token_number("waypoint_id"), "BOSOX");
}

struct Bench {
    std::unique_ptr<Panel> panel;
    std::unique_ptr<PanelRenderer> renderer;
};

// One panel per process (the modules' state is process-wide).
Bench& bench() {
    static Bench b = [] {
        Bench made;
        made.panel = std::make_unique<Panel>(panelhost::default_panel_order(), PANEL_MODULE_DIR);
        set_climb_state(*made.panel);
        made.panel->start();
        made.panel->run_cycle();
        made.panel->run_cycle();
        made.renderer = std::make_unique<PanelRenderer>(*made.panel, PANEL_ART_DIR, std::nullopt, PANEL_ART_SETS_DIR);
        return made;
    }();
    return b;
}

// The aircraft turning, climbing and changing thrust: picture `frame` shows
// the needles, roses and map symbols at angles of their own (a heading step
// of 7.3 degrees goes round through every angle, not only whole ones). The
// flight repeats every 3600 pictures, so that a run of any length sees the
// same mix of states.
void move_aircraft(Panel& panel, long frame, double heading_step) {
    const double t = double(frame % 3600);
    panel.tokens().set_number(token_number("altitude"), 9000 + 7.3 * t);
    panel.tokens().set_number(token_number("heading"), std::fmod(90 + heading_step * t, 360));
    panel.tokens().set_number(token_number("selected_heading"), std::fmod(120 + 0.9 * t, 360));
    panel.tokens().set_number(token_number("wind_direction"), std::fmod(200 + 3.1 * t, 360));
    panel.tokens().set_number(token_number("eng1_epr"), 1.1 + 0.1 * std::sin(t / 5));
    panel.tokens().set_number(token_number("eng2_epr"), 1.1 + 0.1 * std::cos(t / 7));
    panel.tokens().set_number(token_number("fuel_weight"), 30000 - 3 * t);
    panel.run_cycle();
}

// Every gauge drawn anew, each picture after a panel cycle with new values
// (the cycle itself is not timed).
void render_whole(benchmark::State& state, double scale) {
    Bench& b = bench();
    long frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        move_aircraft(*b.panel, ++frame, 7.3);
        b.renderer->discard_pictures();
        state.ResumeTiming();
        const panelhost::Image& image = b.renderer->render_panel(scale);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.counters["bitmaps"] = double(b.renderer->bitmap_count());
}

void BM_RenderPanelPicture(benchmark::State& state) { render_whole(state, 1.0); }
BENCHMARK(BM_RenderPanelPicture)->Unit(benchmark::kMillisecond);
// The same at the larger scales a viewer asks for.
void BM_RenderPanelPictureAtScale(benchmark::State& state) { render_whole(state, double(state.range(0))); }
BENCHMARK(BM_RenderPanelPictureAtScale)->DenseRange(2, 4)->ArgName("scale")->Unit(benchmark::kMillisecond);
// Between whole scales (a screen of 1.5 or 2.5 pixels a point), in eighths:
// the nearest set is filtered as it is drawn.
void BM_RenderPanelPictureAtEighths(benchmark::State& state) { render_whole(state, double(state.range(0)) / 8); }
BENCHMARK(BM_RenderPanelPictureAtEighths)->Arg(12)->Arg(20)->ArgName("eighths")->Unit(benchmark::kMillisecond);

// No gauge changed since the last picture.
void BM_RenderUnchangedPanelPicture(benchmark::State& state) {
    Bench& b = bench();
    b.renderer->render_panel(1.0);
    for (auto _ : state) {
        const panelhost::Image& image = b.renderer->render_panel(1.0);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_RenderUnchangedPanelPicture)->Unit(benchmark::kMicrosecond);

// The aircraft moving: every frame runs a panel cycle with new values, so
// needles turn, drums roll and the texts change; the gauges that did not
// change keep their pictures.
void BM_RenderMovingPanelPicture(benchmark::State& state) {
    Bench& b = bench();
    long frame = 0;
    for (auto _ : state) {
        move_aircraft(*b.panel, ++frame, 0.7);
        const panelhost::Image& image = b.renderer->render_panel(1.0);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_RenderMovingPanelPicture)->Unit(benchmark::kMillisecond);

// Each gauge alone, to see where a picture's time goes.
void BM_RenderGauge(benchmark::State& state) {
    Bench& b = bench();
    const int gauge = int(state.range(0));
    for (auto _ : state) {
        panelhost::Image image = b.renderer->render_gauge(gauge, 1.0);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.SetLabel(b.panel->gauge(gauge).name());
}
BENCHMARK(BM_RenderGauge)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
