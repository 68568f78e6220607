// Compass roses and map symbols: values and visibility per mode.
#include <algorithm>
#include <set>

#include "nav_fixture.h"

namespace navtest {
namespace {

// Every moving symbol: sprites, sliders and needles.
const std::vector<int> symbols = {ARC_ROSE,        ARC_HEADING_MARKER,  ARC_COURSE_POINTER,  ARC_DEVIATION_BAR,
                                  WIND_ARROW,      ARC_GS_POINTER,      SMALL_ROSE,          ROSE_GS_POINTER,
                                  ROSE_HEADING_MARKER, ROSE_COURSE_POINTER, ROSE_DEVIATION_BAR, MAP_NAV2,
                                  MAP_NAV1,        MAP_WAYPOINT,        ALTITUDE_ARC,        NORTH_ROSE,
                                  NORTH_HEADING_MARKER, NORTH_ARROW,    NORTH_NAV2,          NORTH_NAV1,
                                  AIRCRAFT_SYMBOL, NORTH_WAYPOINT};

// Fixture for the symbol tests. A test puts the display into a mode, sets inputs, runs cycle() and
// then reads an element's visibility and its angle, X or Y. Hidden elements are read as well:
// several tests stay in one mode and still expect the other modes' symbols to carry fresh values.
class NavSymbolsTest : public NavDisplayTest {
protected:
    // Everything present at the 160 NM range, distances computed once, then
    // the glideslope flag as given.
    void everything_present(int32_t mode, double glideslope) {
        valid_display(mode, 5);
        flying();
        set(GLIDESLOPE_FLAG, 0);
        // This cycle runs with the flag at 0, so a flag of 1 reaches the next cycle as a change
        // and not as the starting state.
        cycle();
        set(GLIDESLOPE_FLAG, glideslope);
        cycle();
    }
    // Filters the list above by visibility, so a test can compare the whole set and fail on an
    // extra symbol as well as on a missing one. A symbol left out of that list would go unnoticed
    // here.
    std::set<int> shown_symbols() const {
        std::set<int> out;
        for (int e : symbols)
            if (shown(e)) out.insert(e);
        return out;
    }
    // Map units, 20 to the range ring: factor 1.
    void twenty_mile_range(int32_t mode) {
        valid_display(mode, 2);
        // The altitude is put to 0 last so that height takes nothing off the slant distance: a
        // station at 43.9 NM is then expected 43.9 units up the map.
        flying();
        set(ALTITUDE, 0);
    }
};

TEST_F(NavSymbolsTest, EachModeShowsItsSymbols) {
    struct Case {
        int32_t mode;
        double glideslope;
        std::set<int> shown;
        // Expected icon values of the two glideslope scales. In the table they go with the
        // pointer: 1 where that mode's pointer is shown, 0 elsewhere, so mode 1 with the flag at 1
        // gives 1 and 0.
        double arc_scale, rose_scale;
    };
    // The glideslope flag matters in modes 0 and 1 only; the two rows for mode 2 expect the same
    // set with and without it. Modes 4 and -1 lie outside the four known ones and keep nothing but
    // the wind arrow.
    const Case cases[] = {
        {0, 1.0, {WIND_ARROW, SMALL_ROSE, ROSE_GS_POINTER, ROSE_HEADING_MARKER, ROSE_COURSE_POINTER,
                  ROSE_DEVIATION_BAR}, 0, 1},
        {0, 0.0, {WIND_ARROW, SMALL_ROSE, ROSE_HEADING_MARKER, ROSE_COURSE_POINTER, ROSE_DEVIATION_BAR}, 0, 0},
        {1, 1.0, {ARC_ROSE, ARC_HEADING_MARKER, ARC_COURSE_POINTER, ARC_DEVIATION_BAR, WIND_ARROW, ARC_GS_POINTER},
         1, 0},
        {1, 0.0, {ARC_ROSE, ARC_HEADING_MARKER, ARC_COURSE_POINTER, ARC_DEVIATION_BAR, WIND_ARROW}, 0, 0},
        {2, 0.0, {ARC_ROSE, ARC_HEADING_MARKER, WIND_ARROW, MAP_NAV2, MAP_NAV1, MAP_WAYPOINT, ALTITUDE_ARC}, 0, 0},
        {2, 1.0, {ARC_ROSE, ARC_HEADING_MARKER, WIND_ARROW, MAP_NAV2, MAP_NAV1, MAP_WAYPOINT, ALTITUDE_ARC}, 0, 0},
        {3, 0.0, {NORTH_ROSE, NORTH_HEADING_MARKER, NORTH_ARROW, NORTH_NAV2, NORTH_NAV1, AIRCRAFT_SYMBOL,
                  NORTH_WAYPOINT}, 0, 0},
        {4, 0.0, {WIND_ARROW}, 0, 0},     // the wind arrow only stays off the north-up map
        {-1, 1.0, {WIND_ARROW}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.mode, c.glideslope));
        everything_present(c.mode, c.glideslope);
        EXPECT_EQ(shown_symbols(), c.shown);
        EXPECT_EQ(value(ARC_GS_SCALE), c.arc_scale);
        EXPECT_EQ(value(ROSE_GS_SCALE), c.rose_scale);
    }
}

// Without valid heading data every symbol goes but the altitude arc, which
// needs power alone.
TEST_F(NavSymbolsTest, LostNavDataHidesAllButTheAltitudeArc) {
    struct Case {
        int32_t power, standby, irs;
        double heading_failure;
        bool arc_shown;
    };
    // The first three rows each spoil one thing: the IRS at 2, then a heading failure of 1 and of
    // -1, so either sign counts as a failure. The fourth has standby power alone, which is enough
    // for the arc. The last has neither supply, and there the arc goes too.
    const Case cases[] = {
        {1, 0, 2, 0, true}, {1, 0, 3, 1, true}, {1, 0, 3, -1, true}, {0, 1, 0, 1, true}, {0, 0, 3, 0, false},
    };
    for (int32_t mode : {0, 1, 2, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(row(mode, c.power, c.standby, c.irs, c.heading_failure));
            // Starts from a display that has already shown its symbols, so the second half of the
            // pass tests that they are taken away, not merely that they never appeared. It also
            // has to undo the switches left by the row before.
            everything_present(mode, 0.0);
            set_switch("power", c.power);
            set_switch("stbypoweron", c.standby);
            set_switch("irs", c.irs);
            set(HEADING_FAILURE, c.heading_failure);
            cycle();
            // The arc belongs to mode 2, so in the other modes the expected set is empty whatever
            // the power.
            const std::set<int> expected =
                mode == 2 && c.arc_shown ? std::set<int>{ALTITUDE_ARC} : std::set<int>{};
            EXPECT_EQ(shown_symbols(), expected);
            EXPECT_EQ(value(ARC_GS_SCALE), 0.0);
            EXPECT_EQ(value(ROSE_GS_SCALE), 0.0);
        }
    }
}

TEST_F(NavSymbolsTest, HeadingAndCourseSymbolsTurnByTheRelativeAngle) {
    struct Case {
        double heading, selected, relative;
    };
    // The numbers follow selected - heading + 360, less 360 once that reaches 360. For 350 and 10
    // this is 20; for 10 and 350 it is 700 - 360 = 340; for 180 and 90 it is 270, with nothing to
    // take off.
    const Case cases[] = {
        {350, 10, 20}, {10, 350, 340}, {0, 0, 0},       {90, 90, 0},
        {0, 359.5, 359.5}, {359.5, 0, 0.5}, {180, 90, 270}, {0, 400, 400},   // 760 loses one turn only
    };
    // One mode serves the whole table. The rose and north-up symbols are hidden here, yet their
    // angles are expected to follow the inputs, so a change of mode finds them already turned.
    valid_display(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.heading, c.selected));
        set(HEADING, c.heading);
        set(SELECTED_HEADING, c.selected);
        set(SELECTED_COURSE, c.selected);
        cycle();
        for (int e : {ARC_HEADING_MARKER, ROSE_HEADING_MARKER, NORTH_HEADING_MARKER, ARC_COURSE_POINTER,
                      ARC_DEVIATION_BAR, ROSE_COURSE_POINTER, ROSE_DEVIATION_BAR}) {
            EXPECT_DOUBLE_EQ(value(e, ANGLE), c.relative) << "element " << e;
            EXPECT_EQ(value(e, Y), 0.0) << "element " << e;
        }
        // The roses and the aircraft symbol take the heading as it is set, without the subtraction
        // used for the markers and pointers.
        for (int e : {ARC_ROSE, SMALL_ROSE, NORTH_ROSE}) EXPECT_EQ(value(e, ANGLE), c.heading) << "element " << e;
        EXPECT_EQ(value(AIRCRAFT_SYMBOL), c.heading);
    }
}

