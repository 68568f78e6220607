// The altimeter's service, alert lamp, one-to-go callout, reference marker
// and knobs.
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "altimeter_fixture.h"

namespace {

using namespace alttest;
using Strings = std::vector<std::string>;
using Altitudes = std::vector<double>;

// ---- service -----------------------------------------------------------------

// Stands between the gauge and the panel's operations and notes what the
// gauge asked for, in order.
struct CallLog {
    // Ids of the records the gauge refreshed, in call order. Repeats stay in, since two records
    // may read the same token.
    std::vector<int32_t> lookups;
    Strings bindings;
};
// The replacement operations are plain function pointers and carry no state of their own, so the
// log and the real table reach them through these two globals. The log pointer is set only while
// log_services runs its services.
CallLog* call_log = nullptr;
PANELS* real_panels = nullptr;

// Notes the id first, then forwards the call, so the gauge still gets its value and behaves as it
// would without the log.
void logged_lookup(MODULE_VAR* var) {
    call_log->lookups.push_back(var->id);
    real_panels->lookup_var(var);
}
void logged_binding(MODULE_VAR* var, const char* name) {
    call_log->bindings.push_back(name);
    real_panels->initialize_var_by_name(var, name);
}

// Swaps the gauge's panel operations for a logging copy, sends the services in the order given,
// puts the real table back and returns what was asked for. Each call starts with an empty log, so
// results of earlier services never mix in.
CallLog log_services(panelhost::Panel& panel, int gauge, std::initializer_list<int32_t> services) {
    IMPORT_ENTRY& entry = panel.gauge(gauge).import_table().panels_entry;
    real_panels = static_cast<PANELS*>(entry.fn_ptr);
    // A copy of the whole table, so the operations other than the two replaced below still lead to
    // the real ones.
    PANELS logging = *real_panels;
    logging.lookup_var = logged_lookup;
    logging.initialize_var_by_name = logged_binding;
    CallLog log;
    call_log = &log;
    entry.fn_ptr = &logging;
    for (int32_t id : services) panel.call_service(gauge, id);
    // The table and the log are locals of this function. The entry has to point back at the real
    // table before they go, or the gauge's next call would go through a dangling pointer.
    entry.fn_ptr = real_panels;
    call_log = nullptr;
    return log;
}

TEST_F(AltimeterTest, BindsPowerThenVfAtPreInitializeOnly) {
    const CallLog log = log_services(panel(), g(), {PANEL_SERVICE_PRE_INITIALIZE});
    EXPECT_EQ(log.bindings, (Strings{"power", "vf"}));
    EXPECT_TRUE(log.lookups.empty());
    // Runs one id past the last kill service, so an id the gauge does not know is tried too. Each
    // id gets its own log, and a failure can name the service that caused it.
    for (int32_t id = PANEL_SERVICE_PRE_QUERY; id <= PANEL_SERVICE_POST_KILL + 1; ++id) {
        if (id == PANEL_SERVICE_PRE_INITIALIZE) continue;
        const CallLog other = log_services(panel(), g(), {id});
        EXPECT_TRUE(other.bindings.empty()) << "service " << id;
    }
}

TEST_F(AltimeterTest, PreUpdateRefreshesItsFiveTokenRecordsInDeclarationOrder) {
    const CallLog log = log_services(panel(), g(), {PANEL_SERVICE_PRE_UPDATE});
    // ALTITUDE is expected twice because two of the five records read it. Comparing the full
    // ordered list catches a missing, extra or moved refresh, where a set of ids would not.
    EXPECT_EQ(log.lookups, (std::vector<int32_t>{0, ALTITUDE, SELECTED_ALTITUDE, ON_GROUND, ALTITUDE}));
    EXPECT_TRUE(log.bindings.empty());
    // The ids from 0 to 13 without 6, the pre-update itself.
    const CallLog others = log_services(panel(), g(), {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13});
    EXPECT_TRUE(others.lookups.empty());
}

TEST_F(AltimeterTest, ServiceIdsOtherThanInitializeUpdateAndDrawChangeNothing) {
    arm_approach();
    // Gives the marker a step to lose: if one of the services below reset the count, the marker
    // would no longer read 1.
    panel().click(g(), 240, 230);
    set(ALTITUDE, 9500);
    // Leaves out 4, 6 and 10, the pre-initialize, pre-update and pre-draw services. The aircraft
    // is now 500 ft from a selected 10000, so a stray update would light the lamp or sound the
    // callout. Ids outside the known range must be ignored as well.
    for (int32_t id : {0, 1, 2, 3, 5, 7, 8, 9, 11, 12, 13, 14, 100, -1, INT32_MAX, INT32_MIN})
        panel().call_service(g(), id);
    panel().walk_elements(g());
    EXPECT_EQ(shown(ALERT_LAMP), 0.0);
    EXPECT_EQ(shown(NEG_FLAG), 0.0);
    EXPECT_EQ(shown(REF_MARKER), 1.0);
    EXPECT_TRUE(events_seen().empty());
}

// ---- alert lamp -----------------------------------------------------------------

TEST_F(AltimeterTest, LampLightsBetween300And900FeetFromTheSelectedAltitude) {
    struct Case {
        // Altitude minus selected altitude, in feet; negative is below it.
        double offset;
        double lamp;
    };
    // Both limits are strict: exactly 300 and exactly 900 ft are dark, 301 and 899 lit. The row at
    // -899.999 shows that the distance is not rounded to 900 before it is compared.
    const Case cases[] = {
        {-1000, 0}, {-900, 0}, {-899, 1}, {-600, 1}, {-301, 1}, {-300, 0}, {0, 0},
        {300, 0},   {301, 1},  {600, 1},  {899, 1},  {900, 0},  {1000, 0}, {-899.999, 1},
    };
    set_switch("power", 1);
    // The negative selection checks that only the distance counts: at -2000, an offset of 600 puts
    // the aircraft at -1400 and the lamp is lit.
    for (double selected : {10000.0, -2000.0}) {
        set(SELECTED_ALTITUDE, selected);
        for (const Case& c : cases) {
            SCOPED_TRACE("selected " + std::to_string(selected) + " offset " + std::to_string(c.offset));
            fly(selected + c.offset);
            EXPECT_EQ(shown(ALERT_LAMP), c.lamp);
        }
    }
}

TEST_F(AltimeterTest, LampStaysDarkUnlessPowerIsExactlyOne) {
    set(SELECTED_ALTITUDE, 10000);
    fly(9500);
    // The aircraft stays 500 ft away, so power alone decides. The value 1 comes last and proves
    // that the lamp could have lit during the dark cases.
    for (int32_t power : {0, 2, -1, INT32_MAX, INT32_MIN, 1}) {
        SCOPED_TRACE("power " + std::to_string(power));
        set_switch("power", power);
        cycle();
        EXPECT_EQ(shown(ALERT_LAMP), power == 1 ? 1.0 : 0.0);
    }
}

// The lamp shows the power copied at the update, not the switch at draw time.
TEST_F(AltimeterTest, LampUsesThePowerTakenAtTheUpdate) {
    set(SELECTED_ALTITUDE, 10000);
    set_switch("power", 1);
    fly(9500);
    // This update copies power while it is 1. The walk below draws without another update, so the
    // switch turned off in between must not show until the next cycle.
    panel().call_service(g(), PANEL_SERVICE_PRE_UPDATE);
    set_switch("power", 0);
    panel().walk_elements(g());
    EXPECT_EQ(shown(ALERT_LAMP), 1.0);
    cycle();
    EXPECT_EQ(shown(ALERT_LAMP), 0.0);
}

// ---- one-to-go callout -----------------------------------------------------------

TEST_F(AltimeterTest, ClimbToTheSelectedAltitudeCallsOnceJustAbove9000) {
    arm_approach(10000);
    // NaN stands for not seen yet. It equals nothing, so the comparisons at the end fail if the
    // lamp never lights or never goes dark again.
    double first_lit = NAN, dark_again = NAN;
    std::vector<double> callouts;
    // Whole steps of 10 are exact in a double, so the altitudes can be compared for equality
    // below.
    for (double altitude = 5000; altitude <= 10000; altitude += 10) {
        fly(altitude);
        if (!events_seen().empty()) callouts.push_back(altitude);
        const bool lit = shown(ALERT_LAMP) == 1.0;
        if (lit && std::isnan(first_lit)) first_lit = altitude;
        if (!lit && !std::isnan(first_lit) && std::isnan(dark_again)) dark_again = altitude;
    }
    // The limits are strict, so each change comes one step after its boundary or right on it: 9000
    // is exactly 1000 ft away and silent, 9010 sounds; 9100 is exactly 900 ft away and dark, 9110
    // lights; 9700 is exactly 300 ft away and dark again.
    EXPECT_EQ(callouts, (Altitudes{9010}));
    EXPECT_EQ(first_lit, 9110);
    EXPECT_EQ(dark_again, 9700);
}

TEST_F(AltimeterTest, CalloutSoundsThePathAsWritten) {
    arm_approach(10000);
    fly(9500);
    EXPECT_EQ(events_seen(), (Strings{std::string("sound ") + ONE_TO_GO}));
    // A single backslash before an r in a string literal makes a carriage return, so finding one
    // would mean a path separator had been lost.
    EXPECT_EQ(std::string(ONE_TO_GO).find('\r'), std::string::npos);
}

TEST_F(AltimeterTest, CalloutSoundsFromAboveToo) {
    arm_approach(10000);
    fly(13000);
    // This form of fly steps from the first altitude to the second and returns those where the
    // callout sounded. 11000 is exactly 1000 ft away and stays silent, so 10990 is the first.
    EXPECT_EQ(fly(13000, 10000, 10), (Altitudes{10990}));
}

// The legs run on from one another, each relying on the one-shot state the last one left, so their
// order matters. Between 1000 and 1500 ft the callout neither sounds nor re-arms.
TEST_F(AltimeterTest, CalloutReArmsOnlyBeyond1500Feet) {
    arm_approach(10000);
    EXPECT_EQ(fly(5000, 10000, 10), (Altitudes{9010}));
    EXPECT_TRUE(fly(10000, 8600, 10).empty()) << "1400 ft away keeps it done";
    EXPECT_TRUE(fly(8600, 10000, 10).empty());
    EXPECT_TRUE(fly(10000, 8500, 10).empty()) << "exactly 1500 ft away keeps it done";
    EXPECT_TRUE(fly(8500, 10000, 10).empty());
    EXPECT_TRUE(fly(10000, 8400, 10).empty());
    EXPECT_EQ(fly(8400, 10000, 10), (Altitudes{9010})) << "1600 ft away re-armed it";
}

TEST_F(AltimeterTest, OnTheGroundNoCalloutAndTheOneShotReArms) {
    struct Case {
        double on_ground;
        bool sounds;
    };
    // 0.5 and 2 are neither ground nor flight: they neither re-arm nor sound.
    const Case cases[] = {
        {1, false}, {0, true},  {0, false},   {1, false}, {0, true},  {0.5, false}, {0, false},
        {2, false}, {0, false}, {1, false},   {0.5, false}, {2, false}, {0, true},
    };
    arm_approach(10000);
    set(ON_GROUND, 1);
    fly(9500);
    // The order carries the test. The callout sounds at the first 0 and not at the second; a 1
    // re-arms it, so the next 0 sounds. After 0.5 or 2 a 0 stays silent, as those did not re-arm.
    // Near the end, 1 re-arms, 0.5 and 2 leave it armed, and the last 0 sounds.
    for (const Case& c : cases) {
        SCOPED_TRACE("on ground " + std::to_string(c.on_ground));
        set(ON_GROUND, c.on_ground);
        cycle();
        EXPECT_EQ(events_seen().size(), c.sounds ? 1u : 0u);
    }
}

TEST_F(AltimeterTest, NoCalloutUnlessVfIsExactlyOne) {
    for (int32_t vf : {0, 2, -1, INT32_MAX}) {
        SCOPED_TRACE("vf " + std::to_string(vf));
        arm_approach(10000);
        // Set after arm_approach, so that this value is the one in force during the climb.
        set_switch("vf", vf);
        EXPECT_TRUE(fly(5000, 10000, 50).empty());
    }
}

// With callouts off the one-shot stays armed and still re-arms by distance.
TEST_F(AltimeterTest, ReArmDoesNotDependOnVf) {
    arm_approach(10000);
    fly(9500);
    EXPECT_EQ(events_seen().size(), 1u);
    set_switch("vf", 0);
    // 1600 ft away, which re-arms the one-shot although callouts are off. The return to 9500 must
    // then neither sound nor use it up, so one cycle with vf back at 1 sounds without any change
    // of altitude.
    fly(8400);
    fly(9500);
    EXPECT_TRUE(events_seen().empty());
    set_switch("vf", 1);
    cycle();
    EXPECT_EQ(events_seen().size(), 1u);
}

TEST_F(AltimeterTest, MovingTheSelectedAltitudeAwayReArms) {
    struct Case {
        double moved_to;
        bool rearmed;
    };
    // The aircraft stays at 9500, so 11100 and 7900 are 1600 ft away and re-arm, while 11000 and
    // 8000 are exactly 1500 ft away and do not.
    const Case cases[] = {{11100, true}, {11000, false}, {7900, true}, {8000, false}, {20000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("selected moved to " + std::to_string(c.moved_to));
        arm_approach(10000);
        fly(9500);
        EXPECT_EQ(events_seen().size(), 1u);
        set(SELECTED_ALTITUDE, c.moved_to);
        cycle();
        EXPECT_TRUE(events_seen().empty());
        set(SELECTED_ALTITUDE, 10000);
        // Back to 500 ft away: the callout sounds again only if the cycle at the moved altitude
        // re-armed it.
        cycle();
        EXPECT_EQ(events_seen().size(), c.rearmed ? 1u : 0u);
    }
}

// ---- knobs -------------------------------------------------------------------

// The marker shows its steps within one turn of fifty; the count goes on.
TEST_F(AltimeterTest, FiftyClicksOnTheRightHalfMakeOneTurn) {
    struct Case {
        int clicks;      // right half when positive, left half when negative
        double marker;   // shown after them, counted on from the clicks before
    };
    // The running count is 49, 50, 51, 150, -1, -76, -100. The marker shows the remainder after
    // division by 50 with the sign of the count, so -76 gives -26 and not 24.
    const Case cases[] = {{49, 49}, {1, 0}, {1, 1}, {99, 0}, {-151, -1}, {-75, -26}, {-24, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicks);
        for (int i = 0; i < std::abs(c.clicks); ++i) EXPECT_TRUE(panel().click(g(), c.clicks > 0 ? 240 : 220, 230));
        cycle();
        EXPECT_EQ(shown(REF_MARKER), c.marker);
    }
    EXPECT_TRUE(events_seen().empty());
}

TEST_F(AltimeterTest, LeftHalfClicksGoNegative) {
    for (int i = 1; i <= 3; ++i) {
        panel().click(g(), 220, 230);
        cycle();
        // Below zero the marker reads -1, -2, -3; it does not wrap round to 49.
        EXPECT_EQ(shown(REF_MARKER), double(-i));
    }
}

TEST_F(AltimeterTest, ClicksReachTheFirstRectangleThatHoldsThem) {
    struct Case {
        int32_t x, y;
        int steps;          // change of the marker
        uint32_t key;       // the key event sent, or 0
    };
    constexpr uint32_t UP = KEY_BARO_UP, DOWN = KEY_BARO_DOWN, NONE = 0;
    // Most points sit on or just past an edge. On the right-hand knob, 231 still belongs to the
    // left half, 232 to neither and 233 to the right half, while 255 is just outside. On the other
    // knob a pixel decides between the keys: 26,215 sends down and 24,216 sends up.
    const Case cases[] = {
        {240, 230, 1, NONE}, {233, 210, 1, NONE},  {254, 252, 1, NONE},  {255, 230, 0, NONE}, {220, 230, -1, NONE},
        {208, 252, -1, NONE}, {231, 230, -1, NONE}, {232, 230, 0, NONE},  {240, 209, 0, NONE}, {26, 230, 0, UP},
        {24, 216, 0, UP},    {30, 256, 0, UP},     {26, 258, 0, UP},     {52, 230, 0, UP},    {10, 230, 0, DOWN},
        {26, 215, 0, DOWN},  {1, 214, 0, DOWN},    {23, 256, 0, DOWN},   {0, 230, 0, NONE},   {53, 230, 0, NONE},
        {26, 259, 0, NONE},  {130, 130, 0, NONE},  {-5, -5, 0, NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("click " + std::to_string(c.x) + "," + std::to_string(c.y));
        // The steps add up over the rows, so each row is checked against the marker before its
        // click. The count never goes past 3 here, well short of a full turn.
        const double before = shown(REF_MARKER);
        const bool handled = panel().click(g(), c.x, c.y);
        // A click counts as handled exactly when it moved the marker or sent a key; one that hits
        // no rectangle must report false.
        EXPECT_EQ(handled, c.steps != 0 || c.key != NONE);
        cycle();
        EXPECT_EQ(shown(REF_MARKER), before + c.steps);
        const Strings expected = c.key != NONE ? Strings{"key " + key_detail(c.key)} : Strings{};
        EXPECT_EQ(events_seen(), expected);
    }
}

TEST_F(AltimeterTest, KnobClicksInATraceShowAsKeyEvents) {
    const auto dir = paneltest::scratch_dir();
    paneltest::write_file(dir / "trace.csv",
                          token_column(ALTITUDE) + ",click\n"
                          "1000,qheightind:26:230\n"
                          ",qheightind:10:230;qheightind:26:215;qheightind:26:230\n"
                          ",qheightind:240:230;qheightind:130:130\n");
    const auto result = paneltest::run_panelhost({"replay", (dir / "trace.csv").string(), "--gauges", GAUGE,
                                                  "--modules", paneltest::module_dir().string(), "--events",
                                                  (dir / "events.csv").string(), "--dump", (dir / "dump.csv").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    // Events keep the order of the clicks within a cell, hence down, down, up for cycle 2. Cycle 3
    // adds none: one click only steps the marker and the other hits nothing.
    const std::vector<Strings> expected = {
        {"cycle", "gauge", "event", "detail"},
        {"1", "qheightind", "key", key_detail(KEY_BARO_UP)},
        {"2", "qheightind", "key", key_detail(KEY_BARO_DOWN)},
        {"2", "qheightind", "key", key_detail(KEY_BARO_DOWN)},
        {"2", "qheightind", "key", key_detail(KEY_BARO_UP)},
    };
    EXPECT_EQ(paneltest::read_csv(dir / "events.csv"), expected);
    const std::string dump = paneltest::read_file(dir / "dump.csv");
    // The marker step sends no event, so the dump is the place to see it.
    EXPECT_NE(dump.find("\n3,qheightind,18,value,1,0,\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\n3,qheightind,17,value,0,0,\n"), std::string::npos) << dump;
}

TEST_F(AltimeterTest, CalloutInATraceShowsAsASoundEvent) {
    const auto dir = paneltest::scratch_dir();
    paneltest::write_file(dir / "trace.csv",
                          token_column(ALTITUDE) + "," + token_column(SELECTED_ALTITUDE) + "," +
                              token_column(ON_GROUND) + ",vf\n"
                          "5000,10000,0,1\n"
                          "9500,,,\n"
                          "9600,,,\n");
    const auto result = paneltest::run_panelhost({"replay", (dir / "trace.csv").string(), "--gauges", GAUGE,
                                                  "--modules", paneltest::module_dir().string(), "--events",
                                                  (dir / "events.csv").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    // Empty cells keep the value from the row above, so the selected altitude stays at 10000.
    // Cycle 1 is 5000 ft away and silent, cycle 2 is 500 ft away and sounds, and cycle 3 is still
    // in range but the one-shot is used up.
    const std::vector<Strings> expected = {{"cycle", "gauge", "event", "detail"},
                                           {"2", "qheightind", "sound", ONE_TO_GO}};
    EXPECT_EQ(paneltest::read_csv(dir / "events.csv"), expected);
}

// ---- start values ---------------------------------------------------------------

TEST_F(AltimeterTest, FirstPreDrawStoresTheStartValuesOnce) {
    load({GAUGE});
    set_switch("power", 1);
    set(SELECTED_ALTITUDE, 10000);
    set(ALTITUDE, 9500);
    for (int i = 0; i < 3; ++i) panel().click(g(), 240, 230);
    panel().call_service(g(), PANEL_SERVICE_PRE_UPDATE);
    panel().walk_elements(g());
    EXPECT_EQ(shown(REF_MARKER), 3.0) << "clicks before the first draw count at first";
    EXPECT_EQ(shown(ALERT_LAMP), 1.0) << "an update before the first draw computes normally";

    // The first pre-draw overwrites both the three clicks and the lit lamp. No update runs before
    // the walk, so the stored start values are what shows.
    panel().call_service(g(), PANEL_SERVICE_PRE_DRAW);
    panel().walk_elements(g());
    EXPECT_EQ(shown(REF_MARKER), 0.0);
    EXPECT_EQ(shown(ALERT_LAMP), 0.0);

    panel().click(g(), 240, 230);
    panel().call_service(g(), PANEL_SERVICE_PRE_UPDATE);
    // Further pre-draws must not store the start values again: the click and the update made since
    // the first one have to survive all three.
    for (int i = 0; i < 3; ++i) panel().call_service(g(), PANEL_SERVICE_PRE_DRAW);
    cycle(2);
    EXPECT_EQ(shown(REF_MARKER), 1.0);
    EXPECT_EQ(shown(ALERT_LAMP), 1.0);
}

// Nobody publishes the switches: both bindings read 0, so the lamp stays
// dark and no callout sounds.
TEST_F(AltimeterTest, UnpublishedSwitchesReadZero) {
    start({});
    EXPECT_FALSE(panel().registry().is_published("power"));
    EXPECT_FALSE(panel().registry().is_published("vf"));
    set(SELECTED_ALTITUDE, 10000);
    EXPECT_TRUE(fly(5000, 10000, 100).empty());
    // At 500 ft from the selected altitude only the missing power keeps the lamp dark.
    fly(9500);
    EXPECT_EQ(shown(ALERT_LAMP), 0.0);
}

}  // namespace
