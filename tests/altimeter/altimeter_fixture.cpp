/*
 * Sweeps the altitude one cycle a step, and turns tokens and recorded events into the strings the
 * tests compare. The sweep and events_seen both empty the panel's event list, so events taken by
 * one are gone for the other.
 */
#include "altimeter_fixture.h"

#include <cmath>
#include <cstdio>

namespace alttest {

std::vector<double> AltimeterTest::fly(double from, double to, double step) {
    // Rounding keeps the end point when the division is inexact: 0 to 1 by 0.1 makes ten steps and
    // eleven cycles. The step must be positive; the direction comes from the two ends.
    const int steps = int(std::lround(std::fabs(to - from) / step));
    const double signed_step = to < from ? -step : step;
    std::vector<double> callouts;
    for (int i = 0; i <= steps; ++i) {
        // Computed from the start each time, so rounding errors do not add up.
        const double altitude = from + i * signed_step;
        fly(altitude);
        for (const panelhost::Event& e : take_events())
            if (e.kind == "sound") callouts.push_back(altitude);
    }
    return callouts;
}

std::vector<std::string> AltimeterTest::events_seen() {
    std::vector<std::string> seen;
    for (const panelhost::Event& e : take_events()) {
        EXPECT_EQ(e.gauge, GAUGE);
        seen.push_back(e.kind + " " + e.detail);
    }
    return seen;
}

std::string token_column(int32_t token) {
    char header[16];
    snprintf(header, sizeof header, "0x%x", unsigned(token));
    return header;
}

std::string key_detail(uint32_t event) { return std::to_string(event) + ":0"; }

}  // namespace alttest
