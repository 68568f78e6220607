// Data fields, legends and the failure overlay.
#include <climits>

#include "nav_fixture.h"

namespace navtest {
namespace {

using NavFieldsTest = NavDisplayTest;

// Both lists serve the power-off test. An element belongs here if losing power hides it, and in
// the list below if it stays visible and falls back to state 0. An icon put among the fields would
// fail the hidden check.
const std::vector<int> fields = {HEADING_READOUT,   DME_DISTANCE,   WIND_SPEED, ILS_FREQUENCY,
                                 TO_LABEL,          FROM_LABEL,     WAYPOINT_DISTANCE, WAYPOINT_IDENT,
                                 ETA_HOUR,          ETA_MINUTES,    RANGE_LABEL};
const std::vector<int> icons = {DME_LEGEND, DME_DASHES, VOR_ILS_LEGEND, ARC_GS_SCALE, ROSE_GS_SCALE, FAILURE_OVERLAY};

// The text is rounded to whole degrees and zero-padded to a width of three. It is not wrapped at a
// full turn, so 359.6 reads "360", and a minus sign takes one of the three places, so -4 reads
// "-04".
TEST_F(NavFieldsTest, HeadingReadoutRoundsToThreeDigits) {
    struct Case {
        double heading;
        const char* text;
    };
    const Case cases[] = {{5.4, "005"}, {359.6, "360"}, {0, "000"}, {123.4, "123"}, {99.5, "100"}, {-4, "-04"}};
    for (int32_t mode : {0, 3}) {
        valid_display(mode);
        for (const Case& c : cases) {
            SCOPED_TRACE(row(mode, c.heading));
            set(HEADING, c.heading);
            cycle();
            EXPECT_EQ(text(HEADING_READOUT), c.text);
            // The element carries the heading in single precision. 5.4 has no exact binary form,
            // so comparing with the plain double would fail; the expected value is narrowed to
            // float first.
            EXPECT_EQ(value(HEADING_READOUT), double(float(c.heading)));
            EXPECT_TRUE(shown(HEADING_READOUT));
        }
    }
}

TEST_F(NavFieldsTest, DmeDistanceOrDashes) {
    struct Case {
        int32_t mode, irs;
        double heading_failure, dme;
        bool field_shown;
        const char* text;
        double dashes;
    };
    // Text, visibility and dashes are separate outcomes. The text follows the distance even in
    // rows where the field is hidden, and hiding the field does not by itself bring up the dashes:
    // with a failure flag of -1 in mode 1 neither shows.
    const Case cases[] = {
        {0, 3, 0, -1, false, "-1.0", 1},     // no DME: dashes instead
        {0, 3, 0, 0, true, "0.0", 0},
        {1, 3, 0, 12.34, true, "12.3", 0},
        {1, 3, 0, -0.005, true, "-0.0", 1},  // shown above -0.01, dashed below 0
        {0, 3, 0, -0.01, false, "-0.0", 1},
        {0, 2, 0, 12, false, "12.0", 1},     // IRS not aligned
        {1, 3, 1, 12, false, "12.0", 1},     // heading failed
        {1, 3, -1, 12, false, "12.0", 0},    // a negative failure flag is not above 0
        {2, 3, 0, 12, false, "12.0", 0},     // not on the maps
        {3, 3, 0, -1, false, "-1.0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.mode, c.irs, c.heading_failure, c.dme));
        valid_display(c.mode);
        // The row's values must come after valid_display, which sets irs to 3 and the heading
        // failure to 0 and would otherwise overwrite them.
        set_switch("irs", c.irs);
        set(HEADING_FAILURE, c.heading_failure);
        set(NAV1_DME, c.dme);
        cycle();
        EXPECT_EQ(shown(DME_DISTANCE), c.field_shown);
        EXPECT_EQ(text(DME_DISTANCE), c.text);
        EXPECT_EQ(value(DME_DASHES), c.dashes);
        // The legend depends on the mode alone in these rows. It stays at 1 beside the dashes when
        // the IRS is not aligned or the heading has failed.
        EXPECT_EQ(value(DME_LEGEND), c.mode <= 1 ? 1.0 : 0.0);
    }
}

TEST_F(NavFieldsTest, WindSpeedField) {
    struct Case {
        double speed;
        const char* text;
    };
    // Exact halves go to the even neighbour: 12.5 gives "12" while 13.5 gives "14". Both are exact
    // in binary, so these rows pin the rounding rule itself.
    const Case cases[] = {{12.4, "12"}, {12.5, "12"}, {13.5, "14"}, {0.4, "0"}};
    valid_display(2);
    set(AIRSPEED, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.speed));
        set(WIND_SPEED_TOKEN, c.speed);
        cycle();
        EXPECT_EQ(text(WIND_SPEED), c.text);
        EXPECT_EQ(value(WIND_SPEED), double(float(c.speed)));
        EXPECT_TRUE(shown(WIND_SPEED));
    }
}

TEST_F(NavFieldsTest, IlsFrequencyFromPackedDigits) {
    struct Case {
        int32_t packed;
        const char* text;
    };
    // Each hexadecimal digit is printed in decimal after a fixed leading 1, with the point after
    // the second digit. 0x1130 gives 1, 1, 1, point, 3, 0. In 0x0A00 the second digit prints as
    // 10, which makes "1010.00" one character longer.
    const Case cases[] = {
        {0x0950, "109.50"}, {0x1130, "111.30"}, {0x0810, "108.10"}, {0x1795, "117.95"},
        {0x0000, "100.00"}, {0x0A00, "1010.00"},   // a digit above 9 prints as two characters
        {int32_t(0xFFFF1130u), "111.30"},         // only the four low digits count
    };
    valid_display(1);
    set(GLIDESLOPE_FLAG, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.packed));
        set_integer(NAV1_FREQUENCY, c.packed);
        cycle();
        EXPECT_EQ(text(ILS_FREQUENCY), c.text);
        // The numeric value is the same 13 for each frequency, so only the text tells the rows
        // apart.
        EXPECT_EQ(value(ILS_FREQUENCY), 13.0);
        EXPECT_TRUE(shown(ILS_FREQUENCY));
    }
}

