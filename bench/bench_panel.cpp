#include "bench_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace panelbench {
namespace {

struct TokenValue {
    int32_t token;
    double base;
    double swing;   // amplitude of a slow sine over the flight
};

// A token of each kind the gauges read, at values of a flight in progress.
const TokenValue flight_tokens[] = {
    {0x6, 14, 0},       {0x7, 30, 29},       {0x1f, 25, 20},    {0x23, 40, 30},    {0x28, 0, 60},
    {0x29, 0, 60},      {0x2c, 0.5, 0.6},    {0x31, 50, 40},    {0x3a, 50, 40},    {0x3b, 180, 170},
    {0x3c, 0, 0},       {0x3d, 250, 40},     {0x40, 12000, 2000}, {0x41, 0, 2000}, {0x4a, 9500, 800},
    {0x4b, 1013, 5},    {0x4c, 29.92, 0.15}, {0x51, 180, 179},  {0x6b, 90, 80},    {0x6d, 10000, 0},
    {0x11a, 0, 0},      {0x12f, 2000, 300},  {0x130, 2000, 300}, {0x155, -10, 20}, {0x157, 30, 25},
    {0x158, 270, 80},   {0x226, 45, 40},     {0x228, 10, 8},    {0x271, 60, 0},    {0x276, 1.2, 0.1},
    {0x284, 60, 0},     {0x289, 1.2, 0.1},   {0x301, 1, 0},     {0x317, 26000, 3000}, {0x33e, 0.1, 0},
    {0x340, 140, 30},   {0x343, 50000, 40000}, {0x345, 0, 900}, {0x34f, 90, 60},   {0x355, 1, 0},
    {0x356, 100, 90},
};

const std::pair<const char*, int32_t> cruise_switches[] = {
    {"power", 1}, {"stbypoweron", 0}, {"vf", 1}, {"groundspeed", 280}, {"toga", 0}, {"clb", 0},
    {"crz", 1},   {"con", 0},         {"rangeb", 2}, {"mfd", 2},       {"navaid", 1}, {"irs", 3},
};

double token_at(const TokenValue& t, int cycle) { return t.base + t.swing * std::sin(cycle * 0.001 + t.token); }

}  // namespace

const std::vector<std::string>& built_gauges() {
    static const std::vector<std::string> gauges = [] {
        const std::string list = PANEL_BENCH_GAUGES;
        std::vector<std::string> ordered;
        for (const std::string& name : panelhost::default_panel_order())
            if (("," + list + ",").find("," + name + ",") != std::string::npos) ordered.push_back(name);
        return ordered;
    }();
    return gauges;
}

std::unique_ptr<panelhost::Panel> panel_in_flight() {
    auto panel = std::make_unique<panelhost::Panel>(built_gauges(), PANEL_MODULE_DIR);
    for (const auto& [name, value] : cruise_switches) panel->set_switch(name, value);
    for (const TokenValue& t : flight_tokens) panel->tokens().set_number(t.token, token_at(t, 0));
    panel->tokens().set_integer(panelhost::TOKEN_NAV1_FREQUENCY, 0x1130);
    panel->tokens().set_text(panelhost::TOKEN_WAYPOINT_ID, "WPT01");
    panel->start();
    panel->run_cycle();
    return panel;
}

namespace {

// A trace of the flight's tokens, the cruise switches and the two tokens of
// other forms; `write_row(out, c)` writes row c's cells in that order.
template <typename WriteRow>
void write_trace(const std::string& path, int cycles, WriteRow write_row) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return;
    for (const TokenValue& t : flight_tokens) std::fprintf(out, "0x%x,", unsigned(t.token));
    for (const auto& [name, value] : cruise_switches) std::fprintf(out, "%s,", name);
    std::fprintf(out, "0x18,0x347\n");
    for (int c = 0; c < cycles; ++c) write_row(out, c);
    std::fclose(out);
}

}  // namespace

void write_flight_trace(const std::string& path, int cycles) {
    write_trace(path, cycles, [](std::FILE* out, int c) {
        for (const TokenValue& t : flight_tokens) std::fprintf(out, "%.6g,", token_at(t, c));
        for (const auto& [name, value] : cruise_switches) std::fprintf(out, "%d,", c == 0 ? value : value + (c / 5000) % 2);
        std::fprintf(out, "0x1130,WPT%02d\n", (c / 3600) % 100);
    });
}

void write_changing_trace(const std::string& path, int cycles) {
    write_trace(path, cycles, [](std::FILE* out, int c) {
        // A small step of its own on every token, so that no cell repeats.
        for (const TokenValue& t : flight_tokens) std::fprintf(out, "%.9g,", token_at(t, c * 20) + (c % 2 ? 1e-3 : 0));
        for (const auto& [name, value] : cruise_switches) std::fprintf(out, "%d,", value + c % 2);
        std::fprintf(out, "%s,WPT%02d\n", c % 2 ? "0x1135" : "0x1130", c % 2);
    });
}

}  // namespace panelbench
