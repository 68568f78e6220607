// Pictures of telling states of each gauge, held against the golden images
// in tests/golden/ (PANEL_UPDATE_GOLDEN=1 rewrites them), and proof that the
// comparison notices a needle moved by a degree or a drum moved by a foot.
#include <gtest/gtest.h>

#include <cmath>

#include "render_geometry.h"
#include "render_support.h"

namespace panelhost {
namespace {

using rendertest::expect_golden;
using rendertest::pictures_match;

// The value is a double whatever the token's form; GoldenPictures::set_token looks the form up and
// converts to an integer where the token needs one.
struct TokenValue {
    int32_t token;
    double value;
};
struct SwitchValue {
    const char* name;
    int32_t value;
};

// One picture to take: which gauge to load, what to feed it before it runs, and what to click
// afterwards. GoldenPictures::bring_to applies the members in the order switches, tokens,
// waypoint, clicks.
struct GaugeState {
    const char* golden;
    const char* gauge;
    std::vector<SwitchValue> switches;
    std::vector<TokenValue> tokens;
    std::vector<PIXPOINT> clicks;   // delivered one per cycle once the gauge is running
    // Null leaves the waypoint_id text untouched; the qNavdsp rows are the ones that give a name.
    const char* waypoint = nullptr;
};

// ---- the states ------------------------------------------------------------

const std::vector<TokenValue> epr_132 = {{token_number("eng1_epr"), 1.2}, {token_number("eng1_running"), 20}};
// 660 ft below the selected 13000. The one-foot test starts from this state too and moves it to
// 12341, so a change here has to be carried over there.
const std::vector<TokenValue> altitude_12340 = {{token_number("altitude"), 12340}, {token_number("baro_mb"), 1013}, {token_number("baro_inhg"), 29.92}, {token_number("altimeter_available"), 1}, {token_number("selected_altitude"), 13000}};

// Airborne at 9000 ft climbing to 10000, 200 m/s over the ground, NAV1 10 NM
// out 30 degrees right, NAV2 15 NM out 40 degrees left, waypoint 20 NM ahead.
std::vector<TokenValue> nav_tokens(std::vector<TokenValue> extra) {
    // The distance to the waypoint is in metres: 37000 is the 20 NM named above, at 1852 m to the
    // mile.
    std::vector<TokenValue> t = {
        {token_number("heading"), 90},    {token_number("selected_heading"), 120},    {token_number("nav1_course"), 100},  {token_number("nav1_signal"), 50},   {token_number("nav2_signal"), 50},   {token_number("nav1_dme"), 10},   {token_number("nav2_dme"), 15},
        {token_number("nav1_relative_bearing"), 30},   {token_number("nav2_relative_bearing"), -40},    {token_number("wind_speed"), 30},   {token_number("wind_direction"), 200}, {token_number("ias"), 250},  {token_number("ground_speed"), 200}, {token_number("waypoint_distance"), 37000},
        {token_number("cross_track"), 1850}, {token_number("desired_track"), 100},   {token_number("vertical_speed"), 500},   {token_number("selected_altitude"), 10000}, {token_number("altitude"), 9000}, {token_number("gmt_hour"), 14},    {token_number("gmt_minute"), 25},
        {token_number("nav1_course_deviation"), -30},   {token_number("nav1_glideslope_deviation"), 40},     {token_number("nav1_to_from"), 1},    {token_number("nav1_frequency"), 0x1130},
    };
    // The extras go last and are set in that order, so a token repeated in `extra` is set after
    // its common value.
    t.insert(t.end(), extra.begin(), extra.end());
    return t;
}
// The mode runs from 0 to 3: rose, arc, map and north-up in the rows below. `irs` stays at 3
// except in the IRS failure row, which passes 2.
std::vector<SwitchValue> nav_switches(int32_t mode, int32_t irs = 3) {
    return {{"power", 1}, {"irs", irs}, {"navaid", 1}, {"rangeb", 2}, {"mfd", mode}};
}

constexpr PIXPOINT CDU_MENU = {50, 240}, CDU_4L = {12, 140}, CDU_PROG = {205, 270};
// The spot on the knob that gauge_geometry_test.cpp clicks as well. Fifty clicks bring the marker
// full circle, so the five in the negative altitude row turn it by about a tenth of a turn.
constexpr PIXPOINT MARKER_UP = {240, 230};

// The tests below pick rows by position: 0 for the needle, 3 for the altimeter and 6 for the
// takeoff page. Add new rows at the end, or adjust those indexes. The needle shows 1.1 times
// eng1_epr, which is why the first row feeds 1.2 and is named 1.32.
const GaugeState states[] = {
    {"qthr1_epr_1.32_climb", "qthr1", {{"power", 1}, {"clb", 1}}, epr_132, {}},
    {"qthr1_unpowered", "qthr1", {{"power", 0}}, epr_132, {}},
    {"qthr2_stopped_toga", "qthr2", {{"power", 1}, {"toga", 1}}, {{token_number("eng2_epr"), 0.2}, {token_number("eng2_running"), 5}}, {}},
    {"qheightind_12340ft_alert_lit", "qheightind", {{"power", 1}}, altitude_12340, {}},
    {"qheightind_negative_neg_flag",
     "qheightind",
     {{"power", 1}},
     {{token_number("altitude"), -50}, {token_number("baro_mb"), 1013.25}, {token_number("baro_inhg"), 29.92}, {token_number("altimeter_available"), 1}, {token_number("selected_altitude"), 5000}},
     {MARKER_UP, MARKER_UP, MARKER_UP, MARKER_UP, MARKER_UP}},
    {"qheightind_off_flag", "qheightind", {{"power", 1}}, {{token_number("altitude"), 3000}, {token_number("baro_mb"), 998}, {token_number("baro_inhg"), 29.53}, {token_number("altimeter_available"), 0}}, {}},
    {"qcdu_takeoff_ref", "qcdu", {{"power", 1}}, {{token_number("fuel_weight"), 15000}}, {CDU_MENU, CDU_4L}},
    {"qcdu_progress_tailwind",
     "qcdu",
     {{"power", 1}, {"groundspeed", 520}},
     {{token_number("fuel_weight"), 40000}, {token_number("fuel_left"), 3000}, {token_number("fuel_right"), 3000}, {token_number("altitude"), 35000}, {token_number("outside_air_temperature"), -45}, {token_number("mach"), 15974}, {token_number("crosswind"), 20},
      {token_number("wind_speed"), 45}, {token_number("wind_direction"), 270}},
     {CDU_PROG}},
    {"qcdu_unpowered", "qcdu", {{"power", 0}}, {{token_number("fuel_weight"), 15000}}, {}},
    {"qNavdsp_rose", "qNavdsp", nav_switches(0), nav_tokens({}), {}, "BOSOX"},
    {"qNavdsp_arc_ils", "qNavdsp", nav_switches(1), nav_tokens({{token_number("nav1_glideslope_flag"), 1}}), {}, "BOSOX"},
    {"qNavdsp_map", "qNavdsp", nav_switches(2), nav_tokens({}), {}, "BOSOX"},
    {"qNavdsp_north_up", "qNavdsp", nav_switches(3), nav_tokens({}), {}, "BOSOX"},
    {"qNavdsp_arc_heading_failure", "qNavdsp", nav_switches(1), nav_tokens({{token_number("heading_failure"), 1}}), {}, "BOSOX"},
    {"qNavdsp_map_irs_failure", "qNavdsp", nav_switches(2, 2), nav_tokens({}), {}, "BOSOX"},
};

// ---- driving and drawing ---------------------------------------------------

class GoldenPictures : public paneltest::PanelTest {
protected:
    // Loads the gauge, sets the state and runs it until the state shows.
    void bring_to(const GaugeState& state, const std::filesystem::path& drawn_sets = {}) {
        // The gauge is loaded alone, so its index is 0 in the clicks, the pictures and the element
        // lookups of these tests.
        load({state.gauge});
        for (const SwitchValue& s : state.switches) set_switch(s.name, s.value);
        for (const TokenValue& t : state.tokens) set_token(t);
        if (state.waypoint) panel().tokens().set_text(token_number("waypoint_id"), state.waypoint);
        cycle(2);   // the first cycle's pre-draw resets each gauge to its start values
        // Clicks wait until the start-up reset is over, and each gets a cycle of its own, so
        // CDU_4L reaches the gauge after it has run with CDU_MENU.
        for (const PIXPOINT& c : state.clicks) {
            panel().click(0, c.x, c.y);
            cycle();
        }
        // `drawn_sets` is empty unless a test wants the bitmaps drawn for larger scales; only the
        // scale-two test passes a folder.
        renderer_ = std::make_unique<PanelRenderer>(panel(), paneltest::art_dir(), std::nullopt, drawn_sets);
    }
    // An integer token takes the value with its fraction cut off towards zero; the other forms go
    // through the fixture's set() as doubles.
    void set_token(const TokenValue& t) {
        if (panelhost::token_form(t.token) == TokenForm::integer)
            panel().tokens().set_integer(t.token, int32_t(t.value));
        else
            set(t.token, t.value);
    }
    // Needs bring_to first, since renderer_ is null until then. It draws the state as the last
    // cycle left it, so a token set afterwards shows only after another cycle().
    Image picture(double scale = 1.0) const { return renderer_->render_gauge(0, scale); }
    ImageDifference against(const Image& a, const Image& b) const {
        return compare_images(a, b, rendertest::CHANNEL_TOLERANCE);
    }

