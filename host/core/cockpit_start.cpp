/*
 * Holds fixed tables of starting switch and token values and writes them into a panel in one pass,
 * switches first.
 */
#include "cockpit_start.h"

#include "panel.h"
#include "tokens.h"

namespace panelhost {
namespace {

constexpr SwitchStart SWITCHES[] = {
    {"power", 1}, {"stbypoweron", 0}, {"vf", 1},     {"groundspeed", 0}, {"toga", 1}, {"clb", 0},
    {"crz", 0},   {"con", 0},         {"rangeb", 1}, {"mfd", 0},         {"navaid", 1}, {"irs", 3},
};

// Names become numbers at compile time, so a misspelt one does not build. Both barometric tokens
// come from 1013 millibars, which gives about 29.914 inches.
constexpr TokenStart TOKENS[] = {
    {token_number("nav1_dme"), -1},
    {token_number("nav2_dme"), -1},
    {token_number("on_ground"), 1},
    {token_number("baro_mb"), 1013},
    {token_number("baro_inhg"), 1013 * INCHES_PER_MILLIBAR},
    {token_number("selected_altitude"), 5000},
    {token_number("fuel_right"), 1500},
    {token_number("fuel_left"), 1500},
    {token_number("outside_air_temperature"), 15},
    {token_number("altimeter_available"), 1},
    {token_number("fuel_weight"), 20100},
    {token_number("nav1_to_from"), 1},
};

}  // namespace

std::span<const SwitchStart> cockpit_start_switches() { return SWITCHES; }
std::span<const TokenStart> cockpit_start_tokens() { return TOKENS; }

void set_cockpit_start(Panel& panel) {
    // A switch for which the panel gives a refusal is passed over; the tokens are set without such
    // a test.
    for (const SwitchStart& s : SWITCHES)
        if (panel.switch_refusal(s.name).empty()) panel.publish_switch(s.name) = s.value;
    for (const TokenStart& t : TOKENS) panel.tokens().set_number(t.token, t.value);
}

}  // namespace panelhost
