/*
 * Warns when the airspeed jumps right over a takeoff callout's speed window between two cycles.
 * Each cycle first closes the windows whose sound was played, then, while rolling, compares this
 * airspeed with the last one. A window is closed by its first sound or warning, so it gives at
 * most one line.
 */
#include "callout_windows.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "panel.h"
#include "tokens.h"

namespace panelhost {
namespace {

constexpr int32_t IAS = token_number("ias");
constexpr int32_t ON_GROUND = token_number("on_ground");
constexpr double EIGHTY_ABOVE = 78.0;
constexpr double EIGHTY_BELOW = 82.0;
constexpr double SPEED_WINDOW = 1.0;   // knots either side of V1 and VR

std::string knots(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

CalloutWindowWatch::CalloutWindowWatch(const Panel& panel)
    : watching_(panel.gauge_index("qcdu") >= 0),
      windows_{{"80-knot", CALLOUT_80_KNOTS, nullptr}, {"V1", CALLOUT_V1, "v1"}, {"VR", CALLOUT_VR, "vr"}} {}

void CalloutWindowWatch::after_cycle(const Panel& panel, uint64_t cycle) {
    if (!watching_) return;
    for (const Event& event : panel.events())
        for (Window& window : windows_)
            if (event.kind == "sound" && event.detail == window.sound) window.done = true;
    const double ias = panel.tokens().number(IAS);
    // Stored before the rolling test, so the next cycle has this airspeed to compare with even
    // when this one is not rolling.
    const std::optional<double> previous = std::exchange(previous_ias_, ias);
    const bool rolling = panel.tokens().number(ON_GROUND) == 1.0 && panel.registry().value("vf") == 1;
    if (!previous || !rolling) return;
    const double low = std::min(*previous, ias), high = std::max(*previous, ias);
    for (Window& window : windows_) {
        if (window.done) continue;
        double above = EIGHTY_ABOVE, below = EIGHTY_BELOW;
        if (window.published) {
            const std::optional<int32_t> speed = panel.registry().value(window.published);
            // A speed not yet published leaves the window open for a later cycle.
            if (!speed) continue;
            above = *speed - SPEED_WINDOW;
            below = *speed + SPEED_WINDOW;
        }
        // A crossing has both airspeeds outside, on opposite sides, rising or falling: 77 to 83 kt
        // crosses 78 to 82, 77 to 80 does not.
        if (low > above || high < below) continue;
        window.done = true;
        warnings_.push_back("cycle " + std::to_string(cycle) + ": the airspeed went from " + knots(*previous) + " to " +
                            knots(ias) + " kt in one cycle, across the " + window.callout + " callout's window (" +
                            knots(above) + " to " + knots(below) + " kt, ends excluded): that callout cannot sound");
    }
}

}  // namespace panelhost