TEST_F(NavSymbolsTest, DeviationBarsNeedAUsableSignal) {
    struct Case {
        int32_t mode;
        double signal, deviation;
        bool shown;
    };
    // The signal must be more than 20: 20 hides the bar, 20.5 shows it. The deviation is expected
    // in X unchanged, sign included, and also while the bar is hidden.
    const Case cases[] = {
        {1, 30, -127, true}, {1, 20, 10, false}, {1, 20.5, 63.5, true},
        {0, 30, 127, true},  {0, 20, 0, false},  {0, 21, -40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.mode, c.signal, c.deviation));
        valid_display(c.mode);
        set(NAV1_SIGNAL, c.signal);
        set(NAV1_DEVIATION, c.deviation);
        cycle();
        const int bar = c.mode == 1 ? ARC_DEVIATION_BAR : ROSE_DEVIATION_BAR;
        EXPECT_EQ(shown(bar), c.shown);
        EXPECT_EQ(value(bar, X), c.deviation);
        EXPECT_TRUE(shown(c.mode == 1 ? ARC_COURSE_POINTER : ROSE_COURSE_POINTER)) << "the pointer has no signal test";
    }
}

TEST_F(NavSymbolsTest, GlideslopePointerFollowsItsDeviation) {
    for (double deviation : {-127.0, 0.0, 42.5, 127.0}) {
        SCOPED_TRACE(row(deviation));
        valid_display(0);
        set(GLIDESLOPE_FLAG, 1.0);
        set(GLIDESLOPE_DEVIATION, deviation);
        cycle();
        // Both pointers get the deviation as their Y, though mode 0 shows only the rose one. The
        // sign is kept, so -127 stays -127.
        for (int e : {ARC_GS_POINTER, ROSE_GS_POINTER}) {
            EXPECT_EQ(value(e, X), 0.0);
            EXPECT_EQ(value(e, Y), deviation);
        }
        EXPECT_TRUE(shown(ROSE_GS_POINTER));
        EXPECT_TRUE(hidden(ARC_GS_POINTER));
    }
}

