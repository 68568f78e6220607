// The altimeter's declarations and its display: the drums, flags and needle
// follow the tokens of the same cycle.
#include <cmath>
#include <limits>

#include "altimeter_fixture.h"

namespace {

using namespace alttest;

// The cast is unchecked: E must be the struct that belongs to the element's element_type, which
// ChainFollowsTheElementTable pins for each position. The pointer leads into the loaded gauge and
// is not const, which HorizontalChannelHandsBackItsVariable uses to edit an element in place.
template <typename E>
E* as(const panelhost::ElementState& state) {
    return reinterpret_cast<E*>(state.element);
}

// ---- declarations ----------------------------------------------------------

TEST_F(AltimeterTest, ChainFollowsTheElementTable) {
    // What the gauge declares for one link of the chain; row i describes element i + 1, because
    // the Element names count from 1.
    struct Row {
        int32_t kind;
        int32_t bitmap;
        PIXPOINT position;
        PIXPOINT bitmap_pivot;
    };
    // The order is the chain order, so a row moved here no longer agrees with the Element enum.
    // The eight barometer drums share the strip 0x1400 and differ only in x. The rows run from
    // DIAL to REF_MARKER, 18 in number, which is CHAIN_LENGTH.
    const Row rows[] = {
        {ELEMENT_TYPE_STATIC_IMAGE, 0x100, {0, 0}, {0, 0}},      {ELEMENT_TYPE_MOVING_IMAGE, 0x1200, {156, 73}, {0, 0}},
        {ELEMENT_TYPE_MOVING_IMAGE, 0x2400, {129, 73}, {0, 0}},  {ELEMENT_TYPE_MOVING_IMAGE, 0x1600, {87, 73}, {0, 0}},
        {ELEMENT_TYPE_MOVING_IMAGE, 0x1800, {55, 73}, {0, 0}},   {ELEMENT_TYPE_MOVING_IMAGE, 0x1400, {190, 168}, {0, 0}},
        {ELEMENT_TYPE_MOVING_IMAGE, 0x1400, {173, 168}, {0, 0}}, {ELEMENT_TYPE_MOVING_IMAGE, 0x1400, {152, 168}, {0, 0}},
        {ELEMENT_TYPE_MOVING_IMAGE, 0x1400, {135, 168}, {0, 0}}, {ELEMENT_TYPE_MOVING_IMAGE, 0x1400, {109, 168}, {0, 0}},
        {ELEMENT_TYPE_MOVING_IMAGE, 0x1400, {92, 168}, {0, 0}},  {ELEMENT_TYPE_MOVING_IMAGE, 0x1400, {75, 168}, {0, 0}},
        {ELEMENT_TYPE_MOVING_IMAGE, 0x1400, {59, 168}, {0, 0}},  {ELEMENT_TYPE_ICON, 0x2100, {0, 0}, {0, 0}},
        {ELEMENT_TYPE_ICON, 0x2000, {0, 0}, {0, 0}},             {ELEMENT_TYPE_ICON, 0x2300, {0, 0}, {0, 0}},
        {ELEMENT_TYPE_NEEDLE, 0x1100, {130, 130}, {10, 11}},     {ELEMENT_TYPE_NEEDLE, 0x2200, {130, 130}, {10, 11}},
    };
    const auto elements = panel().elements(g());
    // Fatal on purpose: the loop below runs over the panel's elements and indexes rows with the
    // same i, so a longer chain would read past the table.
    ASSERT_EQ(elements.size(), std::size(rows));
    GAUGEHDR& header = panel().gauge(g()).header();
    // The header's list starts at the root of the chain, here the dial.
    EXPECT_EQ(*header.elements_list, elements[0].element);
    for (size_t i = 0; i < elements.size(); ++i) {
        SCOPED_TRACE("element " + std::to_string(i + 1));
        const ELEMENT_HEADER& e = *elements[i].element;
        EXPECT_EQ(e.element_type, rows[i].kind);
        EXPECT_EQ(e.resource_id, rows[i].bitmap);
        EXPECT_EQ(e.position.x, rows[i].position.x);
        EXPECT_EQ(e.position.y, rows[i].position.y);
        EXPECT_EQ(e.ofs.x, rows[i].bitmap_pivot.x);
        EXPECT_EQ(e.ofs.y, rows[i].bitmap_pivot.y);
        EXPECT_EQ(e.gauge_header, &header);
        // The hidden bit is masked out, so only the remaining flags are compared with the default;
        // NoElementIsEverHidden looks at hiding.
        EXPECT_EQ(e.image_flags & ~IMAGE_FLAG_HIDDEN, IMAGE_FLAGS_DEFAULT);
        EXPECT_EQ(e.aircraft_special_instrumentation, 0u);
        // The list must exist although it is empty: its very first entry already has key 0 and
        // action 0. The fatal check comes first because the next two lines read that entry.
        ASSERT_NE(e.failure_systems, nullptr);
        EXPECT_EQ(e.failure_systems[0].failure_key, 0);
        EXPECT_EQ(e.failure_systems[0].action, 0);
        // The chain is a single line without branches: an element's list names its one successor
        // and then ends with null. The last element has no list at all, so its pointer itself is
        // null and must not be indexed.
        if (i + 1 < elements.size()) {
            ASSERT_NE(e.next_element, nullptr);
            EXPECT_EQ(e.next_element[0], elements[i + 1].element);
            EXPECT_EQ(e.next_element[1], nullptr);
        } else {
            EXPECT_EQ(e.next_element, nullptr);
        }
    }
}

TEST_F(AltimeterTest, DrumsMoveOnlyVerticallyOverTheirRanges) {
    // The limits are compared as declared, first with the minimum and second with the maximum, and
    // first may be the larger of the two.
    struct Row {
        int element;
        int32_t token;
        double first, second;
    };
    // The altitude drums declare their range downwards, from 99 or 9.9 to 0, and the barometer
    // drums upwards from 0 to 9. Swapping a pair of limits therefore fails the test even though
    // the span stays the same.
    const Row rows[] = {
        {ALT_LAST_TWO, ALTITUDE, 99, 0},  {ALT_HUNDREDS, ALTITUDE, 9.9, 0}, {ALT_THOUSANDS, ALTITUDE, 9.9, 0},
        {ALT_TEN_THOUSANDS, ALTITUDE, 9.9, 0}, {INHG_UNITS, BARO_INHG, 0, 9}, {INHG_TENS, BARO_INHG, 0, 9},
        {INHG_HUNDREDS, BARO_INHG, 0, 9}, {INHG_THOUSANDS, BARO_INHG, 0, 9}, {MB_UNITS, BARO_MB, 0, 9},
        {MB_TENS, BARO_MB, 0, 9}, {MB_HUNDREDS, BARO_MB, 0, 9}, {MB_THOUSANDS, BARO_MB, 0, 9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("element " + std::to_string(r.element));
        const auto* e = as<ELEMENT_MOVING_IMAGE>(panel().element(g(), r.element));
        // With token 0 and the range 0 to 0 there is nothing to move the drum sideways, yet the
        // horizontal callback must still be there. HorizontalChannelHandsBackItsVariable shows
        // what it returns.
        EXPECT_EQ(e->source_var_x.id, 0);
        EXPECT_EQ(e->min_x, 0.0);
        EXPECT_EQ(e->max_x, 0.0);
        EXPECT_NE(e->update_x, nullptr);
        EXPECT_EQ(e->source_var_y.id, r.token);
        EXPECT_EQ(e->min_y, r.first);
        EXPECT_EQ(e->max_y, r.second);
        EXPECT_NE(e->update_y, nullptr);
    }
}

TEST_F(AltimeterTest, IconsHaveTwoStatesChosenByTheirCallbacks) {
    struct Row {
        int element;
        int32_t token;
    };
    // A token of 0 means the icon declares no source variable, so its callback has to find the
    // state elsewhere; for NEG_FLAG that is the altitude kept at the update. OFF_FLAG declares the
    // availability token.
    const Row rows[] = {{ALERT_LAMP, 0}, {NEG_FLAG, 0}, {OFF_FLAG, AVAILABLE}};
    for (const Row& r : rows) {
        SCOPED_TRACE("element " + std::to_string(r.element));
        const auto* e = as<ELEMENT_ICON>(panel().element(g(), r.element));
        EXPECT_EQ(e->source_var.id, r.token);
        EXPECT_EQ(e->switch_type, ICON_SWITCH_TYPE_STEP_TO);
        // Two states take two consecutive bitmaps, the icon's own id for state 0 and the next id
        // for state 1.
        EXPECT_EQ(e->switch_count, 2);
        EXPECT_NE(e->update_cb, nullptr);
    }
}

TEST_F(AltimeterTest, NeedlesCalibrateOnTwoDialPoints) {
    // A pixel on the dial and the reading the needle has when it points there.
    struct Point {
        int32_t x, y;
        double value;
    };
    struct Row {
        int element;
        int32_t token;
        Point first, second;
    };
    // Both needles turn about 130,130. Value 0 lies almost straight above that pivot. 900 lies up
    // and to the left at 65,40, nine tenths of a turn clockwise, which fits a needle that goes
    // round once per 1000. The marker's 25 lies almost straight below, half a turn from its 0.
    const Row rows[] = {
        {ALTITUDE_NEEDLE, ALTITUDE, {128, 22, 0}, {65, 40, 900}},
        {REF_MARKER, 0, {128, 22, 0}, {128, 243, 25}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("element " + std::to_string(r.element));
        const auto* e = as<ELEMENT_NEEDLE>(panel().element(g(), r.element));
        EXPECT_EQ(e->source_var.id, r.token);
        EXPECT_EQ(e->max_degrees_per_tick, 0);
        // Fatal, because the loop below reads two entries of the table without asking for its size
        // again.
        ASSERT_EQ(e->nonlinearity_table_size, 2);
        const Point expected[] = {r.first, r.second};
        for (int i = 0; i < 2; ++i) {
            const NONLINEARITY& entry = e->nonlinearity_table[i];
            EXPECT_EQ(entry.pt.x, expected[i].x);
            EXPECT_EQ(entry.pt.y, expected[i].y);
            EXPECT_EQ(entry.value, expected[i].value);
            // The entries give the calibration as dial pixels; the angle field stays at zero even
            // after the first cycle has run.
            EXPECT_EQ(entry.degrees, 0.0);
        }
    }
}

TEST_F(AltimeterTest, HeaderAndMouseTable) {
    const GAUGESLINKAGE& linkage = panel().gauge(g()).linkage();
    EXPECT_EQ(linkage.module_id, GAUGE_MODULE_ID);
    EXPECT_EQ(linkage.module_version, GAUGE_MODULE_VERSION);
    // The header list ends after its first entry: the module declares one gauge.
    EXPECT_EQ(linkage.gauge_header_list[1], nullptr);
    const GAUGEHDR& header = panel().gauge(g()).header();
    EXPECT_STREQ(header.gauge_name, GAUGE);
    EXPECT_EQ(header.gauge_header_version, GAUGE_HEADER_VERSION);
    EXPECT_EQ(header.size_x_mm, 100u);
    EXPECT_EQ(header.size_y_mm, 0u);
    EXPECT_EQ(header.user_data, 0u);

    struct Row {
        int32_t type;
        PIXBOX box;
        int32_t cursor;
        // One field decides two expectations: an entry with a handler must also ask for the single
        // left click, and an entry without one must ask for no mouse event.
        bool has_handler;
    };
    // The order matters, since the table is a flat list that expresses nesting: the parent opens,
    // its four children follow, the end-parent entry closes it and EOL ends the list. The children
    // come in pairs, an up-arrow area to the right of a down-arrow area.
    const Row rows[] = {
        {MOUSE_RECT_PARENT, {0, 0, 0, 0}, CURSOR_NONE, false},
        {MOUSE_RECT_CHILD, {233, 210, 22, 43}, CURSOR_UPARROW, true},
        {MOUSE_RECT_CHILD, {208, 210, 24, 43}, CURSOR_DOWNARROW, true},
        {MOUSE_RECT_CHILD, {24, 216, 29, 43}, CURSOR_UPARROW, true},
        {MOUSE_RECT_CHILD, {1, 214, 30, 43}, CURSOR_DOWNARROW, true},
        {MOUSE_RECT_END_PARENT, {0, 0, 0, 0}, CURSOR_NONE, false},
        {MOUSE_RECT_EOL, {0, 0, 0, 0}, CURSOR_NONE, false},
    };
    // The header gives a bare pointer without a length, so the loop is bounded by the rows above,
    // the last of which is the list's own EOL entry.
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE("mouse entry " + std::to_string(i));
        const MOUSERECT& m = header.mouse_rect[i];
        const Row& r = rows[i];
        EXPECT_EQ(m.rect_type, r.type);
        EXPECT_EQ(m.relative_box.x, r.box.x);
        EXPECT_EQ(m.relative_box.y, r.box.y);
        EXPECT_EQ(m.relative_box.w, r.box.w);
        EXPECT_EQ(m.relative_box.h, r.box.h);
        EXPECT_EQ(m.cursor, r.cursor);
        EXPECT_EQ(m.help_id, 0);
        EXPECT_EQ(m.mouse_flags, r.has_handler ? MOUSE_LEFTSINGLE : 0u);
        EXPECT_EQ(m.event_id, 0u);
        EXPECT_EQ(m.mouse_function != nullptr, r.has_handler);
        EXPECT_EQ(m.api_data, nullptr);
    }
}

// ---- drums -------------------------------------------------------------------

TEST_F(AltimeterTest, AltitudeDrumsTakeTheDigitOfTheirPlace) {
    // The last drum is expected at the remainder of 100 with its fraction; the other three stand
    // on whole digits.
    struct Case {
        double altitude;
        double last_two, hundreds, thousands, ten_thousands;
    };
    // At 12399.75 the last drum has rolled to 99.75 while the hundreds still read 3, because the
    // digits are cut off and not rounded. At -1250 the parts are -50, then -2 from -12, then -1,
    // and nothing in the ten thousands. A negative zero also passes, since it compares equal to 0.
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {9999.5, 99.5, 9, 9, 0},    // only the last drum rolls ...
        {10000, 0, 0, 0, 1},        // ... the others jump at once
        {12340, 40, 3, 2, 1},
        {12399.75, 99.75, 3, 2, 1},
        {-50, -50, 0, 0, 0},        // remainders keep the sign of the altitude
        {-1250, -50, -2, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("altitude " + std::to_string(c.altitude));
        fly(c.altitude);
        EXPECT_EQ(drum(ALT_LAST_TWO), c.last_two);
        EXPECT_EQ(drum(ALT_HUNDREDS), c.hundreds);
        EXPECT_EQ(drum(ALT_THOUSANDS), c.thousands);
        EXPECT_EQ(drum(ALT_TEN_THOUSANDS), c.ten_thousands);
        // Whatever the altitude, the horizontal channel of these four drums has to stay at rest.
        for (int e = ALT_LAST_TWO; e <= ALT_TEN_THOUSANDS; ++e) EXPECT_EQ(shown(e, X), 0.0) << "element " << e;
    }
}

TEST_F(AltimeterTest, InchesDrumsCountHundredthsWithoutRounding) {
    // The largest double below 30. Any rounding on the way to the digits would turn 29.99... into
    // 30.00, and this value shows it.
    const double hair_below_30 = std::nextafter(30.0, 0.0);
    struct Case {
        const char* what;
        double inhg;
        double tens, units, tenths;   // whole digits
        // Bounds and not one value, because a number such as 29.92 has no exact binary form and
        // its hundredths come out a tiny amount off 2.
        double hundredths_low, hundredths_high;
    };
    // The drums show the digits of the pressure times 100: 29.92 becomes 2992, so the thousands
    // drum reads 2 and the units drum 2. 28.505 becomes 2850.5, which leaves the units drum
    // halfway between 0 and 1. Just below 30.00 that drum must come close to 10 without reaching
    // it, while the tenths stay at 9.
    const Case cases[] = {
        {"29.92", 29.92, 2, 9, 9, 2 - 1e-9, 2 + 1e-9},
        {"30.00", 30.00, 3, 0, 0, 0, 0},
        {"a hair below 30.00", hair_below_30, 2, 9, 9, 9.999, std::nextafter(10.0, 0.0)},
        {"28.505", 28.505, 2, 8, 5, 0.5 - 1e-9, 0.5 + 1e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set(BARO_INHG, c.inhg);
        cycle();
        // The drum names count places of the pressure times 100, so the thousands drum carries the
        // tens of inches and the tens drum the tenths.
        EXPECT_EQ(drum(INHG_THOUSANDS), c.tens);
        EXPECT_EQ(drum(INHG_HUNDREDS), c.units);
        EXPECT_EQ(drum(INHG_TENS), c.tenths);
        EXPECT_GE(drum(INHG_UNITS), c.hundredths_low);
        EXPECT_LE(drum(INHG_UNITS), c.hundredths_high);
    }
}

TEST_F(AltimeterTest, MillibarDrums) {
    struct Case {
        double mb;
        double thousands, hundreds, tens, units;
    };
    // The fractions .25 and .5 are exact in binary, so plain equality works here where the inches
    // need bounds. 998.5 leaves the thousands at 0 and moves only the units drum off a whole
    // digit, to 8.5.
    const Case cases[] = {
        {1013, 1, 0, 1, 3},
        {1013.25, 1, 0, 1, 3.25},   // the units drum a quarter of the way from 3 to 4
        {998.5, 0, 9, 9, 8.5},
        {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mb " + std::to_string(c.mb));
        set(BARO_MB, c.mb);
        cycle();
        EXPECT_EQ(drum(MB_THOUSANDS), c.thousands);
        EXPECT_EQ(drum(MB_HUNDREDS), c.hundreds);
        EXPECT_EQ(drum(MB_TENS), c.tens);
        EXPECT_EQ(drum(MB_UNITS), c.units);
    }
}

// The horizontal callbacks return the horizontal variable itself; with a
// token put in that variable they follow it.
TEST_F(AltimeterTest, HorizontalChannelHandsBackItsVariable) {
    constexpr int32_t probe_token = token_number("wind_speed");  // one no drum reads
    set(probe_token, 7.25);
    for (int element = ALT_LAST_TWO; element <= MB_THOUSANDS; ++element) {
        SCOPED_TRACE("element " + std::to_string(element));
        // This edits the loaded gauge itself, so whatever is changed below has to be put back
        // before the next element is tried.
        auto* e = as<ELEMENT_MOVING_IMAGE>(panel().element(g(), element));
        cycle();
        EXPECT_EQ(shown(element, X), 0.0);
        // Writing the id alone is not enough: the rebinding ties the variable to the new token,
        // and the walk then draws with it. The walk is called directly, without a whole cycle.
        e->source_var_x.id = probe_token;
        panel().rebind_source_vars(g());
        panel().walk_elements(g());
        EXPECT_EQ(shown(element, X), 7.25);
        // The old token is restored and bound again, so the element no longer follows the probe
        // value.
        e->source_var_x.id = 0;
        panel().rebind_source_vars(g());
    }
}

// ---- flags and needle ------------------------------------------------------------

TEST_F(AltimeterTest, NegFlagShowsOnlyStrictlyBelowZero) {
    struct Case {
        double altitude;
        double neg;
    };
    // Negative zero equals zero and so is not below it, and NaN fails every comparison; both leave
    // the flag in state 0. Minus infinity counts as below zero like any other negative value.
    const Case cases[] = {
        {-1, 1}, {0, 0}, {-0.0, 0}, {-0.001, 1}, {5000, 0}, {-std::numeric_limits<double>::infinity(), 1},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("altitude " + std::to_string(c.altitude));
        fly(c.altitude);
        EXPECT_EQ(shown(NEG_FLAG), c.neg);
        // State 0 is a choice of bitmap and not a hidden element: the flag is still drawn, with a
        // bitmap that is see-through throughout.
        EXPECT_FALSE(hidden(GAUGE, NEG_FLAG));
    }
}

// The drums and needle read their own variables at draw time; the NEG flag
// shows the altitude of the latest update.
TEST_F(AltimeterTest, NegFlagReadsTheAltitudeOfTheLatestUpdate) {
    // The cycle inside fly stores 100 for the flag. The altitude set next reaches the gauge
    // without an update, so the walk finds a fresh variable beside a stored value that is still
    // positive.
    fly(100);
    set(ALTITUDE, -100);
    panel().walk_elements(g());
    // The needle takes the remainder of 1000, which is -100 here; the last drum takes the
    // remainder of 100, which is zero.
    EXPECT_EQ(shown(ALTITUDE_NEEDLE), -100.0);
    EXPECT_EQ(drum(ALT_LAST_TWO), 0.0);
    EXPECT_EQ(shown(NEG_FLAG), 0.0);
    // This service call is the update at which the gauge stores the altitude; only the walk after
    // it can show the flag's new state.
    panel().call_service(g(), PANEL_SERVICE_PRE_UPDATE);
    panel().walk_elements(g());
    EXPECT_EQ(shown(NEG_FLAG), 1.0);
}

TEST_F(AltimeterTest, OffFlagFollowsAvailabilityWhileNeedleAndBaroDrumsMove) {
    struct Case {
        double available;
        double altitude, mb;
    };
    // Both values of availability occur twice with new altitudes in between, so a needle or drum
    // that froze while the altimeter is unavailable would be caught.
    const Case cases[] = {{0, 1234, 1013}, {1, 2345, 1020}, {0, 3456, 990}, {1, 0, 1013}};
    for (const Case& c : cases) {
        SCOPED_TRACE("available " + std::to_string(c.available));
        set(AVAILABLE, c.available);
        set(BARO_MB, c.mb);
        fly(c.altitude);
        // Availability is the state number itself. State 1 shows the see-through bitmap 0x2301, so
        // the flag disappears while the altimeter is available and is seen while it is not.
        EXPECT_EQ(shown(OFF_FLAG), c.available);
        // The expectation is the same with the altimeter unavailable: 1234 puts the needle at 234
        // and 1013 the units drum at 3.
        EXPECT_EQ(shown(ALTITUDE_NEEDLE), std::fmod(c.altitude, 1000.0));
        EXPECT_EQ(drum(MB_UNITS), std::fmod(c.mb, 10.0));
    }
}

TEST_F(AltimeterTest, AltitudeNeedleTakesTheAltitudeWithinOneTurn) {
    struct Case {
        double altitude, needle;
    };
    // The remainder keeps the altitude's sign; 45 000.5 is exact in binary, so is its remainder.
    const Case cases[] = {{0, 0},        {900, 900},      {999.5, 999.5}, {1000, 0},
                          {9002, 2},     {12340, 340},    {35000, 0},     {45000.5, 0.5},
                          {-50, -50},    {-1000, -0.0},   {-1250, -250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.altitude);
        fly(c.altitude);
        EXPECT_EQ(shown(ALTITUDE_NEEDLE), c.needle);
        // The equality above cannot tell -0.0 from 0.0, so the sign is compared on its own; at
        // -1000 the remainder has to be negative zero.
        EXPECT_EQ(std::signbit(shown(ALTITUDE_NEEDLE)), std::signbit(c.altitude));
    }
}

TEST_F(AltimeterTest, NoElementIsEverHidden) {
    // Below, at and above zero, each time with the altimeter unavailable. The flags go blank by
    // choosing a see-through state, so the hidden bit must stay clear for the whole chain, both
    // ends included.
    for (double altitude : {-500.0, 0.0, 9500.0}) {
        set(AVAILABLE, 0);
        fly(altitude);
        for (int e = DIAL; e <= CHAIN_LENGTH; ++e) EXPECT_FALSE(hidden(GAUGE, e)) << "element " << e;
    }
}

}  // namespace