TEST_F(NavFieldsTest, FrequencyAndToFromLabels) {
    struct Case {
        int32_t mode;
        double glideslope, to_from, signal;
        bool frequency, to, from;
    };
    // The glideslope flag picks one group or the other: 1 allows the frequency, 0 allows TO or
    // FROM by the sign of to_from. Both groups also need mode 0 or 1, so the two mode 2 rows show
    // nothing with either flag.
    const Case cases[] = {
        {1, 1.0, 1, 30, true, false, false},
        {0, 1.0, -1, 30, true, false, false},
        {1, 0.0, 1, 30, false, true, false},
        {0, 0.0, -1, 30, false, false, true},
        {1, 0.0, 1, 20, false, false, false},    // signal must be above 20
        {1, 0.0, 0, 30, false, false, false},
        {1, 0.5, 1, 30, false, false, false},    // neither received nor absent
        {2, 1.0, 1, 30, false, false, false},
        {2, 0.0, 1, 30, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.mode, c.glideslope, c.to_from, c.signal));
        // valid_display does not touch the glideslope flag, to/from or signal tokens. Each row
        // therefore sets all three, or it would inherit them from the row before.
        valid_display(c.mode);
        set_integer(NAV1_FREQUENCY, 0x1130);
        set(GLIDESLOPE_FLAG, c.glideslope);
        set(TO_FROM, c.to_from);
        set(NAV1_SIGNAL, c.signal);
        cycle();
        EXPECT_EQ(shown(ILS_FREQUENCY), c.frequency);
        EXPECT_EQ(shown(TO_LABEL), c.to);
        EXPECT_EQ(shown(FROM_LABEL), c.from);
    }
}

// The value lands 200 characters right of the word, outside the box.
TEST_F(NavFieldsTest, ToFromTextsCarryTheValueFarRight) {
    struct Case {
        int label;
        const char* word;
        size_t length;
    };
    // The lengths are the word, 199 spaces and the digit 0: 2 + 199 + 1 = 202 for TO and 4 + 199 +
    // 1 = 204 for FROM.
    const Case cases[] = {{TO_LABEL, "TO", 202}, {FROM_LABEL, "FROM", 204}};
    cycle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const std::string t = text(c.label);
        EXPECT_EQ(t.size(), c.length);
        EXPECT_EQ(t, std::string(c.word) + std::string(199, ' ') + "0");
        EXPECT_EQ(value(c.label), 0.0);
    }
}