TEST_F(NavSymbolsTest, StationDistanceLimitsPerMap) {
    struct Case {
        int32_t mode;
        double slant_nm;
        bool shown;
        double y;
    };
    // Mode 2 hides a station from 44 units on but leaves its true distance in Y; mode 3 keeps it
    // visible and holds Y at 50. Negative distances come out positive because only the sign is
    // lost on the way, so -1 gives 1 but stays hidden. The float casts are needed since the value
    // is rounded to single precision: 43.9f widened to double is not equal to 43.9.
    const Case cases[] = {
        {2, 43.9, true, double(43.9f)},
        {2, 44, false, 44},       // hidden, not pinned
        {2, 50, false, 50},
        {2, 0, true, 0},
        {2, -0.05, true, double(0.05f)},   // present above -0.1
        {2, -0.1, false, double(0.1f)},
        {2, -1, false, 1},
        {2, INFINITY, false, INFINITY},
        {3, 44, true, 44},
        {3, 50, true, 50},
        {3, 60, true, 50},        // pinned at the clamp
        {3, -1, false, 1},
        {3, INFINITY, false, 50}, // not finite: no place to draw it
    };
    // Both stations run through the same table, so their limits have to stay alike.
    const struct {
        int32_t dme_token;
        int map_symbol, north_symbol;
    } stations[] = {{NAV1_DME, MAP_NAV1, NORTH_NAV1}, {NAV2_DME, MAP_NAV2, NORTH_NAV2}};
    for (const auto& station : stations) {
        for (const Case& c : cases) {
            SCOPED_TRACE(row(station.dme_token, c.mode, c.slant_nm));
            twenty_mile_range(c.mode);
            set(station.dme_token, c.slant_nm);
            cycle();
            // The same distance is read from a different element on each map, since each has its
            // own limit.
            const int e = c.mode == 2 ? station.map_symbol : station.north_symbol;
            EXPECT_EQ(shown(e), c.shown);
            EXPECT_EQ(value(e, Y), c.y);
            EXPECT_EQ(value(e, X), 0.0);
        }
    }
}

