// The navigation display on a panel of its own, with the selectors and
// tokens a flight would give it.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "panel_fixture.h"
#include "token_catalogue.h"

namespace navtest {

inline const std::string GAUGE = "qNavdsp";

// Positions in the element chain (the root is 1).
enum Element : int {
    SCREEN = 1,
    ARC_ROSE,
    ARC_HEADING_MARKER,
    ARC_COURSE_POINTER,
    ARC_DEVIATION_BAR,
    HEADING_READOUT,
    DME_LEGEND,
    DME_DISTANCE,
    DME_DASHES,
    WIND_ARROW,
    WIND_SPEED,
    VOR_ILS_LEGEND,
    ARC_GS_SCALE,
    ARC_GS_POINTER,
    ILS_FREQUENCY,
    TO_LABEL,
    FROM_LABEL,
    SMALL_ROSE,
    ROSE_GS_SCALE,
    ROSE_GS_POINTER,
    ROSE_HEADING_MARKER,
    ROSE_COURSE_POINTER,
    ROSE_DEVIATION_BAR,
    MAP_NAV2,
    MAP_NAV1,
    MAP_WAYPOINT,
    WAYPOINT_DISTANCE,
    WAYPOINT_IDENT,
    ETA_HOUR,
    ETA_MINUTES,
    RANGE_LABEL,
    ALTITUDE_ARC,
    NORTH_ROSE,
    NORTH_HEADING_MARKER,
    NORTH_ARROW,
    NORTH_NAV2,
    NORTH_NAV1,
    AIRCRAFT_SYMBOL,
    NORTH_WAYPOINT,
    FAILURE_OVERLAY,
    ELEMENT_COUNT = FAILURE_OVERLAY,
};

enum Channel : int { X = 0, Y = 1, ANGLE = 2 };

// Tokens by the names the tests use.
enum Token : int32_t {
    UTC_HOUR = token_number("gmt_hour"),
    UTC_MINUTE = token_number("gmt_minute"),
    NAV1_FREQUENCY = token_number("nav1_frequency"),
    NAV1_DME = token_number("nav1_dme"),
    NAV2_DME = token_number("nav2_dme"),
    NAV1_DEVIATION = token_number("nav1_course_deviation"),
    GLIDESLOPE_DEVIATION = token_number("nav1_glideslope_deviation"),
    GLIDESLOPE_FLAG = token_number("nav1_glideslope_flag"),
    NAV1_SIGNAL = token_number("nav1_signal"),
    NAV2_SIGNAL = token_number("nav2_signal"),
    NAV2_BEARING = token_number("nav2_relative_bearing"),
    AIRSPEED = token_number("ias"),
    VERTICAL_SPEED = token_number("vertical_speed"),
    ALTITUDE = token_number("altitude"),
    HEADING = token_number("heading"),
    SELECTED_HEADING = token_number("selected_heading"),
    SELECTED_ALTITUDE = token_number("selected_altitude"),
    HEADING_FAILURE = token_number("heading_failure"),
    WIND_SPEED_TOKEN = token_number("wind_speed"),
    WIND_DIRECTION = token_number("wind_direction"),
    NAV1_BEARING = token_number("nav1_relative_bearing"),
    MAGNETIC_VARIATION = token_number("magnetic_variation"),
    GROUND_SPEED = token_number("ground_speed"),
    WAYPOINT_DISTANCE_TOKEN = token_number("waypoint_distance"),
    CROSS_TRACK = token_number("cross_track"),
    WAYPOINT_ID = token_number("waypoint_id"),
    DESIRED_TRACK = token_number("desired_track"),
    TO_FROM = token_number("nav1_to_from"),
    SELECTED_COURSE = token_number("nav1_course"),
};

constexpr double METRES_PER_NM = 1850.0;

class NavDisplayTest : public paneltest::PanelTest {
protected:
    // The first cycle's pre-draw clears the state over the first update, so
    // every test starts after it.
    void SetUp() override {
        load({GAUGE});
        cycle();
    }

    // Powered, aligned, heading good, navaids on: everything may show.
    void valid_display(int32_t mode, int32_t range_selector = 2) {
        set_switch("power", 1);
        set_switch("stbypoweron", 0);
        set_switch("irs", 3);
        set_switch("navaid", 1);
        set_switch("mfd", mode);
        set_switch("rangeb", range_selector);
        set(HEADING_FAILURE, 0);
    }

    // Both stations received with DME, the waypoint 10 NM ahead at a ground
    // speed of 450 knots-equivalent, wind and airspeed up, climbing towards
    // a selected altitude 6000 ft above.
    void flying() {
        set(NAV1_SIGNAL, 30);
        set(NAV2_SIGNAL, 30);
        set(NAV1_DME, 10);
        set(NAV2_DME, 12);
        set(WAYPOINT_DISTANCE_TOKEN, 10 * METRES_PER_NM);
        set(GROUND_SPEED, 200);
        set(WIND_SPEED_TOKEN, 20);
        set(AIRSPEED, 250);
        set(VERTICAL_SPEED, 500);
        set(SELECTED_ALTITUDE, 10000);
        set(ALTITUDE, 4000);
    }

    void set_text(int32_t token, const std::string& text) { ASSERT_TRUE(panel().tokens().set_text(token, text)); }
    void set_integer(int32_t token, int32_t value) { panel().tokens().set_integer(token, value); }

    double value(int element, int channel = 0) const { return PanelTest::value(GAUGE, element, channel); }
    bool hidden(int element) const { return PanelTest::hidden(GAUGE, element); }
    bool shown(int element) const { return !hidden(element); }
    std::string text(int element) const { return PanelTest::text(GAUGE, element); }
    uint32_t flags(int element) const { return PanelTest::flags(GAUGE, element); }
    int32_t kind(int element) const { return panel_->element(gauge(GAUGE), element).kind; }
    ELEMENT_HEADER* header(int element) const { return panel_->element(gauge(GAUGE), element).element; }
    template <typename E>
    E* element_as(int element) const {
        return reinterpret_cast<E*>(header(element));
    }
};

// Equal within the tolerance, or both not a number.
inline void expect_close(double actual, double expected, double tolerance) {
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << actual;
    else
        EXPECT_NEAR(actual, expected, tolerance);
}

// A message naming a row of numbers, for SCOPED_TRACE.
template <typename... T>
std::string row(const T&... values) {
    std::string out;
    ((out += (out.empty() ? "" : ", ") + ::testing::PrintToString(values)), ...);
    return out;
}

}  // namespace navtest
