// The unit's cycle: callouts, the published names over a load, the first
// draw, fuel used and the wind components.
#include <cmath>

#include "cdu_fixture.h"

namespace cdutest {
namespace {

using Sounds = std::vector<std::string>;

// Runs the gauge cycle by cycle: tokens and switches are set, cycle() lets the gauge work on them,
// and then the sounds, published values or printed lines are compared. The callout flags, the fuel
// references and the shown page persist between cycles, so the rows of a table often build on the
// rows before them and their order matters. Tests about the time around the first draw throw the
// fixture's panel away and load a new one. Where the difference between update and draw counts,
// they call the two services by hand instead of using cycle().
class CduCycleTest : public CduTest {};

// ---- callouts ----------------------------------------------------------------

struct Step {
    double airspeed;
    // Compared for exact equality with 1: the scenarios use 0.5, 2 and -1 to show that no other
    // value counts as on the ground.
    double on_ground;
    int32_t vf;
    // Just the sounds of this step's cycle, not those so far; an empty list demands silence.
    Sounds sounds;
};

// The steps play in order on a restarted panel, and the armed flags carry from one to the next. A
// speed sounds only strictly inside its window: 78 to 82 for 80 knots, 128 to 130 for a V1 of 129,
// 131 to 133 for a VR of 132.
struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

// Gross weight 185: V1 129, VR 132 from the table.
const Scenario scenarios[] = {
    {"the 80 knot window is strict",
     {{78, 1, 1, {}}, {82, 1, 1, {}}, {81.9, 1, 1, {CALL_80}}}},
    {"78 to 83 in one step passes the window",
     {{78, 1, 1, {}}, {83, 1, 1, {}}, {10, 1, 1, {}}, {78.1, 1, 1, {CALL_80}}}},
    {"V1 window is strict",
     {{128, 1, 1, {}}, {130, 1, 1, {}}, {128.5, 1, 1, {CALL_V1}}}},
    {"VR window is strict",
     {{131, 1, 1, {}}, {133, 1, 1, {}}, {132.9, 1, 1, {CALL_VR}}}},
    {"a step over the V1 and VR windows calls nothing",
     {{127, 1, 1, {}}, {131, 1, 1, {}}, {134, 1, 1, {}}}},
    {"each callout sounds once",
     {{80, 1, 1, {CALL_80}}, {80, 1, 1, {}}, {129, 1, 1, {CALL_V1}}, {129, 1, 1, {}},
      {132, 1, 1, {CALL_VR}}, {132.5, 1, 1, {}}}},
    {"lift-off re-arms 80 knots at once, V1 and VR only below 20",
     {{80, 1, 1, {CALL_80}}, {129, 1, 1, {CALL_V1}}, {132, 1, 1, {CALL_VR}}, {140, 0, 1, {}},
      {80, 1, 1, {CALL_80}}, {129, 1, 1, {}}, {132, 1, 1, {}}, {19.9, 1, 1, {}},
      {129, 1, 1, {CALL_V1}}, {132, 1, 1, {CALL_VR}}}},
    {"a rejected takeoff below 20 re-arms all three",
     {{80, 1, 1, {CALL_80}}, {129, 1, 1, {CALL_V1}}, {132, 1, 1, {CALL_VR}}, {10, 1, 1, {}},
      {80, 1, 1, {CALL_80}}, {129, 1, 1, {CALL_V1}}, {132, 1, 1, {CALL_VR}}}},
    {"exactly 20 knots re-arms nothing",
     {{80, 1, 1, {CALL_80}}, {129, 1, 1, {CALL_V1}}, {20, 1, 1, {}}, {80, 1, 1, {}}, {129, 1, 1, {}}}},
    {"with vf off nothing sounds, but the flags still re-arm",
     {{80, 1, 1, {CALL_80}}, {129, 1, 1, {CALL_V1}}, {10, 1, 0, {}}, {80, 1, 0, {}}, {129, 1, 0, {}},
      {132, 1, 0, {}}, {80, 1, 1, {CALL_80}}, {129, 1, 1, {CALL_V1}}, {132, 1, 1, {CALL_VR}}}},
    {"lift-off re-arms 80 knots with vf off",
     {{80, 1, 1, {CALL_80}}, {150, 0, 0, {}}, {80, 1, 1, {CALL_80}}}},
    {"vf 2 is not on", {{80, 1, 2, {}}, {129, 1, 2, {}}, {132, 1, 2, {}}}},
    {"airborne nothing sounds", {{80, 0, 1, {}}, {129, 0, 1, {}}, {132, 0, 1, {}}}},
    {"on the ground means exactly 1", {{80, 0.5, 1, {}}, {129, 2, 1, {}}, {132, -1, 1, {}}}},
};

TEST_F(CduCycleTest, TakeoffCallouts) {
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        // Without a restart, callouts already sounded in one scenario would still be disarmed in
        // the next.
        restart();
        set(FUEL_WEIGHT, 15000);
        // Steps may repeat a speed, as the two at 80 knots do, so the number tells which of them
        // failed.
        int n = 0;
        for (const Step& step : s.steps) {
            SCOPED_TRACE(::testing::Message() << "step " << ++n << ": " << step.airspeed << " kt");
            set(AIRSPEED, step.airspeed);
            set(ON_GROUND, step.on_ground);
            set_switch("vf", step.vf);
            // One cycle per step means the gauge never sees the speeds in between, which is how
            // 127, 131, 134 gets past both windows in silence.
            cycle();
            EXPECT_EQ(sounds(), step.sounds);
        }
    }
}

// FLAPS_DOWN moves the shown speeds to 135 and 138 while the callouts stay at 129 and 132, so the
// two sources can be told apart.
TEST_F(CduCycleTest, CalloutsUseTheTableSpeedsNotTheShownOnes) {
    set(FUEL_WEIGHT, 15000);
    go_to(Page::TAKEOFF_REF);
    press(Key::FLAPS_DOWN);
    cycle();
    // If the shown speeds had not moved, silence at 135 and 138 would prove nothing, hence the
    // asserts.
    ASSERT_EQ(line_text(25), "135");
    ASSERT_EQ(line_text(26), "138");
    set(ON_GROUND, 1);
    for (double shown : {135.0, 138.0}) {
        set(AIRSPEED, shown);
        cycle();
        EXPECT_EQ(sounds(), Sounds{}) << shown;
    }
    set(AIRSPEED, 129);
    cycle();
    // Shows that V1 was still armed, so the silence above was not that of a callout already spent.
    EXPECT_EQ(sounds(), Sounds{CALL_V1});
}

// The gauge passes a relative path with one backslash, not an escape.
TEST_F(CduCycleTest, CalloutPathsHoldOneBackslash) {
    // Built from the character code, so that no escape sequence in this source can blur what is
    // being checked.
    const std::string backslash(1, char(0x5C));
    struct Case {
        double airspeed;
        std::string path;
    };
    const Case cases[] = {
        {80, "sound" + backslash + "rw30280knots.wav"},
        {129, "sound" + backslash + "rw302v1.wav"},
        {132, "sound" + backslash + "rw302vr.wav"},
    };
    set(FUEL_WEIGHT, 15000);
    set(ON_GROUND, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        set(AIRSPEED, c.airspeed);
        cycle();
        // Takes the raw events rather than sounds(), because the gauge and the exact path are
        // checked too.
        const std::vector<panelhost::Event> events = take_events();
        // Has to stop the test here: events[0] does not exist in an empty list.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, "sound");
        EXPECT_EQ(events[0].gauge, GAUGE);
        EXPECT_EQ(events[0].detail, c.path);
    }
}

// ---- published names -----------------------------------------------------------

std::vector<std::string> own_registered(const panelhost::Registry& registry) {
    std::vector<std::string> names;
    // The registry is the outer loop, so the result has the registry's order and a name registered
    // twice appears twice. Comparing it with published_names() therefore checks order and
    // duplicates as well as presence; names of other owners are skipped.
    for (const auto& entry : registry.published())
        for (const std::string& own : published_names())
            if (entry.name == own) names.push_back(entry.name);
    return names;
}

TEST_F(CduCycleTest, NamesArePublishedAtInstallInOrderAndWithdrawnAtKill) {
    // The second round shows that a load after a kill publishes the same names from zero again.
    for (int load_number = 1; load_number <= 2; ++load_number) {
        SCOPED_TRACE(load_number);
        panel_.reset();
        load({GAUGE});
        EXPECT_EQ(own_registered(panel().registry()), published_names());
        for (const std::string& name : published_names()) EXPECT_EQ(published(name), 0) << name;
        cycle();
        EXPECT_EQ(published("v1"), 106);
        // The panel is stopped but not destroyed, so its registry can still be asked what is left.
        panel().stop();
        EXPECT_EQ(own_registered(panel().registry()), std::vector<std::string>{});
        for (const std::string& name : published_names()) EXPECT_FALSE(panel().registry().is_published(name)) << name;
    }
}

TEST_F(CduCycleTest, ServicesTheGaugeDoesNotActOnChangeNothing) {
    set(FUEL_WEIGHT, 15000);
    go_to(Page::TAKEOFF_REF);
    std::vector<int32_t> before;
    for (const std::string& name : published_names()) before.push_back(published(name));
    for (int32_t id : {0, 1, 3, 5, 7, 8, 9, 11, 13, 14, 99, -1}) panel().call_service(g(), id);
    // The takeoff lines publish while they are drawn, so walking the elements brings out a change
    // that a service call left waiting there.
    panel().walk_elements(g());
    std::vector<int32_t> after;
    for (const std::string& name : published_names()) after.push_back(published(name));
    EXPECT_EQ(after, before);
    EXPECT_EQ(shown_page(), Page::TAKEOFF_REF);
    EXPECT_EQ(own_registered(panel().registry()), published_names());
}

// ---- first draw ------------------------------------------------------------------

TEST_F(CduCycleTest, FirstDrawStoresTheStartValuesOverTheFirstUpdate) {
    // A new load is needed because the start values are stored once, at the first draw.
    panel_.reset();
    load({GAUGE});
    set_switch("power", 1);
    set(FUEL_WEIGHT, 200000);  // 200 with no ZFW yet
    set(MACH, 16384);
    set(OUTSIDE_TEMP, 15);
    // The weight is the fuel alone here, 200, which gives a v1 of 133. The draw below must replace
    // that with 106.
    panel().call_service(g(), PANEL_SERVICE_PRE_UPDATE);
    EXPECT_EQ(published("v1"), 133) << "an update before the first draw computes normally";
    EXPECT_EQ(published("tas"), 533);

    panel().call_service(g(), PANEL_SERVICE_PRE_DRAW);
    // In the order of published_names(). The tas of 533 just computed goes back to 0 along with
    // the speeds.
    const std::vector<int32_t> start = {106, 111, 117, 119, 111, 109, 0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < start.size(); ++i)
        EXPECT_EQ(published(published_names()[i]), start[i]) << published_names()[i];

    panel().walk_elements(g());
    EXPECT_EQ(shown_page(), Page::INIT_REF_INDEX);
    EXPECT_EQ(line_value(2), 170);
    EXPECT_EQ(line_value(6), 35000);
    EXPECT_EQ(line_value(18), 15);
    EXPECT_EQ(published("fmcv1"), 106) << "the takeoff lines publish as soon as they are drawn";
    EXPECT_EQ(published("fmcvr"), 111);
    EXPECT_EQ(published("fmcv2"), 117);
    EXPECT_EQ(published("fmcflaps"), 0) << "first written by the next update";

    // The first update that sees the 170 stored by the draw: the weight is now 370, and v1 goes
    // from 106 to 157.
    panel().call_service(g(), PANEL_SERVICE_PRE_UPDATE);
    EXPECT_EQ(published("fmcflaps"), 15);
    EXPECT_EQ(published("v1"), 157) << "200 + 170";
    panel().call_service(g(), PANEL_SERVICE_PRE_DRAW);
    EXPECT_EQ(published("v1"), 157) << "a later pre-draw stores nothing";
    EXPECT_EQ(published("tas"), 533);
}

TEST_F(CduCycleTest, TakeoffLinesBeforeTheFirstDrawShowTheirEmptySource) {
    panel_.reset();
    load({GAUGE});
    set(FUEL_WEIGHT, 15000);
    // An update without a pre-draw, so the lines are walked before the start values exist.
    panel().call_service(g(), PANEL_SERVICE_PRE_UPDATE);
    panel().walk_elements(g());
    for (int line : {25, 26, 27}) {
        EXPECT_EQ(line_value(line), 0.0) << line;
        EXPECT_EQ(line_text(line), "  0") << line;
    }
    for (const char* name : {"fmcv1", "fmcvr", "fmcv2"}) EXPECT_EQ(published(name), 0) << name;
    EXPECT_EQ(shown_page(), std::nullopt) << "no page before the first draw";
}

// ---- fuel used -------------------------------------------------------------------

double used(double ref_thousands, double now_thousands) {
    // The reference is rounded to float, the present fuel is not, and the difference is rounded
    // again. With 10.05 on both sides the result is about 0.0000002 instead of 0, so an exact
    // comparison has to repeat these roundings.
    return double(float(double(float(ref_thousands)) - now_thousands));
}

TEST_F(CduCycleTest, FuelUsedCountsFromTheFirstDrawAndFromEachReset) {
    panel_.reset();
    load({GAUGE});
    set_switch("power", 1);
    set(FUEL_WEIGHT, 20000);
    set(FUEL_LEFT, 1500);
    set(FUEL_RIGHT, 1600);
    // The first draw happens in this cycle, so the fuel set above becomes the first references:
    // 20, 10.05 and 10.72.
    cycle();
    go_to(Page::PROGRESS);

    struct Case {
        double total_lb, left_gal, right_gal;
        bool reset_before;  // FUEL USED clicked before the tokens change
        double ref_total, ref_left, ref_right;
        const char *total_text, *left_text, *right_text;
    };
    // Each row starts from the fuel of the row before. Row three resets first, so its references
    // are row two's fuel: 18, 1400 * 6.7 / 1000 = 9.38 and 1450 * 6.7 / 1000 = 9.715. Fuel added
    // since the reset counts as negative use, as in the last row.
    const Case cases[] = {
        {20000, 1500, 1600, false, 20, 10.05, 10.72, " 0.0", " 0.0", " 0.0"},
        {18000, 1400, 1450, false, 20, 10.05, 10.72, " 2.0", " 0.7", " 1.0"},
        {17000, 1300, 1300, true, 18, 9.38, 9.715, " 1.0", " 0.7", " 1.0"},
        {19000, 1400, 1400, true, 17, 8.71, 8.71, "-2.0", "-0.7", "-0.7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total_lb);
        if (c.reset_before) press(Key::FUEL_USED);
        set(FUEL_WEIGHT, c.total_lb);
        set(FUEL_LEFT, c.left_gal);
        set(FUEL_RIGHT, c.right_gal);
        cycle();
        EXPECT_EQ(line_value(14), used(c.ref_total, c.total_lb / 1000));
        EXPECT_EQ(line_value(15), used(c.ref_left, c.left_gal * 6.7 / 1000));
        EXPECT_EQ(line_value(16), used(c.ref_right, c.right_gal * 6.7 / 1000));
        EXPECT_EQ(line_text(14), c.total_text);
        EXPECT_EQ(line_text(15), c.left_text);
        EXPECT_EQ(line_text(16), c.right_text);
    }
}

// A tank read back unchanged (1000 and 2000 gallons come out a few
// millionths above their float references) or topped up by less than the
// shown decimal prints no sign; fuel added from 0.05 thousand pounds on does.
TEST_F(CduCycleTest, FuelUsedThatRoundsToZeroPrintsWithoutASign) {
    // FUEL USED resets on this page only, so every click in the loop depends on it.
    go_to(Page::PROGRESS);
    struct Case {
        double left_at_reset, right_at_reset, left_now, right_now;
        const char *left_text, *right_text;
    };
    // In the first row the float nearest 6.7 lies about 0.0000002 below it. The difference is a
    // tiny negative number, which plain one-decimal printing would turn into "-0.0".
    const Case cases[] = {
        {1000, 2000, 1000, 2000, " 0.0", " 0.0"},
        {1100, 1200, 1100, 1200, " 0.0", " 0.0"},
        {1000, 2000, 1006, 2006, " 0.0", " 0.0"},    // 0.04 added
        {1000, 2000, 1007.5, 2007.5, "-0.1", "-0.1"},  // 0.05 added
        {1000, 2000, 1015, 2015, "-0.1", "-0.1"},
        {1000, 2000, 985, 1985, " 0.1", " 0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.left_now << " and " << c.right_now << " gallons");
        set(FUEL_LEFT, c.left_at_reset);
        set(FUEL_RIGHT, c.right_at_reset);
        cycle();
        press(Key::FUEL_USED);
        set(FUEL_LEFT, c.left_now);
        set(FUEL_RIGHT, c.right_now);
        cycle();
        EXPECT_EQ(line_text(15), c.left_text);
        EXPECT_EQ(line_text(16), c.right_text);
    }
}

TEST_F(CduCycleTest, FuelUsedResetsOnlyOnProgress) {
    set(FUEL_WEIGHT, 20000);
    cycle();
    // Must be ignored: a reset here would make the line read 20 - 19 = 1 below instead of -19.
    press(Key::FUEL_USED);  // on INIT/REF INDEX
    set(FUEL_WEIGHT, 19000);
    cycle();
    EXPECT_EQ(line_value(14), -19.0) << "the references are still those of the first draw, when fuel read 0";
    for (Page page : all_pages()) {
        if (page == Page::PROGRESS) continue;
        SCOPED_TRACE(page_name(page));
        go_to(page);
        // A reset on one of these pages would bring the line to 0, so -19 shows that the click did
        // nothing.
        press(Key::FUEL_USED);
        cycle();
        EXPECT_EQ(line_value(14), -19.0);
    }
    go_to(Page::PROGRESS);
    // The same key on the right page takes 19 as its reference, which proves that the key itself
    // works.
    press(Key::FUEL_USED);
    cycle();
    EXPECT_EQ(line_value(14), 0.0);
}

// ---- wind --------------------------------------------------------------------------

TEST_F(CduCycleTest, WindComponentAgainstTheTrueAirspeed) {
    struct Case {
        int32_t groundspeed;
        const char* component;
        double t_patch;  // 1 hides the T: H/WIND
    };
    // The component is the distance between 533 and the groundspeed: 500 gives 33, 600 gives 67
    // and -100 gives 633. The T shows from equality upwards, so 533 already has patch state 0.
    const Case cases[] = {
        {500, " 33", 1}, {532, "  1", 1}, {533, "  0", 0}, {600, " 67", 0}, {0, "533", 1}, {-100, "633", 1},
    };
    set(MACH, 16384);
    set(OUTSIDE_TEMP, 15);  // 533 knots true
    go_to(Page::PROGRESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groundspeed);
        set_switch("groundspeed", c.groundspeed);
        cycle();
        EXPECT_EQ(line_text(31), c.component);
        EXPECT_EQ(value(GAUGE, at(T_PATCH)), c.t_patch);
    }
}

TEST_F(CduCycleTest, ExtremeGroundSpeedsWrapInsteadOfOverflowing) {
    struct Case {
        int32_t groundspeed;
        double mach_units;
        double component;
    };
    // In the first row the wrapped difference INT32_MIN + 677 has the magnitude 2147483648 - 677 =
    // 2147482971, which is INT32_MAX - 676. A double holds every 32-bit integer exactly, so a
    // result off by one fails.
    const Case cases[] = {
        {INT32_MAX, -20480, double(INT32_MAX) - 676},  // INT32_MAX + 678 wraps to INT32_MIN + 677
        {INT32_MIN, 0, double(INT32_MIN)},              // a magnitude the hardware leaves negative
    };
    set(OUTSIDE_TEMP, 25);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groundspeed);
        set(MACH, c.mach_units);
        set_switch("groundspeed", c.groundspeed);
        cycle();
        EXPECT_EQ(line_value(31), c.component);
    }
}

}  // namespace
}  // namespace cdutest