// Height that is not a number makes every horizontal distance undefined.
TEST_F(NavSymbolsTest, StationWithUndefinedDistanceStaysHidden) {
    // Ordered comparisons with NaN are false, so a test such as "hide when too far" would let
    // these symbols through. The visibility rule must therefore hold for a distance that compares
    // with nothing.
    for (int32_t mode : {2, 3}) {
        SCOPED_TRACE(row(mode));
        twenty_mile_range(mode);
        set(ALTITUDE, NAN);
        cycle();
        for (int e : {MAP_NAV1, MAP_NAV2, NORTH_NAV1, NORTH_NAV2}) EXPECT_TRUE(hidden(e)) << "element " << e;
    }
}

TEST_F(NavSymbolsTest, StationsNeedAUsableSignal) {
    struct Case {
        double signal;
        bool shown;
    };
    // The limit is strict, as for the deviation bars: 20 is too weak and 20.01 is enough.
    const Case cases[] = {{20, false}, {20.01, true}, {0, false}, {99, true}};
    for (int32_t mode : {2, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(row(mode, c.signal));
            twenty_mile_range(mode);
            set(NAV1_SIGNAL, c.signal);
            set(NAV2_SIGNAL, c.signal);
            cycle();
            EXPECT_EQ(shown(mode == 2 ? MAP_NAV1 : NORTH_NAV1), c.shown);
            EXPECT_EQ(shown(mode == 2 ? MAP_NAV2 : NORTH_NAV2), c.shown);
        }
    }
}

TEST_F(NavSymbolsTest, StationBearings) {
    struct Case {
        double heading, nav1_bearing, nav2_bearing;
        double north_nav1, north_nav2;
    };
    // The heading-up map uses the bearing as set; the north-up map adds the heading and takes off
    // 360 once the sum reaches 360. So 350 + 30 = 380 gives 20, and 180 + 180 gives 0. With
    // heading 10 and bearing -30 the sum is -20, which becomes 340 for NAV1 and stays -20 for
    // NAV2.
    const Case cases[] = {
        {350, 30, 30, 20, 20},
        {10, -30, -30, 340, -20},    // only NAV1 is brought back above 0
        {300, 100, 100, 40, 40},
        {0, 0, 0, 0, 0},
        {180, 179, 180, 359, 0},
    };
    // Set up once, because each row overwrites the three inputs it depends on. The north-up angles
    // are read although mode 2 hides those symbols.
    twenty_mile_range(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.heading, c.nav1_bearing, c.nav2_bearing));
        set(HEADING, c.heading);
        set(NAV1_BEARING, c.nav1_bearing);
        set(NAV2_BEARING, c.nav2_bearing);
        cycle();
        EXPECT_EQ(value(MAP_NAV1, ANGLE), c.nav1_bearing);
        EXPECT_EQ(value(MAP_NAV2, ANGLE), c.nav2_bearing);
        EXPECT_EQ(value(NORTH_NAV1, ANGLE), c.north_nav1);
        EXPECT_EQ(value(NORTH_NAV2, ANGLE), c.north_nav2);
    }
}

