// The switch panel, driven through the panel host by clicks as a crew would,
// and read through the names it publishes and the gauges that bind them.
#include <climits>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "element_names.h"
#include "host_error.h"
#include "panel_fixture.h"
#include "token_catalogue.h"

namespace {

using paneltest::PanelTest;

constexpr int32_t GROUND_SPEED = token_number("ground_speed");

struct Point {
    int32_t x, y;
};

// Where a crew clicks, in the panel's pixels.
constexpr Point POWER{24, 40}, STBY{72, 40}, CALLOUTS{120, 40}, NAVAID{172, 100};
constexpr Point TOGA{171, 39}, CLB{213, 39}, CRZ{255, 39}, CON{297, 39};
// Each knob has two click areas side by side: the left one steps down, the right one up.
constexpr Point MODE_LEFT{30, 98}, MODE_RIGHT{54, 98}, RANGE_LEFT{100, 98}, RANGE_RIGHT{124, 98};
constexpr Point IRS_LEFT{222, 98}, IRS_RIGHT{246, 98};

// The chain position of a named element, as the build lists them.
int element(const std::string& name) {
    // The list is read once and shared by all tests.
    static const panelhost::ElementList list = panelhost::read_element_list(paneltest::module_dir(), "qswitch");
    // Position 0 means the list has no such name.
    if (const int position = list.position(name)) return position;
    throw std::invalid_argument("qswitch has no element " + name);
}

// The order matters: it is compared entry by entry with the registry.
const char* const PUBLISHED[] = {"power", "stbypoweron", "vf",  "groundspeed", "toga", "clb",
                                 "crz",   "con",         "rangeb", "mfd",      "navaid", "irs"};

class SwitchesTest : public PanelTest {
protected:
    // No host switches: the switch panel is the only publisher.
    void SetUp() override { load({"qswitch", "qthr1", "qNavdsp"}, {}); }
    // No cycle runs between or after the clicks, so callers run one before reading elements.
    void click(Point at, int times = 1) {
        for (int i = 0; i < times; ++i) ASSERT_TRUE(panel().click(gauge("qswitch"), at.x, at.y)) << at.x << "," << at.y;
    }
    // -999 stands for a name that is not published, so a withdrawn name cannot pass for a switch
    // that is off.
    int32_t published(const char* name) const { return panel_->registry().value(name).value_or(-999); }
};

TEST_F(SwitchesTest, PublishesTwelveNamesInOrderAllOffAtLoad) {
    const auto& entries = panel().registry().published();
    // Fatal, because the loop below indexes PUBLISHED by the registry's size.
    ASSERT_EQ(entries.size(), std::size(PUBLISHED));
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].name, PUBLISHED[i]);
    cycle(3);
    for (const char* name : PUBLISHED) EXPECT_EQ(published(name), 0) << name;
    EXPECT_EQ(value("qswitch", element("align_lamp")), 0.0);
}

TEST_F(SwitchesTest, WithdrawsItsNamesAtUnload) {
    // stop() unloads the gauges but leaves the panel object, so its registry can still be asked.
    panel().stop();
    for (const char* name : PUBLISHED) EXPECT_FALSE(panel().registry().is_published(name)) << name;
}