    std::unique_ptr<PanelRenderer> renderer_;
};

TEST_F(GoldenPictures, EachStateLooksAsItsGoldenImage) {
    for (const GaugeState& state : states) {
        SCOPED_TRACE(state.golden);
        bring_to(state);
        expect_golden(picture(), state.golden);
        // The renderer was made for the panel just drawn, so it is dropped before the next
        // bring_to loads another gauge.
        renderer_.reset();
    }
}

// No cycle runs between the two pictures, so they must agree byte for byte, without the tolerance
// the golden comparison allows.
TEST_F(GoldenPictures, DrawingTheSameStateTwiceGivesTheSamePicture) {
    bring_to(states[3]);
    const Image first = picture();
    const Image second = picture();
    EXPECT_EQ(first.pixels, second.pixels);
    const Image big = picture(2.0);
    EXPECT_EQ(big.width, 2 * first.width);
    EXPECT_EQ(big.height, 2 * first.height);
}

// The pixels of the row of `image` holding the most pixels of `ink` with the
// screen colour right above and below them, away from the ends of their
// runs: the inside of a one-pixel rule.
struct RulePixels {
    // Stays -1, with `xs` empty, when no row has such pixels.
    int y = -1;
    std::vector<int> xs;
};

// The outermost rows and columns are skipped because each candidate is checked against its
// neighbours. Colours must match exactly, so a blended pixel counts as neither ink nor screen.
RulePixels thin_rule(const Image& image, uint32_t ink, uint32_t screen) {
    RulePixels best;
    for (int y = 1; y + 1 < image.height; ++y) {
        RulePixels row{y, {}};
        for (int x = 1; x + 1 < image.width; ++x) {
            const auto thin_ink = [&](int at) {
                return rendertest::rgb_at(image, at, y) == ink && rendertest::rgb_at(image, at, y - 1) == screen &&
                       rendertest::rgb_at(image, at, y + 1) == screen;
            };
            // Both side neighbours must be thin ink too, which drops the first and last pixel of a
            // run: ink in columns 5 to 14 yields 6 to 13.
            if (thin_ink(x - 1) && thin_ink(x) && thin_ink(x + 1)) row.xs.push_back(x);
        }
        // Only a longer row replaces the best one, so the topmost wins a tie.
        if (row.xs.size() > best.xs.size()) best = row;
    }
    return best;
}

// Larger pictures take the bitmaps the art kit drew at their scale: a rule
// one pixel thick at scale 1 is two whole rows of its ink at scale 2, with
// the screen right above and below, where the enlarged 1x bitmap would
// blend it over three or four rows.
TEST_F(GoldenPictures, AtScaleTwoARuleOnePixelThickIsTwoCrispRows) {
    constexpr uint32_t CDU_GREEN = 0x28FF31, CDU_SCREEN = 0x000800;
    bring_to(states[6], paneltest::art_sets_dir());
    const RulePixels rule = thin_rule(picture(), CDU_GREEN, CDU_SCREEN);
    // Stops the test when no rule was found; with `xs` empty the loop below would check nothing
    // and pass.
    ASSERT_GE(rule.xs.size(), 20u) << "no page rule on the takeoff page";
    const Image big = picture(2.0);
    for (int x : rule.xs) {
        SCOPED_TRACE("column " + std::to_string(x) + " of the rule at row " + std::to_string(rule.y));
        for (int dx : {0, 1}) {
            // Pixel (x, y) covers columns 2x and 2x+1 and rows 2y and 2y+1 of the big picture. A
            // rule at row 40 must fill rows 80 and 81 and leave 79 and 82 in the screen colour.
            // thin_rule keeps off the picture's edge, so these rows exist.
            const int bx = 2 * x + dx, by = 2 * rule.y;
            EXPECT_EQ(rendertest::rgb_at(big, bx, by - 1), CDU_SCREEN);
            EXPECT_EQ(rendertest::rgb_at(big, bx, by), CDU_GREEN);
            EXPECT_EQ(rendertest::rgb_at(big, bx, by + 1), CDU_GREEN);
            EXPECT_EQ(rendertest::rgb_at(big, bx, by + 2), CDU_SCREEN);
        }
    }
}

// The value that turns a needle `degrees` further from `value`, from its
// own calibration table.
double value_turned_by(const ELEMENT_NEEDLE& needle, double value, double degrees) {
    const std::span<const NONLINEARITY> table(needle.nonlinearity_table, size_t(needle.nonlinearity_table_size));
    const double step = 1e-4;
    // Degrees per unit of value, measured over a tiny step. At 200 degrees per unit, one degree
    // takes 0.005 more. This holds while the value stays on one segment of the table and the angle
    // does not jump between 360 and 0; a flat segment would divide by zero.
    const double rate = (*needle_direction(table, needle.header.position, value + step) -
                         *needle_direction(table, needle.header.position, value)) /
                        step;
    return value + degrees / rate;
}

// Guards the tolerance itself: it must accept two drawings of one state and still reject the
// smallest movement that matters on a dial or drum.
TEST_F(GoldenPictures, ANeedleMovedByOneDegreeOrADrumMovedByOneFootIsNoticed) {
    struct Row {
        const char* what;
        GaugeState state;
        std::function<void()> move;
    };
    const Row rows[] = {
        {"EPR needle one degree on",
         states[0],
         [this] {
             // Runs when move() is called, after bring_to, so it reads the needle's current value.
             // That value is 1.1 times the token, hence the division: from 1.32, a step of 0.005
             // means setting 1.325 / 1.1, about 1.2045.
             const auto& needle = *reinterpret_cast<const ELEMENT_NEEDLE*>(panel().element(0, 3).element);
             set(token_number("eng1_epr"), value_turned_by(needle, panel().element(0, 3).values[0], 1.0) / 1.1);
         }},
        {"altimeter one foot up", states[3], [this] { set(token_number("altitude"), 12341); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        bring_to(row.state);
        const Image before = picture();
        EXPECT_TRUE(pictures_match(against(before, picture()))) << "the same state must compare equal";
        row.move();
        // The move only sets a token; the gauge takes it up in this cycle.
        cycle();
        const ImageDifference d = against(before, picture());
        EXPECT_FALSE(pictures_match(d)) << d.differing_pixels << " pixels differ";
        renderer_.reset();
    }
}

// Checks the step the previous test relies on: that the token value worked out by value_turned_by
// really turns the needle by one degree.
TEST_F(GoldenPictures, TheOneDegreeStepIsOneDegree) {
    bring_to(states[0]);
    const ElementState& state = panel().element(0, 3);
    const auto& needle = *reinterpret_cast<const ELEMENT_NEEDLE*>(state.element);
    const std::span<const NONLINEARITY> table(needle.nonlinearity_table, size_t(needle.nonlinearity_table_size));
    // Kept as a number before the token changes, because `state` refers to the live element and
    // the cycle below updates its values.
    const double before = *needle_direction(table, needle.header.position, state.values[0]);
    set(token_number("eng1_epr"), value_turned_by(needle, state.values[0], 1.0) / 1.1);
    cycle();
    const double after = *needle_direction(table, needle.header.position, panel().element(0, 3).values[0]);
    // A plain difference will do because the needle does not pass the 360 to 0 jump here; the
    // result may be off by a hundredth of a degree.
    EXPECT_NEAR(after - before, 1.0, 0.01);
}

}  // namespace
}  // namespace panelhost