// The navaid switch takes the four station symbols away and nothing else.
TEST_F(NavSymbolsTest, NavaidOffHidesExactlyTheFourStations) {
    // State of the elements after one cycle. Index i in both vectors stands for element SCREEN + 1
    // + i, so two snapshots can be compared position by position.
    struct Snapshot {
        std::vector<bool> hidden;
        std::vector<double> icons;
    };
    auto snapshot = [this] {
        Snapshot s;
        for (int e = SCREEN + 1; e <= ELEMENT_COUNT; ++e) {
            s.hidden.push_back(hidden(e));
            // Elements that are not icons store 0, which keeps the two vectors the same length and
            // leaves only icon values to compare.
            s.icons.push_back(kind(e) == ELEMENT_TYPE_ICON ? value(e) : 0.0);
        }
        return s;
    };
    for (int32_t mode : {0, 1, 2, 3}) {
        // Values other than 0 count as off too: 2 and -1 must hide the stations just as 0 does.
        for (int32_t off : {0, 2, -1}) {
            SCOPED_TRACE(row(mode, off));
            // The pass before left the switch off, so this set-up has to turn it on again;
            // otherwise both snapshots would lack the stations and no change would be seen.
            everything_present(mode, 0.0);
            const Snapshot on = snapshot();
            set_switch("navaid", off);
            cycle();
            const Snapshot now = snapshot();
            std::set<int> changed;
            for (size_t i = 0; i < on.hidden.size(); ++i)
                if (on.hidden[i] != now.hidden[i]) changed.insert(int(i) + SCREEN + 1);
            // Only symbols that were visible can change. Modes 0 and 1 show no stations to begin
            // with, so there the difference must be empty.
            const std::set<int> stations = mode == 2   ? std::set<int>{MAP_NAV2, MAP_NAV1}
                                           : mode == 3 ? std::set<int>{NORTH_NAV2, NORTH_NAV1}
                                                       : std::set<int>{};
            EXPECT_EQ(changed, stations);
            for (int e : {MAP_NAV2, MAP_NAV1, NORTH_NAV2, NORTH_NAV1}) EXPECT_TRUE(hidden(e)) << "element " << e;
            EXPECT_EQ(now.icons, on.icons);
        }
    }
}

