// The navigation display's state and cycle: what the pre-update derives
// from the selectors and tokens, seen through the elements that show it.
#include <climits>

#include "nav_fixture.h"

namespace navtest {
namespace {

using NavStateTest = NavDisplayTest;

TEST_F(NavStateTest, WaypointDistanceAndTimeToGo) {
    struct Case {
        double ground_speed_ms;
        double waypoint_m;
        double utc_minute;
        const char* distance;
        bool eta_shown;
        const char* minutes;
    };
    const Case cases[] = {
        {100, 55500, 0, "30.0NM", true, "10Z"},    // 225 units, 3 a minute: 10 minutes
        {213, 129500, 0, "70.0NM", true, "10Z"},   // 479 divides by 7, not 7.98
        {140, 96200, 55, "52.0NM", true, "05Z"},   // 10.4 minutes after 55 is minute 65
        {26.6, 55500, 0, "30.0NM", false, nullptr}, // 59 units: divisor 0, no time to go
        {0, 0, 10, "0.0NM", false, nullptr},       // 0 / 0
        {-100, 55500, 30, "30.0NM", true, "20Z"},  // -225 div 60 is -3, toward zero
    };
    valid_display(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.ground_speed_ms, c.waypoint_m, c.utc_minute));
        set(GROUND_SPEED, c.ground_speed_ms);
        set(WAYPOINT_DISTANCE_TOKEN, c.waypoint_m);
        set(UTC_MINUTE, c.utc_minute);
        cycle();
        EXPECT_EQ(text(WAYPOINT_DISTANCE), c.distance);
        EXPECT_TRUE(shown(WAYPOINT_DISTANCE));
        EXPECT_EQ(shown(ETA_MINUTES), c.eta_shown);
        EXPECT_EQ(shown(ETA_HOUR), c.eta_shown);
        if (c.eta_shown)
            EXPECT_EQ(text(ETA_MINUTES), c.minutes);
        else
            EXPECT_EQ(value(ETA_MINUTES), double(INT32_MIN)) << "a time to go that is not finite";
    }
}

TEST_F(NavStateTest, AltitudeArcDistanceFromClimbAndGroundSpeed) {
    struct Case {
        int32_t range_selector;
        double arc_units;
        bool shown;
    };
    // 500/256 m/s is 386 ft/min; 6000 ft at 7.5 NM a minute is 116.58 NM.
    const double arc_nm = 116.5803;
    const Case cases[] = {
        {5, arc_nm * 0.125, true},
        {4, arc_nm * 0.25, true},
        {3, 41.0, false},   // 58.3 units, beyond the arc's reach
    };
    valid_display(2);
    set(VERTICAL_SPEED, 500);
    set(SELECTED_ALTITUDE, 10000);
    set(ALTITUDE, 4000);
    set(GROUND_SPEED, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.range_selector));
        set_switch("rangeb", c.range_selector);
        cycle();
        EXPECT_NEAR(value(ALTITUDE_ARC, Y), c.arc_units, 1e-3);
        EXPECT_EQ(value(ALTITUDE_ARC, X), 0.0);
        EXPECT_EQ(shown(ALTITUDE_ARC), c.shown);
    }
}

// Magnetic variation reaches the north-up route line in whole degrees.
TEST_F(NavStateTest, MagneticVariationInWholeDegrees) {
    struct Case {
        double radians;
        double route_angle;
    };
    const Case cases[] = {
        {0.1, 95},      // 5.73 degrees
        {-0.1, 105},    // -5.73 truncates toward zero
        {0.0, 100},
        {0.05, 98},     // 2.87
        {1.0, 43},      // 57.32
    };
    valid_display(3);
    flying();
    set(DESIRED_TRACK, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.radians));
        set(MAGNETIC_VARIATION, c.radians);
        cycle();
        EXPECT_EQ(value(NORTH_WAYPOINT, ANGLE), c.route_angle);
    }
}

TEST_F(NavStateTest, RangeFactorsScaleStationsAndWaypoint) {
    struct Case {
        int32_t range_selector;
        double nav1_units;   // 10 NM
        double nav2_units;   // 12 NM
        const char* label;
    };
    const Case cases[] = {{0, 40, 48, "  5"}, {1, 20, 24, " 10"}, {2, 10, 12, " 20"},
                          {3, 5, 6, " 40"},   {4, 2.5, 3, " 80"}, {5, 1.25, 1.5, "160"}};
    valid_display(2);
    flying();
    set(ALTITUDE, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.range_selector));
        set_switch("rangeb", c.range_selector);
        cycle();
        EXPECT_EQ(value(MAP_NAV1, Y), c.nav1_units);
        EXPECT_EQ(value(MAP_WAYPOINT, Y), c.nav1_units);
        EXPECT_EQ(value(MAP_NAV2, Y), c.nav2_units);
        EXPECT_EQ(text(RANGE_LABEL), c.label);
    }
}