// A buffer too small for the whole text gets the bare word.
TEST_F(NavFieldsTest, ToFromFallBackToTheWordInASmallBuffer) {
    struct Case {
        int label;
        int32_t size;
        const char* text;
    };
    // The limit includes the terminating zero. TO needs 202 characters plus one, so size 203 holds
    // everything and 202 falls back to the word; for FROM the limit lies between 204 and 205. A
    // null text marks the rows that expect the whole string.
    const Case cases[] = {{TO_LABEL, 202, "TO"}, {TO_LABEL, 203, nullptr}, {FROM_LABEL, 204, "FROM"},
                          {FROM_LABEL, 205, nullptr}, {TO_LABEL, 16, "TO"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.label, c.size));
        auto* string = element_as<ELEMENT_STRING>(c.label);
        const int32_t host_size = string->string_size;
        string->string_size = c.size;
        cycle();
        // Put the host's size back before the next row. Two rows in succession use the same label,
        // and the second would otherwise save the reduced size as the host's.
        string->string_size = host_size;
        if (c.text)
            EXPECT_EQ(text(c.label), c.text);
        else
            EXPECT_EQ(text(c.label).size(), size_t(c.size - 1)) << "the whole text";
    }
}

TEST_F(NavFieldsTest, WaypointDistanceAndIdentifier) {
    struct Case {
        double waypoint_m;
        const char* ident;
        const char* distance;
    };
    // The distance is metres divided by 1850, to one decimal: 55500 gives 30.0. 92.5 m is 0.05,
    // whose binary value lies just above the half, so it prints as 0.1.
    const Case cases[] = {
        {55500, "QZXW", "30.0NM"},
        {1850 * 123.46, "ABCDEFGHIJKLMNO", "123.5NM"},   // the longest identifier prints whole
        {0, "", "0.0NM"},
        {92.5, "A", "0.1NM"},
    };
    for (int32_t mode : {2, 3}) {
        valid_display(mode);
        set(GROUND_SPEED, 100);
        for (const Case& c : cases) {
            SCOPED_TRACE(row(mode, c.waypoint_m, c.ident));
            set(WAYPOINT_DISTANCE_TOKEN, c.waypoint_m);
            set_text(WAYPOINT_ID, c.ident);
            cycle();
            EXPECT_EQ(text(WAYPOINT_DISTANCE), c.distance);
            EXPECT_EQ(text(WAYPOINT_IDENT), c.ident);
            EXPECT_EQ(value(WAYPOINT_IDENT), 0.0);
            EXPECT_TRUE(shown(WAYPOINT_DISTANCE));
            EXPECT_TRUE(shown(WAYPOINT_IDENT));
        }
    }
}

// From 60 minutes on the minutes field moves whole hours into the carry; the
// hour field shows them at the next cycle.
TEST_F(NavFieldsTest, EtaMinutesAndCarry) {
    struct Case {
        double utc_minute;
        const char* minutes;
        const char* hour_next_cycle;   // UTC hour 14
    };
    // The rows sit on both sides of each whole hour up to 299. For 179 the field keeps 59 and
    // carries 2, so hour 14 becomes 16; 180 leaves 00 and carries 3.
    const Case cases[] = {
        {65, "05Z", "15"},  {59, "59Z", "14"},   {0, "00Z", "14"},   {60, "00Z", "15"},
        {119, "59Z", "15"}, {120, "00Z", "16"},  {179, "59Z", "16"}, {180, "00Z", "17"},
        {239, "59Z", "17"}, {240, "00Z", "18"},  {299, "59Z", "18"},
    };
    valid_display(2);
    set(GROUND_SPEED, 100);
    set(WAYPOINT_DISTANCE_TOKEN, 0);   // no time to go: the ETA minute is the UTC minute
    set(UTC_HOUR, 14);
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.utc_minute));
        set(UTC_MINUTE, 0);
        // Two cycles clear what the previous row left: the first, at minute 0, sets the carry back
        // to 0, and the second lets the hour field show it.
        cycle(2);
        ASSERT_EQ(text(ETA_HOUR), "14");
        set(UTC_MINUTE, c.utc_minute);
        // One cycle only, so the lag can be seen. ETA_HOUR stands before ETA_MINUTES in the
        // element chain, and the minutes are already reduced while the hour still uses the old
        // carry.
        cycle();
        EXPECT_EQ(text(ETA_MINUTES), c.minutes);
        EXPECT_EQ(text(ETA_HOUR), "14") << "the carry shows one cycle later";
        cycle();
        EXPECT_EQ(text(ETA_HOUR), c.hour_next_cycle);
        EXPECT_TRUE(shown(ETA_HOUR));
        EXPECT_TRUE(shown(ETA_MINUTES));
    }
}