TEST_F(NavSymbolsTest, AltitudeArcBounds) {
    struct Case {
        double selected_altitude;   // the aircraft is at 4000 ft
        double vertical_speed;      // 388: 300 ft/min, -388: -300
        double ground_speed;        // 80 m/s: 3 NM a minute
        int32_t irs;
        bool shown;
        double y;
    };
    // At 300 ft/min and 3 NM a minute the arc lies difference / 100 NM ahead.
    const Case cases[] = {
        {8100, 388, 80, 3, false, 41},        // exactly 41: strict
        {8099, 388, 80, 3, true, 40.99},
        {4201, 388, 80, 3, true, 2.01},
        {4200, 388, 80, 3, false, 2},         // 200 ft is not more than 200
        {4150, 388, 80, 3, false, 1.5},
        {3799, -388, 80, 3, true, 2.01},      // descending to an altitude below
        {3800, -388, 80, 3, false, 2},
        {3000, 388, 80, 3, false, 0},         // behind the aircraft
        {5000, 388, 0, 3, false, 0},          // exactly 0: strict
        {5000, 0, 80, 3, false, 41},          // level: infinitely far
        {4000, 0, 80, 3, false, NAN},         // level at the selected altitude: not a number
        {5000, 388, 80, 2, true, 10},         // the arc does not need the IRS
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.selected_altitude, c.vertical_speed, c.ground_speed, c.irs));
        // The IRS switch is set after the display is made valid, so that the case's value is the
        // one in force during the cycle.
        valid_display(2, 2);
        set_switch("irs", c.irs);
        set(ALTITUDE, 4000);
        set(SELECTED_ALTITUDE, c.selected_altitude);
        set(VERTICAL_SPEED, c.vertical_speed);
        set(GROUND_SPEED, c.ground_speed);
        cycle();
        EXPECT_EQ(shown(ALTITUDE_ARC), c.shown);
        // A tolerance is used because distances such as 2.01 come from divisions and are rounded.
        // The row at the selected altitude expects NaN, which a plain equality test could never
        // match. Y is held within 0 to 41, so a result of -10 reads 0 and an infinite one reads
        // 41.
        expect_close(value(ALTITUDE_ARC, Y), c.y, 1e-4);
        EXPECT_EQ(value(ALTITUDE_ARC, X), 0.0);
    }
}

TEST_F(NavSymbolsTest, AltitudeArcOnlyOnTheHeadingUpMap) {
    for (int32_t mode : {0, 1, 3}) {
        SCOPED_TRACE(row(mode));
        // The same range and flight state in which mode 2 does show the arc, so it is the mode
        // alone that hides it here.
        valid_display(mode, 5);
        flying();
        cycle();
        EXPECT_TRUE(hidden(ALTITUDE_ARC));
    }
}

TEST_F(NavSymbolsTest, WaypointPlacement) {
    struct Case {
        double waypoint_m, cross_track_m;
        bool shown;
        double x, y;
    };
    // Distances come in metres and 1850 of them make one unit: 1850 m ahead gives Y = 1 and 3700 m
    // of cross-track gives X = 2. Y is pinned at 44 on both maps, even for an infinite distance
    // that hides the symbol. X has no such limit, so an infinite cross-track stays infinite.
    const Case cases[] = {
        {0, 0, false, 0, 0},                 // at the waypoint
        {1850, 3700, true, 2, 1},
        {100 * 1850, -1850, true, -1, 44},   // pinned ahead
        {-1850, 0, false, 0, -1},
        {INFINITY, 0, false, 0, 44},         // not finite
        {1850, INFINITY, false, INFINITY, 1},
    };
    for (int32_t mode : {2, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(row(mode, c.waypoint_m, c.cross_track_m));
            twenty_mile_range(mode);
            set(WAYPOINT_DISTANCE_TOKEN, c.waypoint_m);
            set(CROSS_TRACK, c.cross_track_m);
            cycle();
            const int e = mode == 2 ? MAP_WAYPOINT : NORTH_WAYPOINT;
            EXPECT_EQ(shown(e), c.shown);
            EXPECT_EQ(value(e, X), c.x);
            EXPECT_EQ(value(e, Y), c.y);
            EXPECT_TRUE(hidden(mode == 2 ? NORTH_WAYPOINT : MAP_WAYPOINT));
        }
    }
}

TEST_F(NavSymbolsTest, WaypointRouteLineAngle) {
    struct Case {
        double desired_track, heading, variation_rad;
        double heading_up, north_up;
    };
    // Heading-up is track - heading + 360 less the variation, with one turn taken off if needed:
    // 10 - 20 gives 350. North-up leaves the heading out. A variation of 0.1 rad is about 5.73
    // degrees and only the whole 5 are used, so a track of 100 gives 95.
    const Case cases[] = {
        {90, 30, 0, 60, 90},
        {10, 20, 0, 350, 10},
        {0, 0, 0, 0, 0},
        {360, 0, 0, 360, 0},       // 720 loses one turn only
        {100, 0, 0.1, 95, 95},     // 5 degrees of variation
        {3, 0, 0.1, 358, -2},      // north-up is not brought back above 0
    };
    twenty_mile_range(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.desired_track, c.heading, c.variation_rad));
        set(DESIRED_TRACK, c.desired_track);
        set(HEADING, c.heading);
        set(MAGNETIC_VARIATION, c.variation_rad);
        cycle();
        EXPECT_EQ(value(MAP_WAYPOINT, ANGLE), c.heading_up);
        EXPECT_EQ(value(NORTH_WAYPOINT, ANGLE), c.north_up);
    }
}