// Outside the six positions nothing is rescaled: the last values stay,
// whatever the distances do meanwhile.
TEST_F(NavStateTest, UnknownRangeKeepsTheScaledDistances) {
    valid_display(2, 5);
    flying();
    set(ALTITUDE, 0);
    cycle();
    ASSERT_EQ(value(MAP_NAV1, Y), 1.25);
    for (int32_t selector : {6, -1, 100, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(row(selector));
        set_switch("rangeb", selector);
        set(NAV1_DME, 16);
        set(WAYPOINT_DISTANCE_TOKEN, 32 * METRES_PER_NM);
        cycle();
        EXPECT_EQ(value(MAP_NAV1, Y), 1.25);
        EXPECT_EQ(value(MAP_WAYPOINT, Y), 1.25);
        EXPECT_EQ(text(RANGE_LABEL), "  0");
        EXPECT_EQ(value(RANGE_LABEL), 0.0);
        EXPECT_EQ(text(WAYPOINT_DISTANCE), "32.0NM") << "unscaled values still follow";
    }
}

// The largest selector plus one wraps to the most negative index, which has
// no factor: no trap, no undefined arithmetic.
TEST_F(NavStateTest, LargestRangeSelectorWraps) {
    valid_display(2, INT32_MAX);
    flying();
    set(ALTITUDE, 0);
    cycle(2);
    EXPECT_EQ(text(RANGE_LABEL), "  0");
    EXPECT_EQ(value(MAP_NAV1, Y), 0.0) << "never scaled since the first draw cleared it";
    EXPECT_TRUE(hidden(MAP_WAYPOINT)) << "scaled distance 0";
    set_switch("rangeb", 2);
    cycle();
    EXPECT_EQ(value(MAP_NAV1, Y), 10.0);
}

TEST_F(NavStateTest, DisplayPowerFromPanelOrStandbyPower) {
    struct Case {
        int32_t power, standby;
        bool powered;
    };
    const Case cases[] = {{0, 0, false}, {1, 0, true},  {0, 1, true},   {2, 0, false},
                          {2, 1, true},  {1, 1, true},  {0, 2, false},  {-1, -1, false}};
    valid_display(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.power, c.standby));
        set_switch("power", c.power);
        set_switch("stbypoweron", c.standby);
        cycle();
        EXPECT_EQ(value(DME_LEGEND), c.powered ? 1.0 : 0.0);
        EXPECT_EQ(shown(HEADING_READOUT), c.powered);
    }
}

// Horizontal distance from the slant distance and the height; a slant
// distance shorter than the height puts the station under the aircraft.
TEST_F(NavStateTest, DmeHorizontalDistance) {
    struct Case {
        double slant_nm;
        double altitude_ft;
        double station_units;
    };
    const Case cases[] = {
        {10, 0, 10},
        {1.25, 6192, 0.75},   // 1 NM up
        {1, 6192, 0},
        {0.5, 6192, 0},       // negative radicand
        {0, 12384, 0},
    };
    valid_display(2);
    flying();
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.slant_nm, c.altitude_ft));
        set(NAV1_DME, c.slant_nm);
        set(ALTITUDE, c.altitude_ft);
        cycle();
        EXPECT_EQ(value(MAP_NAV1, Y), c.station_units);
        EXPECT_TRUE(shown(MAP_NAV1));
    }
}

