// The step tables, seen through the published speeds, the true airspeed and
// the economy speed lines.
#include <cmath>

#include "cdu_fixture.h"

namespace cdutest {
namespace {

struct Speeds {
    int32_t v1, vr, v2, vref20, vref25, vref30;
};

class SpeedTablesTest : public CduTest {
protected:
    // Reads the values as last published, so a cycle has to run after any change of weight or
    // fuel.
    Speeds published_speeds() const {
        return {published("v1"), published("vr"), published("v2"),
                published("vref20"), published("vref25"), published("vref30")};
    }
    // Mach 1: the true airspeed is then the speed of sound itself.
    void fly_at_mach_one(double temperature) {
        set(MACH, 20480);
        set(OUTSIDE_TEMP, temperature);
        cycle();
    }
};

void expect_speeds(const Speeds& got, const Speeds& want) {
    EXPECT_EQ(got.v1, want.v1);
    EXPECT_EQ(got.vr, want.vr);
    EXPECT_EQ(got.v2, want.v2);
    EXPECT_EQ(got.vref20, want.vref20);
    EXPECT_EQ(got.vref25, want.vref25);
    EXPECT_EQ(got.vref30, want.vref30);
}

TEST_F(SpeedTablesTest, WeightBandsAtEveryEdge) {
    // Named because several rows expect the same band; the two bands used once are written out in
    // their rows.
    const Speeds lowest = {106, 111, 117, 119, 111, 109}, second = {111, 115, 121, 124, 115, 113},
                 top_but_one = {153, 156, 158, 162, 154, 152}, top = {157, 160, 161, 165, 157, 155};
    struct Case {
        int32_t zfw;
        double fuel_lb;
        const char* gross;
        Speeds speeds;
    };
    // Gross weight is ZFW plus fuel in thousands of pounds, cut to a whole number before the band
    // is chosen: 100 + 40.9 gives 140, still the lowest band, while 141 starts the next. Cutting
    // goes toward zero, so -1 + 0.999 becomes 0. Weights beyond either end take the outermost
    // band.
    const Case cases[] = {
        {100, 40000, "140", lowest},
        {100, 40900, "140.9 truncates to 140", lowest},
        {100, 41000, "141", second},
        {100, 50999, "150.999", second},
        {100, 51000, "151", {115, 119, 125, 128, 119, 117}},
        {100, 85000, "185", {129, 132, 137, 140, 131, 129}},
        {100, 150000, "250", top_but_one},
        {100, 151000, "251", top},
        {100, 900000, "1000", top},
        {0, 0, "0", lowest},
        {-1, 999, "-0.001 truncates to 0", lowest},
        {-5, 0, "-5", lowest},
        {-5, -1000000, "-1005", lowest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gross);
        enter_zfw(c.zfw);
        set(FUEL_WEIGHT, c.fuel_lb);
        // The cycle inside enter_zfw() still used the fuel of the previous row, so another is
        // needed before the speeds are read.
        cycle();
        expect_speeds(published_speeds(), c.speeds);
    }
}

TEST_F(SpeedTablesTest, ApproachPageShowsTheApproachSpeedsOfTheBand) {
    set(FUEL_WEIGHT, 35000);  // 205 with the start ZFW of 170
    // Runs the cycle that takes in the new fuel weight, so none is called here.
    go_to(Page::APPROACH_REF);
    EXPECT_EQ(line_text(28), "148");
    EXPECT_EQ(line_text(29), "139");
    EXPECT_EQ(line_text(30), "137");
    EXPECT_EQ(line_value(28), published("vref20"));
}

TEST_F(SpeedTablesTest, TemperatureBandsAtEveryEdge) {
    struct Case {
        double celsius;
        int32_t knots;
    };
    // A band includes its lower edge: 21.0 gives 678 but 20.9 gives 667. Values between whole
    // degrees fall to the colder band, as 0.5 does with 644 against 655 at 1.0. The infinities
    // land in the end bands.
    const Case cases[] = {
        {45.0, 678}, {30.5, 678}, {21.0, 678}, {20.9, 667}, {11.0, 667}, {10.99, 655}, {1.0, 655},
        {0.5, 644},  {-9.0, 644}, {-9.5, 632}, {-19.0, 632}, {-19.01, 620}, {-29.0, 620}, {-29.5, 607},
        {-39.0, 607}, {-39.5, 595}, {-49.0, 595}, {-49.5, 582}, {-50.0, 582}, {-80.0, 582}, {-INFINITY, 582},
        {INFINITY, 678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.celsius);
        fly_at_mach_one(c.celsius);
        EXPECT_EQ(published("tas"), c.knots);
    }
}

// No band holds NaN: the speed of sound stays what it was.
TEST_F(SpeedTablesTest, TemperatureWithoutAValueKeepsTheSpeedOfSound) {
    // Two starting bands, 582 and 678 knots, so a fixed fallback value for NaN could not pass both
    // rounds.
    for (double before : {-49.5, 21.0}) {
        SCOPED_TRACE(before);
        fly_at_mach_one(before);
        const int32_t kept = published("tas");
        fly_at_mach_one(NAN);
        EXPECT_EQ(published("tas"), kept);
    }
}

TEST_F(SpeedTablesTest, TrueAirspeedTruncatesToWholeKnots) {
    struct Case {
        double mach_units;
        double celsius;
        int32_t tas;
        const char* shown;
    };
    // The negative row tells cutting from rounding down: -533.6 becomes -533, where rounding down
    // would give -534. The shown text is padded to three places, as in the zero row.
    const Case cases[] = {
        {16384, 15, 533, "533"},   // 667 x 0.8 = 533.6
        {16384, -60, 465, "465"},  // 582 x 0.8 = 465.6
        {0, 15, 0, "  0"},
        {-16384, 15, -533, "-533"},
    };
    go_to(Page::PROGRESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mach_units);
        set(MACH, c.mach_units);
        set(OUTSIDE_TEMP, c.celsius);
        cycle();
        EXPECT_EQ(published("tas"), c.tas);
        EXPECT_EQ(line_text(11), c.shown);
    }
}

// Narrows the product to float again, because the line value is compared for exact equality and a
// plain double product could differ in its last digits.
double thousandths(float mach) { return double(float(double(mach) * 1000.0)); }

// Each row follows the one before it: on a boundary the target stays.
TEST_F(SpeedTablesTest, MachBandsKeepTheTargetOnEachBoundary) {
    struct Case {
        double altitude;
        float mach;
        const char* cruise_text;
    };
    // The order of the rows is part of the test, as nothing is reloaded between them. An altitude
    // of exactly 28000 shows .760 after 27999.9 but .795 after 40000.1, since the edge belongs to
    // neither band. NaN matches no band either and keeps the last target.
    const Case cases[] = {
        {28000, 0.0f, ".0"},  // no band has matched since the first draw
        {40000, 0.0f, ".0"},
        {27999.9, 0.76f, ".760"},
        {28000, 0.76f, ".760"},
        {28000.1, 0.765f, ".765"},
        {30000, 0.765f, ".765"},
        {30000.5, 0.77f, ".770"},
        {32000, 0.77f, ".770"},
        {33000, 0.775f, ".775"},
        {34000, 0.775f, ".775"},
        {35000, 0.78f, ".780"},
        {36000, 0.78f, ".780"},
        {37000, 0.785f, ".785"},
        {38000, 0.785f, ".785"},
        {39999, 0.79f, ".790"},
        {40000, 0.79f, ".790"},
        {40000.1, 0.795f, ".795"},
        {28000, 0.795f, ".795"},
        {-1000, 0.76f, ".760"},
        {NAN, 0.76f, ".760"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.altitude);
        set(ALTITUDE, c.altitude);
        cycle();
        EXPECT_EQ(line_value(24), thousandths(c.mach));
        EXPECT_EQ(line_text(24), c.cruise_text);
        EXPECT_EQ(line_text(23), std::string("290/") + (c.mach == 0.0f ? ".000" : c.cruise_text));
    }
}

TEST_F(SpeedTablesTest, FlapCorrectionAtTwoHundredThousandPounds) {
    struct Case {
        Key key;
        const char* flaps;
        const char* v1;
        const char* vr;
        const char* v2;
    };
    // Steps from the starting flaps of 15 down to 5, then up to 15 and 20, so the rows must stay
    // in order. The table speeds for 170 + 30 = 200 hold at flaps 15; flaps 5 adds 6 knots to each
    // and flaps 20 takes 6 off, giving a V1 of 139, 133 and 127.
    const Case cases[] = {
        {Key::FLAPS_DOWN, " 5", "139", "142", "146"},
        {Key::FLAPS_UP, "15", "133", "136", "140"},
        {Key::FLAPS_UP, "20", "127", "130", "134"},
    };
    set(FUEL_WEIGHT, 30000);
    go_to(Page::TAKEOFF_REF);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flaps);
        press(c.key);
        cycle();
        EXPECT_EQ(line_text(18), c.flaps);
        EXPECT_EQ(line_text(25), c.v1);
        EXPECT_EQ(line_text(26), c.vr);
        EXPECT_EQ(line_text(27), c.v2);
        EXPECT_EQ(published("v1"), 133) << "the published table speed takes no correction";
    }
}

}  // namespace
}  // namespace cdutest