TEST_F(SwitchesTest, TogglesFlipOnEachClickAndShowTheirState) {
    struct Case {
        Point at;
        const char* name;
    };
    const Case cases[] = {{POWER, "power"}, {STBY, "stbypoweron"}, {CALLOUTS, "vf"}, {NAVAID, "navaid"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click(c.at);
        cycle();
        EXPECT_EQ(published(c.name), 1);
        click(c.at);
        cycle();
        EXPECT_EQ(published(c.name), 0);
        // From off, three clicks go 1, 0, 1. The value is read without a cycle: a click publishes
        // at once.
        click(c.at, 3);
        EXPECT_EQ(published(c.name), 1) << "each click acts once";
    }
    cycle();
    // The power case ended with its switch on. The element needs the cycle above, unlike the
    // published name.
    EXPECT_EQ(value("qswitch", element("power_toggle")), 1.0);
}

TEST_F(SwitchesTest, ThrustRatingButtonsSelectOneAtATime) {
    struct Case {
        Point press;
        int32_t toga, clb, crz, con;
    };
    // The cases follow on from one another. TOGA twice in a row shows that pressing the selected
    // button keeps it selected rather than turning it off.
    const Case cases[] = {
        {CLB, 0, 1, 0, 0}, {TOGA, 1, 0, 0, 0}, {TOGA, 1, 0, 0, 0}, {CON, 0, 0, 0, 1}, {CRZ, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        click(c.press);
        cycle();
        EXPECT_EQ(published("toga"), c.toga);
        EXPECT_EQ(published("clb"), c.clb);
        EXPECT_EQ(published("crz"), c.crz);
        EXPECT_EQ(published("con"), c.con);
        EXPECT_EQ(value("qswitch", element("toga_button")), double(c.toga)) << "lit while selected";
    }
}

TEST_F(SwitchesTest, KnobsStepOnePositionAClickAndStopAtTheEnds) {
    struct Case {
        Point at;
        int clicks;
        const char* name;
        int32_t expected;
        const char* element;
    };
    // Each case starts where the last one left the knob. For mfd, one click left at 0 stays at 0,
    // two right give 2, five more stop at 3, one left gives 2 and nine left stop at 0. For rangeb
    // the ends are 0 and 5, so 3 + 9 clicks stop at 5.
    const Case cases[] = {
        {MODE_LEFT, 1, "mfd", 0, "mode_knob"},     {MODE_RIGHT, 2, "mfd", 2, "mode_knob"},
        {MODE_RIGHT, 5, "mfd", 3, "mode_knob"},    {MODE_LEFT, 1, "mfd", 2, "mode_knob"},
        {MODE_LEFT, 9, "mfd", 0, "mode_knob"},     {RANGE_RIGHT, 3, "rangeb", 3, "range_knob"},
        {RANGE_RIGHT, 9, "rangeb", 5, "range_knob"}, {RANGE_LEFT, 2, "rangeb", 3, "range_knob"},
        {RANGE_LEFT, 9, "rangeb", 0, "range_knob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(c.clicks) + " clicks");
        click(c.at, c.clicks);
        cycle();
        EXPECT_EQ(published(c.name), c.expected);
        EXPECT_EQ(value("qswitch", element(c.element)), double(c.expected));
    }
}

TEST_F(SwitchesTest, KnobHalvesUseTheArrowCursorsAndSwitchesTheHand) {
    const MOUSERECT* left = panel().hit_test(gauge("qswitch"), MODE_LEFT.x, MODE_LEFT.y);
    const MOUSERECT* right = panel().hit_test(gauge("qswitch"), RANGE_RIGHT.x, RANGE_RIGHT.y);
    const MOUSERECT* toggle = panel().hit_test(gauge("qswitch"), POWER.x, POWER.y);
    const MOUSERECT* button = panel().hit_test(gauge("qswitch"), CON.x, CON.y);
    // Fatal, since the pointers are dereferenced next and hit_test() gives null where no area
    // lies.
    ASSERT_TRUE(left && right && toggle && button);
    EXPECT_EQ(left->cursor, CURSOR_DOWNARROW);
    EXPECT_EQ(right->cursor, CURSOR_UPARROW);
    EXPECT_EQ(toggle->cursor, CURSOR_HAND);
    EXPECT_EQ(button->cursor, CURSOR_HAND);
    EXPECT_EQ(panel().hit_test(gauge("qswitch"), 5, 5), nullptr) << "the plate takes no clicks";
}

// The selector, the power sources and the cycles since the last restart.
TEST_F(SwitchesTest, IrsAlignsInTwoHundredSixteenPoweredCycles) {
    enum Power { none, main, standby };
    struct Case {
        int selector;   // clicks right from OFF
        Power power;
        int cycles;
        int32_t irs;
        bool lamp;
    };
    // While aligning, irs equals the selector position and the lamp is lit through cycle 216. On
    // cycle 217 the lamp goes out, and irs becomes 3 with the selector at 2 but stays 1 with it at
    // 1. Either power source is enough; with neither, the lamp stays dark and 500 cycles bring no
    // alignment.
    const Case cases[] = {
        {0, main, 300, 0, false},      {1, main, 1, 1, true},         {1, main, 216, 1, true},
        {1, main, 217, 1, false},      {2, main, 1, 2, true},         {2, main, 216, 2, true},
        {2, main, 217, 3, false},      {2, standby, 216, 2, true},    {2, standby, 217, 3, false},
        {2, none, 500, 2, false},      {1, none, 500, 1, false},      {0, none, 10, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("selector " + std::to_string(c.selector) + " power " + std::to_string(c.power) + " cycles " +
                     std::to_string(c.cycles));
        // A fresh load for each row puts the switches, the selector and the cycle count back to
        // their start.
        load({"qswitch"}, {});
        if (c.power == main) click(POWER);
        if (c.power == standby) click(STBY);
        // With the selector at 0 this makes no click at all.
        click(IRS_RIGHT, c.selector);
        cycle(c.cycles);
        EXPECT_EQ(published("irs"), c.irs);
        EXPECT_EQ(value("qswitch", element("align_lamp")), c.lamp ? 1.0 : 0.0);
        EXPECT_EQ(value("qswitch", element("irs_knob")), double(c.selector));
    }
}

TEST_F(SwitchesTest, OffOrLossOfBothPowersRestartsTheAlignment) {
    struct Case {
        const char* interruption;
        std::vector<Point> interrupt, resume;   // one cycle runs between them
    };
    // Both interruptions end with selector and power as they were, so only the lost count can
    // explain a late alignment. The second needs a single click because standby was never turned
    // on.
    const Case cases[] = {{"selector to OFF", {IRS_LEFT, IRS_LEFT}, {IRS_RIGHT, IRS_RIGHT}},
                          {"both powers lost", {POWER}, {POWER}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interruption);
        load({"qswitch"}, {});
        click(POWER);
        click(IRS_RIGHT, 2);
        cycle(200);
        for (Point at : c.interrupt) click(at);
        cycle();
        for (Point at : c.resume) click(at);
        // If the 200 cycles before the interruption still counted, alignment would finish long
        // before these 216 are over and irs would read 3.
        cycle(216);
        EXPECT_EQ(published("irs"), 2) << "216 cycles from the restart";
        // This is cycle 217 from the restart, the first on which irs reads 3.
        cycle();
        EXPECT_EQ(published("irs"), 3);
    }
}

TEST_F(SwitchesTest, StandbyPowerHoldsTheAlignmentWhenMainPowerGoes) {
    click(POWER);
    click(STBY);
    click(IRS_RIGHT, 2);
    cycle(150);
    // A second click on POWER turns main power off, leaving standby alone.
    click(POWER);
    // 150 + 67 = 217, the cycle on which alignment is complete. Had the change of source restarted
    // the count, 67 cycles would leave irs at 2.
    cycle(67);
    EXPECT_EQ(published("irs"), 3);
}

TEST_F(SwitchesTest, GroundSpeedInKnotsTruncatedTowardZero) {
    struct Case {
        double metres_per_second;
        int32_t knots;
    };
    // Metres per second times 3600 / 1852 gives knots. 100.0 is 194.38 and gives 194; -10.0 is
    // -19.44 and gives -19, where rounding down would give -20; 514.4444 is just under 1000 and
    // must give 999. NaN, the infinities and results beyond int32_t all give INT32_MIN. 1.2e9
    // would itself fit, but its 2.33e9 knots do not, so the range applies after conversion.
    const Case cases[] = {
        {0.0, 0},           {100.0, 194},           {1852.0 / 3600.0, 1},   {-10.0, -19},
        {514.4444, 999},    {NAN, INT32_MIN},       {INFINITY, INT32_MIN},  {-INFINITY, INT32_MIN},
        {1.2e9, INT32_MIN}, {-1.2e9, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres_per_second);
        set(GROUND_SPEED, c.metres_per_second);
        cycle();
        EXPECT_EQ(published("groundspeed"), c.knots);
    }
}

// First in panel order, the switch panel's values reach the gauges that
// bind them in the same cycle.
TEST_F(SwitchesTest, BindersReadTheSwitchesInTheSameCycle) {
    constexpr int EPR_COVER = 5;
    // Shows the cover at 0.0 with power off first, so the 1.0 below can only come from the click.
    cycle();
    EXPECT_EQ(value("qthr1", EPR_COVER), 0.0);
    click(POWER);
    cycle();
    EXPECT_EQ(value("qthr1", EPR_COVER), 1.0);
}

TEST_F(SwitchesTest, AClickBeforeTheFirstCycleCounts) {
    // The fixture has started the panel but run no cycle. The first cycle must keep these clicks
    // and not reset the switches to their start values.
    click(POWER);
    click(RANGE_RIGHT, 2);
    cycle();
    EXPECT_EQ(published("power"), 1);
    EXPECT_EQ(published("rangeb"), 2);
}

}  // namespace

namespace {

// One publisher per name: where the switch panel is on the panel, the host
// publishes only the switches it does not.
TEST(SwitchPanelOnAPanel, AHostSwitchOfItsNamesIsRefusedNamingIt) {
    panelhost::Panel panel(std::vector<std::string>{"qswitch", "qthr1"}, paneltest::module_dir());
    try {
        // The refusal comes before start(): the panel already knows which names its gauges
        // publish.
        panel.publish_switch("power");
        FAIL() << "a second publisher of 'power' was taken";
    } catch (const panelhost::HostError& e) {
        EXPECT_STREQ(e.what(), "'power' is published by qswitch on this panel: click its switch");
    }
    // qswitch publishes every panel switch itself, so none is left for the host.
    EXPECT_TRUE(panel.host_switch_names().empty());
    EXPECT_EQ(panel.registry().publisher("power"), "qswitch");
}

TEST(SwitchPanelOnAPanel, WithoutItTheHostStandsInForEverySwitchAndListsItsOwnFirst) {
    panelhost::Panel panel(std::vector<std::string>{"qcdu"}, paneltest::module_dir());
    EXPECT_EQ(panel.host_switch_names(), panelhost::panel_switch_names());
    // Published in the reverse of PUBLISHED's order, vf before power, so the checks below show
    // that the registry keeps the order of the calls.
    panel.publish_switch("vf");
    panel.publish_switch("power");
    panel.start();
    const auto& entries = panel.registry().published();
    // Fatal, because three entries are indexed next; the gauge may publish more.
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "vf");
    EXPECT_EQ(entries[1].name, "power");
    EXPECT_EQ(entries[2].name, "v1") << "the gauges' names after the host's";
    EXPECT_EQ(entries[2].publisher, "qcdu");
}

}  // namespace

namespace {

TEST(SwitchPanelOnAPanel, RunsFirstWhereverItIsNamed) {
    panelhost::Panel panel(std::vector<std::string>{"qthr1", "qNavdsp", "qswitch", "qcdu"}, paneltest::module_dir());
    ASSERT_EQ(panel.gauge_count(), 4);
    // qswitch is named third but comes first, and the other three keep the order in which they
    // were named.
    const char* const order[] = {"qswitch", "qthr1", "qNavdsp", "qcdu"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(panel.gauge(i).name(), order[i]);
}

}  // namespace

namespace {

// A trace drives the switch panel by its clicks alone.
TEST(SwitchPanelInATrace, ItsNamesAreRefusedAsColumnsAndItsClicksNeedItOnThePanel) {
    struct Row {
        const char* what;
        std::string trace;
        std::string gauges;
        std::string message;
    };
    // Each message begins with the row and column in the trace. irs is the second column of the
    // header, hence 1:2; the click is in the first column of the second line, hence 2:1.
    const Row rows[] = {
        {"a column of a name it publishes", "altitude,irs\n100,3\n", "qswitch,qNavdsp",
         ":1:2: 'irs' is published by qswitch on this panel: click its switch"},
        {"a click without it on the panel", "click\nqswitch:24:40\n", "",
         ":2:1: bad click 'qswitch:24:40': no gauge 'qswitch' on the panel; give --gauges "
         "qthr1,qthr2,qheightind,qcdu,qNavdsp,qswitch to replay it"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto dir = paneltest::scratch_dir();
        paneltest::write_file(dir / "trace.csv", row.trace);
        std::vector<std::string> args = {"replay", (dir / "trace.csv").string(), "--dump", (dir / "dump.csv").string()};
        // An empty list leaves the option out, so the program uses its default panel, which does
        // not include qswitch.
        if (!row.gauges.empty()) args.insert(args.end(), {"--gauges", row.gauges});
        const auto result = paneltest::run_panelhost(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find((dir / "trace.csv").string() + row.message), std::string::npos) << result.err;
        // A refused trace must leave no dump behind, not even an empty one.
        EXPECT_FALSE(std::filesystem::exists(dir / "dump.csv"));
    }
}

TEST(SwitchPanelInATrace, ItsClicksSetWhatTheOtherGaugesRead) {
    const auto dir = paneltest::scratch_dir();
    // Power on, IRS to NAV, range up twice: the display is powered and aligning.
    paneltest::write_file(dir / "trace.csv", "click,altitude\nqswitch:24:40;qswitch:246:98;qswitch:246:98;qswitch:124:98;qswitch:124:98,100\n,100\n");
    // Each of the two data rows is one cycle. Semicolons separate several clicks in one cell, and
    // they act before that row's cycle. qswitch is named last here, yet the results must be those
    // of the switch panel running first.
    const auto result = paneltest::run_panelhost({"replay", (dir / "trace.csv").string(), "--gauges", "qNavdsp,qswitch",
                                                  "--published", (dir / "published.csv").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto rows = paneltest::read_csv(dir / "published.csv");
    // Rows hold cycle, name and value. An absent row gives "missing", which fails the comparison
    // with a readable text.
    auto value = [&rows](const std::string& cycle, const std::string& name) {
        for (const auto& r : rows)
            if (r.size() == 3 && r[0] == cycle && r[1] == name) return r[2];
        return std::string("missing");
    };
    EXPECT_EQ(value("1", "power"), "1");
    // Two clicks right put the selector at 2, and after one cycle it is still aligning, so irs is
    // 2 and not 3.
    EXPECT_EQ(value("1", "irs"), "2");
    // The second row has an empty click cell, so this shows that the range set in the first cycle
    // is kept.
    EXPECT_EQ(value("2", "rangeb"), "2");
}

}  // namespace