// A glideslope flag of exactly 1 freezes the waypoint, arc and DME values;
// the ETA goes on following the clock.
TEST_F(NavStateTest, GlideslopeFlagOfExactlyOneFreezesTheMapValues) {
    struct Case {
        double flag;
        bool frozen;
    };
    const Case cases[] = {{1.0, true}, {0.999, false}, {1.0000001, false}, {0.0, false}, {-1.0, false}};
    valid_display(2);
    flying();
    set(ALTITUDE, 0);
    set(GROUND_SPEED, 100);   // 3 units a minute
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.flag));
        set(GLIDESLOPE_FLAG, 0);
        set(NAV1_DME, 10);
        set(WAYPOINT_DISTANCE_TOKEN, 30 * METRES_PER_NM);
        set(UTC_MINUTE, 0);
        cycle();
        ASSERT_EQ(text(WAYPOINT_DISTANCE), "30.0NM");

        set(GLIDESLOPE_FLAG, c.flag);
        set(NAV1_DME, 20);
        set(WAYPOINT_DISTANCE_TOKEN, 15 * METRES_PER_NM);
        set(UTC_MINUTE, 20);
        cycle();
        EXPECT_EQ(text(WAYPOINT_DISTANCE), c.frozen ? "30.0NM" : "15.0NM");
        EXPECT_EQ(value(MAP_NAV1, Y), c.frozen ? 10.0 : 20.0);
        EXPECT_EQ(text(ETA_MINUTES), c.frozen ? "30Z" : "25Z");
    }
}

TEST_F(NavStateTest, NavSourceShowsInTheLegend) {
    struct Case {
        double flag;
        double legend;
    };
    const Case cases[] = {{0.0, 1}, {1.0, 2}, {0.999, 1}, {2.0, 1}, {1.0, 2}};
    valid_display(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.flag));
        set(GLIDESLOPE_FLAG, c.flag);
        cycle();
        EXPECT_EQ(value(VOR_ILS_LEGEND), c.legend);
    }
}

// Services by hand: a pre-update before the first pre-draw computes, the
// first pre-draw clears everything, later pre-draws change nothing.
TEST_F(NavStateTest, FirstPreDrawClearsTheStateOnce) {
    load({GAUGE});
    const int g = gauge(GAUGE);
    valid_display(2, 0);
    flying();
    set(ALTITUDE, 0);
    set(UTC_HOUR, 14);
    panel().call_service(g, PANEL_SERVICE_PRE_UPDATE);
    panel().walk_elements(g);
    EXPECT_EQ(text(RANGE_LABEL), "  5");
    EXPECT_TRUE(shown(MAP_WAYPOINT));

    panel().call_service(g, PANEL_SERVICE_PRE_DRAW);
    panel().walk_elements(g);
    for (int e = SCREEN + 1; e <= ELEMENT_COUNT; ++e) {
        SCOPED_TRACE(row(e));
        if (kind(e) == ELEMENT_TYPE_ICON)
            EXPECT_EQ(value(e), 0.0);
        else
            EXPECT_TRUE(hidden(e)) << "unpowered until the next pre-update";
    }
    EXPECT_EQ(value(RANGE_LABEL), 0.0);
    EXPECT_EQ(value(MAP_NAV1, Y), 0.0);
    EXPECT_EQ(value(ETA_HOUR), 0.0);

    panel().call_service(g, PANEL_SERVICE_PRE_UPDATE);
    for (int i = 0; i < 3; ++i) panel().call_service(g, PANEL_SERVICE_PRE_DRAW);
    panel().walk_elements(g);
    EXPECT_EQ(text(RANGE_LABEL), "  5");
    EXPECT_EQ(value(MAP_NAV1, Y), 40.0);
    EXPECT_EQ(text(ETA_HOUR), "14");
    EXPECT_TRUE(shown(MAP_WAYPOINT));
}

TEST_F(NavStateTest, ServiceIdsOtherThanInitializeUpdateAndDrawChangeNothing) {
    const int g = gauge(GAUGE);
    valid_display(2, 1);
    flying();
    cycle();
    const std::string range = text(RANGE_LABEL);
    set_switch("rangeb", 4);
    set_switch("power", 0);
    for (int32_t id : {0, 1, 2, 3, 5, 7, 8, 9, 11, 12, 13, 14, 100, -1, INT32_MAX, INT32_MIN})
        panel().call_service(g, id);
    panel().walk_elements(g);
    EXPECT_EQ(text(RANGE_LABEL), range);
    EXPECT_TRUE(shown(RANGE_LABEL));
}

// Nobody publishes the selectors: they read 0, so the display is dark.
TEST_F(NavStateTest, UnpublishedSwitchesLeaveTheDisplayUnpowered) {
    load({GAUGE}, {});
    flying();
    cycle(2);
    for (int e = SCREEN + 1; e <= ELEMENT_COUNT; ++e) {
        SCOPED_TRACE(row(e));
        if (kind(e) == ELEMENT_TYPE_ICON)
            EXPECT_EQ(value(e), 0.0);
        else
            EXPECT_TRUE(hidden(e));
    }
}

}  // namespace
}  // namespace navtest