TEST_F(NavSymbolsTest, WindArrow) {
    struct Case {
        double direction, heading, speed, airspeed;
        int32_t mode;
        bool shown;
        double value;
    };
    // The angle is direction - heading + 180, so 350 and 10 give 520. It is expected in hidden
    // rows too. The arrow needs a wind speed above 0, an airspeed above 60 (60 hides it, 60.5 does
    // not) and a mode other than 3.
    const Case cases[] = {
        {0, 0, 10, 100, 0, true, 180},     // blowing towards the tail: straight down
        {90, 0, 10, 100, 1, true, 270},    // from the right: points left
        {350, 10, 10, 100, 2, true, 520},  // not reduced to one turn
        {0, 90, 10, 100, 0, true, 90},
        {0, 0, 0, 100, 0, false, 180},
        {0, 0, -5, 100, 0, false, 180},
        {0, 0, 10, 60, 0, false, 180},
        {0, 0, 10, 60.5, 0, true, 180},
        {0, 0, 10, 100, 3, false, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.direction, c.heading, c.speed, c.airspeed, c.mode));
        valid_display(c.mode);
        set(WIND_DIRECTION, c.direction);
        set(HEADING, c.heading);
        set(WIND_SPEED_TOKEN, c.speed);
        set(AIRSPEED, c.airspeed);
        cycle();
        EXPECT_EQ(shown(WIND_ARROW), c.shown);
        EXPECT_EQ(value(WIND_ARROW), c.value);
        EXPECT_EQ(shown(WIND_SPEED), c.shown) << "the wind field goes with the arrow";
    }
}

TEST_F(NavSymbolsTest, NorthArrowStaysInPlace) {
    // A heading away from 0 is used so that an arrow that moved with it would show; only the
    // aircraft symbol takes up the 123 degrees.
    valid_display(3);
    set(HEADING, 123);
    cycle();
    EXPECT_TRUE(shown(NORTH_ARROW));
    EXPECT_EQ(value(NORTH_ARROW, X), 0.0);
    EXPECT_EQ(value(NORTH_ARROW, Y), 0.0);
    EXPECT_TRUE(shown(AIRCRAFT_SYMBOL));
    EXPECT_EQ(value(AIRCRAFT_SYMBOL), 123.0);
}

// Each callback sets the updated bit and touches no other flag than the
// hidden one.
TEST_F(NavSymbolsTest, EveryCallbackMarksItsElementUpdated) {
    for (int32_t mode : {0, 1, 2, 3}) {
        // Power off is included because a callback that hides its element must still mark it
        // updated.
        for (int32_t power : {1, 0}) {
            SCOPED_TRACE(row(mode, power));
            everything_present(mode, 0.0);
            set_switch("power", power);
            cycle();
            EXPECT_EQ(flags(SCREEN), IMAGE_FLAGS_DEFAULT) << "the root has no callback";
            // The hidden bit is masked out, since it differs with mode and power; the remaining
            // bits must match exactly.
            for (int e = SCREEN + 1; e <= ELEMENT_COUNT; ++e)
                EXPECT_EQ(flags(e) & ~IMAGE_FLAG_HIDDEN, IMAGE_FLAGS_DEFAULT | IMAGE_FLAG_UPDATED) << "element " << e;
        }
    }
}

}  // namespace
}  // namespace navtest