// From 300 minutes on nothing is reduced and the last carry stays; the hour
// is never taken modulo 24.
TEST_F(NavFieldsTest, EtaBeyondTheReducedMinutes) {
    struct Case {
        double utc_hour, first_minute, second_minute;
        const char* minutes;
        const char* hour;
    };
    // The first minute sets the carry and the second tests whether it stays: 65 carries 1, then
    // 317 prints unreduced and the hour remains 14 + 1 = 15. In the last row 61 is applied over
    // three cycles and the hour is still 24, so the carry is replaced each time, not added up.
    const Case cases[] = {
        {14, 65, 317, "317Z", "15"},
        {14, 130, 300, "300Z", "16"},
        {14, 10, 1000, "1000Z", "14"},
        {23, 61, 61, "01Z", "24"},
    };
    valid_display(3);
    set(GROUND_SPEED, 100);
    set(WAYPOINT_DISTANCE_TOKEN, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.utc_hour, c.first_minute, c.second_minute));
        set(UTC_HOUR, c.utc_hour);
        set(UTC_MINUTE, c.first_minute);
        cycle();
        set(UTC_MINUTE, c.second_minute);
        cycle(2);
        EXPECT_EQ(text(ETA_MINUTES), c.minutes);
        EXPECT_EQ(text(ETA_HOUR), c.hour);
    }
}

// A time to go that is not finite: both ETA fields go and the carry drops.
TEST_F(NavFieldsTest, UndefinedTimeToGoHidesTheEta) {
    valid_display(2);
    set(UTC_HOUR, 9);
    set(GROUND_SPEED, 100);
    set(WAYPOINT_DISTANCE_TOKEN, 0);
    set(UTC_MINUTE, 70);
    cycle(2);
    // The carry must be 1 here, from minute 70, so that the later hour value of 9 proves it was
    // dropped.
    ASSERT_EQ(text(ETA_HOUR), "10");
    set(GROUND_SPEED, 26.6);
    set(WAYPOINT_DISTANCE_TOKEN, 5 * METRES_PER_NM);
    // At 26.6 the speed comes to 59 units, and its whole-number division by 60 gives a divisor of
    // 0. The first cycle drops the carry and the second brings that to the hour field.
    cycle(2);
    EXPECT_TRUE(hidden(ETA_MINUTES));
    EXPECT_TRUE(hidden(ETA_HOUR));
    EXPECT_EQ(value(ETA_MINUTES), double(INT32_MIN));
    EXPECT_EQ(value(ETA_HOUR), 9.0) << "carry 0";
}

TEST_F(NavFieldsTest, RangeLabel) {
    struct Case {
        int32_t selector, mode;
        const char* text;
        bool shown;
    };
    // Selectors 0 to 5 double the range from 5 to 160, right-aligned in three places; others read
    // 0. The last two rows show that the text is written even in modes that hide the label.
    const Case cases[] = {
        {0, 2, "  5", true},  {1, 2, " 10", true}, {2, 2, " 20", true}, {3, 2, " 40", true},
        {4, 2, " 80", true},  {5, 2, "160", true}, {6, 2, "  0", true}, {-1, 2, "  0", true},
        {3, 3, " 40", false}, {3, 0, " 40", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.selector, c.mode));
        valid_display(c.mode, c.selector);
        cycle();
        EXPECT_EQ(text(RANGE_LABEL), c.text);
        EXPECT_EQ(shown(RANGE_LABEL), c.shown);
    }
}

TEST_F(NavFieldsTest, FailureOverlayStates) {
    struct Case {
        int32_t power, standby, irs;
        double heading_failure;
        int32_t mode;
        double state;
    };
    // With a failure present, the state is the mode plus one, held at 3 from mode 2 upwards, so
    // mode 7 also gives 3. Power counts only when one of the two switches is exactly 1, hence the
    // 0 for power 2. A heading failure of -1 counts here, unlike for the DME dashes.
    const Case cases[] = {
        {0, 0, 0, 1, 0, 0},  {0, 0, 2, 0, 2, 0},   // unpowered: nothing
        {1, 0, 3, 0, 0, 0},  {1, 0, 3, 0, 1, 0},  {1, 0, 3, 0, 2, 0}, {1, 0, 3, 0, 3, 0},
        {1, 0, 2, 0, 0, 1},  {1, 0, 2, 0, 1, 2},  {1, 0, 2, 0, 2, 3}, {1, 0, 2, 0, 3, 3},
        {1, 0, 3, 1, 0, 1},  {1, 0, 3, 1, 1, 2},  {1, 0, 3, 1, 2, 3}, {1, 0, 3, 1, 3, 3},
        {1, 0, 3, -1, 2, 3}, {0, 1, 0, 0, 1, 2},  {1, 0, 2, 0, 7, 3}, {2, 0, 2, 0, 0, 0},
        {1, 0, 2, 0, -1, 0},   // no frame for a mode below 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.power, c.standby, c.irs, c.heading_failure, c.mode));
        valid_display(c.mode);
        set_switch("power", c.power);
        set_switch("stbypoweron", c.standby);
        set_switch("irs", c.irs);
        set(HEADING_FAILURE, c.heading_failure);
        cycle();
        EXPECT_EQ(value(FAILURE_OVERLAY), c.state);
        EXPECT_TRUE(shown(FAILURE_OVERLAY)) << "icons are never hidden";
    }
}

