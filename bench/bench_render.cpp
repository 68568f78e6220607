// The picture of the whole panel, with the bitmaps decoded once beforehand
// as the renderer does: drawn whole at scale 1 and 2, and with no gauge
// changed (every gauge's kept picture reused). The floor is a copy of the
// picture's pixels (what handing a finished picture on costs at the least).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "floor_summary.h"
#include "panel.h"
#include "panel_renderer.h"

namespace {

using panelbench::Goal;
using panelbench::GoalRegistration;

const GoalRegistration goals[] = {
    GoalRegistration(Goal{"BM_RenderPanelPicture", "BM_CopyPanelFramePixels", "", true, 8, ""}),
    GoalRegistration(Goal{"BM_RenderPanelPictureScale2", "BM_RenderPanelPicture", "", true, 4.5, ""}),
    GoalRegistration(Goal{"BM_RenderUnchangedPanelPicture", "BM_CopyPanelFramePixels", "", true, 2, ""}),
    GoalRegistration(Goal{"BM_RenderMovingPanelFrame", "BM_CopyPanelFramePixels", "", true, 0, ""}),
};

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
        {0x276, 1.2},  {0x271, 20},    {0x289, 1.19}, {0x284, 20},   {0x4a, 9000},  {0x4b, 1013}, {0x4c, 29.92},
        {0x301, 1},    {0x6d, 10000},  {0x317, 30000}, {0x51, 90},   {0x6b, 120},   {0x356, 100}, {0x31, 50},
        {0x3a, 50},    {0x1f, 10},     {0x23, 15},    {0x226, 30},   {0x3b, -40},   {0x157, 30},  {0x158, 200},
        {0x3d, 250},   {0x340, 200},   {0x343, 37000}, {0x345, 1850}, {0x34f, 100}, {0x41, 500},  {0x6, 14},
        {0x7, 25},     {0x40, 12000},  {0x155, -10},
    };
    for (const auto& [token, value] : tokens) panel.tokens().set_number(token, value);
    panel.tokens().set_text(0x347, "BOSOX");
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
        made.renderer = std::make_unique<PanelRenderer>(*made.panel, PANEL_ART_DIR);
        return made;
    }();
    return b;
}

// Every gauge drawn anew.
void render_whole(benchmark::State& state, double scale) {
    Bench& b = bench();
    for (auto _ : state) {
        b.renderer->discard_pictures();
        panelhost::Image image = b.renderer->render_panel(scale);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.counters["bitmaps"] = double(b.renderer->bitmap_count());
}

void BM_RenderPanelPicture(benchmark::State& state) { render_whole(state, 1.0); }
BENCHMARK(BM_RenderPanelPicture)->Unit(benchmark::kMillisecond);
void BM_RenderPanelPictureScale2(benchmark::State& state) { render_whole(state, 2.0); }
BENCHMARK(BM_RenderPanelPictureScale2)->Unit(benchmark::kMillisecond);

// No gauge changed since the last picture.
void BM_RenderUnchangedPanelPicture(benchmark::State& state) {
    Bench& b = bench();
    b.renderer->render_panel(1.0);
    for (auto _ : state) {
        panelhost::Image image = b.renderer->render_panel(1.0);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_RenderUnchangedPanelPicture)->Unit(benchmark::kMillisecond);

// The yardstick: a copy of one frame's pixels (what handing a finished
// frame on costs at the least).
void BM_CopyPanelFramePixels(benchmark::State& state) {
    const panelhost::Image frame = bench().renderer->render_panel(1.0);
    for (auto _ : state) {
        panelhost::Image copy = frame;
        benchmark::DoNotOptimize(copy.pixels.data());
    }
    state.counters["pixels"] = double(frame.pixels.size());
}
BENCHMARK(BM_CopyPanelFramePixels)->Unit(benchmark::kMillisecond);

// The aircraft moving: every frame runs a panel cycle with new values, so
// needles turn, drums roll and the texts change; the gauges that did not
// change keep their pictures.
void BM_RenderMovingPanelFrame(benchmark::State& state) {
    Bench& b = bench();
    double t = 0;
    for (auto _ : state) {
        t += 1;
        b.panel->tokens().set_number(0x4a, 9000 + 7.3 * t);
        b.panel->tokens().set_number(0x51, std::fmod(90 + 0.7 * t, 360));
        b.panel->tokens().set_number(0x276, 1.1 + 0.1 * std::sin(t / 50));
        b.panel->tokens().set_number(0x317, 30000 - 3 * t);
        b.panel->run_cycle();
        panelhost::Image image = b.renderer->render_panel(1.0);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_RenderMovingPanelFrame)->Unit(benchmark::kMillisecond);

// Each gauge alone, to see where a frame's time goes.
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
