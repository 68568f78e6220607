/*
 * Supplies the benchmarks with a panel already in flight and with a trace file whose cells keep
 * changing. Both draw on the same two tables, one of tokens and one of switches, and a single sine
 * formula turns a token's entry into its value at a given cycle. The panel takes the values of
 * cycle 0, while the trace samples the formula once a row. The trace's header and rows come from
 * separate loops over these tables, so both must go through them in the same order.
 */
#include "bench_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace panelbench {
namespace {

// The value stays within base plus or minus swing, so a heading of 180 with swing 179 runs from 1
// to 359; a swing of 0 holds it at base.
struct TokenValue {
    int32_t token;
    double base;
    double swing;   // amplitude of a slow sine over the flight
};

// A token of each kind the gauges read, at values of a flight in progress.
const TokenValue flight_tokens[] = {
    {token_number("gmt_hour"), 14, 0},       {token_number("gmt_minute"), 30, 29},       {token_number("nav1_dme"), 25, 20},    {token_number("nav2_dme"), 40, 30},    {token_number("nav1_course_deviation"), 0, 60},
    {token_number("nav1_glideslope_deviation"), 0, 60},      {token_number("nav1_glideslope_flag"), 0.5, 0.6},    {token_number("nav1_signal"), 50, 40},    {token_number("nav2_signal"), 50, 40},    {token_number("nav2_relative_bearing"), 180, 170},
    {token_number("on_ground"), 0, 0},       {token_number("ias"), 250, 40},     {token_number("mach"), 12000, 2000}, {token_number("vertical_speed"), 0, 2000}, {token_number("altitude"), 9500, 800},
    {token_number("baro_mb"), 1013, 5},    {token_number("baro_inhg"), 29.92, 0.15}, {token_number("heading"), 180, 179},  {token_number("selected_heading"), 90, 80},    {token_number("selected_altitude"), 10000, 0},
    {token_number("heading_failure"), 0, 0},      {token_number("fuel_right"), 2000, 300},  {token_number("fuel_left"), 2000, 300}, {token_number("outside_air_temperature"), -10, 20}, {token_number("wind_speed"), 30, 25},
    {token_number("wind_direction"), 270, 80},   {token_number("nav1_relative_bearing"), 45, 40},     {token_number("crosswind"), 10, 8},    {token_number("eng1_running"), 60, 0},    {token_number("eng1_epr"), 1.2, 0.1},
    {token_number("eng2_running"), 60, 0},     {token_number("eng2_epr"), 1.2, 0.1},   {token_number("altimeter_available"), 1, 0},     {token_number("fuel_weight"), 26000, 3000}, {token_number("magnetic_variation"), 0.1, 0},
    {token_number("ground_speed"), 140, 30},   {token_number("waypoint_distance"), 50000, 40000}, {token_number("cross_track"), 0, 900}, {token_number("desired_track"), 90, 60},   {token_number("nav1_to_from"), 1, 0},
    {token_number("nav1_course"), 100, 90},
};

// The names serve both as set_switch keys and as the trace's column headers.
const std::pair<const char*, int32_t> cruise_switches[] = {
    {"power", 1}, {"stbypoweron", 0}, {"vf", 1}, {"groundspeed", 280}, {"toga", 0}, {"clb", 0},
    {"crz", 1},   {"con", 0},         {"rangeb", 2}, {"mfd", 2},       {"navaid", 1}, {"irs", 3},
};

// The token's own number is the sine's phase in radians, which keeps the tokens from all rising
// and falling together. At 0.001 radian a cycle, a full swing takes about 6283 cycles.
double token_at(const TokenValue& t, int cycle) { return t.base + t.swing * std::sin(cycle * 0.001 + t.token); }

}  // namespace

const std::vector<std::string>& built_gauges() {
    static const std::vector<std::string> gauges = [] {
        const std::string list = PANEL_BENCH_GAUGES;
        std::vector<std::string> ordered;
        // Walking the default order gives the result that order, whatever order the build's list
        // has. The commas put round both list and name let only whole names match: in "ab,c" a
        // search for ",b," finds nothing.
        for (const std::string& name : panelhost::default_panel_order())
            if (("," + list + ",").find("," + name + ",") != std::string::npos) ordered.push_back(name);
        return ordered;
    }();
    return gauges;
}

std::unique_ptr<panelhost::Panel> panel_in_flight() {
    auto panel = std::make_unique<panelhost::Panel>(built_gauges(), PANEL_MODULE_DIR);
    for (const auto& [name, value] : cruise_switches) panel->set_switch(name, value);
    // Cycle 0 does not mean the base values: the sine still has its phase, so ias starts at 250 +
    // 40 * sin(its token number).
    for (const TokenValue& t : flight_tokens) panel->tokens().set_number(t.token, token_at(t, 0));
    panel->tokens().set_integer(panelhost::TOKEN_NAV1_FREQUENCY, 0x1130);
    panel->tokens().set_text(panelhost::TOKEN_WAYPOINT_ID, "WPT01");
    // Switches and tokens are set before this, so the first cycle already runs on flight values.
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
    // Every token and switch column ends in a comma and the last two columns close the line, so
    // write_row must end its row with those two cells and the newline.
    for (const TokenValue& t : flight_tokens) std::fprintf(out, "0x%x,", unsigned(t.token));
    for (const auto& [name, value] : cruise_switches) std::fprintf(out, "%s,", name);
    std::fprintf(out, "0x%x,0x%x\n", unsigned(panelhost::TOKEN_NAV1_FREQUENCY), unsigned(panelhost::TOKEN_WAYPOINT_ID));
    for (int c = 0; c < cycles; ++c) write_row(out, c);
    std::fclose(out);
}

}  // namespace

void write_changing_trace(const std::string& path, int cycles) {
    // Rows lie 20 cycles apart, 0.02 radian of the sine. A token with no swing moves only by the
    // 0.001 added on odd rows: selected_altitude goes 10000, 10000.001, 10000, and needs the nine
    // digits to show it.
    write_trace(path, cycles, [](std::FILE* out, int c) {
        // A small step of its own on every token, so that no cell repeats.
        for (const TokenValue& t : flight_tokens) std::fprintf(out, "%.9g,", token_at(t, c * 20) + (c % 2 ? 1e-3 : 0));
        for (const auto& [name, value] : cruise_switches) std::fprintf(out, "%d,", value + c % 2);
        std::fprintf(out, "%s,WPT%02d\n", c % 2 ? "0x1135" : "0x1130", c % 2);
    });
}

}  // namespace panelbench