// Lost heading data leave the map fields up beside the flags; an IRS that is
// not aligned takes them away.
TEST_F(NavFieldsTest, MapFieldsWithTheFailureFlags) {
    struct Case {
        int32_t irs;
        double heading_failure;
        bool map_fields;
    };
    const Case cases[] = {{2, 0, false}, {3, 1, true}, {3, 0, true}};
    const int map_fields[] = {WAYPOINT_DISTANCE, WAYPOINT_IDENT, ETA_HOUR, ETA_MINUTES, RANGE_LABEL};
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.irs, c.heading_failure));
        valid_display(2);
        // This supplies a waypoint 10 NM away and a ground speed high enough for a finite time to
        // go; without one the ETA fields would be hidden whatever the flags say.
        flying();
        set_switch("irs", c.irs);
        set(HEADING_FAILURE, c.heading_failure);
        cycle();
        // The waypoint line and heading readout need both conditions, while the map fields need
        // only the aligned IRS. The row with irs 3 and failure 1 separates the two rules.
        const bool heading_data = c.irs == 3 && c.heading_failure == 0;
        EXPECT_EQ(value(FAILURE_OVERLAY), heading_data ? 0.0 : 3.0);
        for (int e : map_fields) EXPECT_EQ(shown(e), c.map_fields) << "element " << e;
        EXPECT_EQ(shown(MAP_WAYPOINT), heading_data);
        EXPECT_EQ(shown(HEADING_READOUT), heading_data);
    }
}

// Power off: every field hidden, every icon in state 0, and the texts still
// written.
TEST_F(NavFieldsTest, PowerOffHidesEveryFieldAndEmptiesEveryIcon) {
    for (int32_t mode : {0, 1, 2, 3}) {
        for (double glideslope : {0.0, 1.0}) {
            SCOPED_TRACE(row(mode, glideslope));
            valid_display(mode);
            flying();
            set(HEADING, 90);
            set(GLIDESLOPE_FLAG, glideslope);
            set(TO_FROM, 1);
            // With power on, an unaligned IRS raises the failure overlay, and in modes 0 and 1 the
            // DME dashes too. The zeros checked later then come from the loss of power.
            set_switch("irs", 2);
            cycle();
            // Both supplies have to be off, as either switch at 1 keeps the display powered.
            set_switch("power", 0);
            set_switch("stbypoweron", 0);
            cycle();
            for (int e : fields) EXPECT_TRUE(hidden(e)) << "element " << e;
            for (int e : icons) EXPECT_EQ(value(e), 0.0) << "element " << e;
            EXPECT_EQ(text(HEADING_READOUT), "090");
        }
    }
}

TEST_F(NavFieldsTest, LegendsOnlyOnTheRoseAndArc) {
    struct Case {
        int32_t mode;
        double glideslope;
        double dme_legend, vor_ils;
    };
    // The second legend has three states: 0 on the maps, 1 with the glideslope flag at 0 and 2
    // with it at 1. The DME legend ignores the flag.
    const Case cases[] = {{0, 0, 1, 1}, {0, 1, 1, 2}, {1, 1, 1, 2}, {1, 0, 1, 1}, {2, 1, 0, 0}, {3, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(row(c.mode, c.glideslope));
        valid_display(c.mode);
        set_switch("irs", 0);   // the legends do not need the IRS
        set(GLIDESLOPE_FLAG, c.glideslope);
        cycle();
        EXPECT_EQ(value(DME_LEGEND), c.dme_legend);
        EXPECT_EQ(value(VOR_ILS_LEGEND), c.vor_ils);
    }
}

}  // namespace
}  // namespace navtest
