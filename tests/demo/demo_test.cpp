// The demo flight through the built modules: its callouts come where the
// gauges' rules put them for the model's own state, its scripted keys reach
// the right mouse rectangles, and its trace replays to the same results.
#include <gif_lib.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "demo_run.h"
#include "mouse_areas.h"
#include "token_catalogue.h"
#include "panel_fixture.h"

namespace {

// The demo's panel, as --gauges names it: the switch panel and the five.
const std::string DEMO_PANEL = panelhost::demo::demo_panel_list();

using panelhost::demo::Callout;
using panelhost::demo::DemoRecording;
using panelhost::demo::Snapshot;
using paneltest::read_file;
using paneltest::run_panelhost;
using paneltest::scratch_dir;
using paneltest::write_file;

// Half the last decimal the trace keeps of airspeed and altitude: the gauges
// see the model's numbers rounded that far.
constexpr double SPEED_ROUNDING = 0.0005;
constexpr double ALTITUDE_ROUNDING = 0.005;

panelhost::demo::DemoOptions panel_options() {
    panelhost::demo::DemoOptions options;
    options.modules = paneltest::module_dir();
    return options;
}

// Flown once, at first use, and then shared by the tests as read-only data. Tests that need a
// second flight or the live panel call fly_demo themselves.
const DemoRecording& flight() {
    static const DemoRecording recording = panelhost::demo::fly_demo(panel_options());
    return recording;
}

// Cycles count from 1 and the vector from 0. Cycle 0 wraps to a huge index, and at() then throws,
// as it does for a cycle past the end.
const Snapshot& state_at(uint64_t cycle) { return flight().snapshots.at(cycle - 1); }

// The first cycle of a phase of the script (0: never).
uint64_t first_cycle_in(const std::string& phase) {
    for (const Snapshot& s : flight().snapshots)
        if (s.phase == phase) return s.cycle;
    return 0;
}

std::vector<Callout> callouts_named(const std::string& name) {
    std::vector<Callout> found;
    for (const Callout& c : flight().callouts)
        if (c.name == name) found.push_back(c);
    return found;
}

// The takeoff speeds by gross weight band, thousands of pounds.
struct Band {
    // The limit belongs to its own band: a gross of 150 still takes the 150 row.
    int heaviest, v1, vr;
};
// Must stay sorted by weight, since band_for takes the first row that fits. The huge limit in the
// last row catches everything above 250.
constexpr Band BANDS[] = {{140, 106, 111}, {150, 111, 115}, {160, 115, 119}, {170, 120, 123}, {180, 124, 127},
                          {190, 129, 132}, {200, 133, 136}, {210, 137, 140}, {220, 141, 144}, {230, 145, 148},
                          {240, 149, 152}, {250, 153, 156}, {1 << 30, 157, 160}};

Band band_for(double fuel_lb) {
    // Fuel in pounds becomes thousands, 170 is added, and the fraction is cut off and not rounded.
    // So 25,900 lb gives 195.9, then 195, and the 200 row with V1 133 and VR 136. The cut matters
    // at the edges: 200.9 still falls in the 200 row.
    const int gross = int(std::trunc(fuel_lb / 1000.0 + 170));
    for (const Band& b : BANDS)
        if (gross <= b.heaviest) return b;
    return BANDS[std::size(BANDS) - 1];
}

// ---- trace cells as values -----------------------------------------------------

// The trace's numbers and integers cycle by cycle, empty cells carried forward.
class TraceValues {
public:
    explicit TraceValues(const DemoRecording& rec) {
        const panelhost::demo::DemoTrace trace;
        const auto& columns = trace.columns();
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].kind == panelhost::TraceColumn::Kind::token) index_[columns[i].token] = i;
        std::vector<double> current(columns.size());
        for (const panelhost::TraceRow& row : rec.rows) {
            for (const uint32_t i : row.present_columns)
                current[i] = columns[i].form == TokenForm::integer ? row.cells[i].integer : row.cells[i].number;
            rows_.push_back(current);
        }
    }
    double number(uint64_t cycle, int32_t token) const { return rows_.at(cycle - 1).at(index_.at(token)); }
    uint64_t cycles() const { return rows_.size(); }

private:
    std::map<int32_t, size_t> index_;
    std::vector<std::vector<double>> rows_;
};

// ---- callouts --------------------------------------------------------------------

struct SpeedCallCase {
    const char* name;
    // A function and not a number, because the V1 and VR windows depend on the fuel at the call.
    double (*low)(const Snapshot&);   // the window is (low, low + 2) or, for 80 knots, (78, 82)
    double width;
};

// With 25,000 lb of fuel the gross is 195 and V1 is 133, so the V1 window runs from 132 to 134
// knots.
const SpeedCallCase SPEED_CALLS[] = {
    {"80 knots", [](const Snapshot&) { return 78.0; }, 4.0},
    {"V1", [](const Snapshot& s) { return band_for(s.fuel_lb).v1 - 1.0; }, 2.0},
    {"VR", [](const Snapshot& s) { return band_for(s.fuel_lb).vr - 1.0; }, 2.0},
};

TEST(DemoFlight, TakeoffCallsComeAsTheAirspeedEntersTheirWindowOnTheRunway) {
    for (const SpeedCallCase& call : SPEED_CALLS) {
        SCOPED_TRACE(call.name);
        const std::vector<Callout> calls = callouts_named(call.name);
        // Counted over the whole flight, so a repeat on the landing roll would fail here too.
        ASSERT_EQ(calls.size(), 1u);
        const Snapshot& now = state_at(calls[0].cycle);
        const Snapshot& before = state_at(calls[0].cycle - 1);
        const double low = call.low(now);
        EXPECT_EQ(calls[0].gauge, "qcdu");
        EXPECT_TRUE(now.on_ground);
        EXPECT_EQ(now.switches.vf, 1);
        // The gauge sees the rounded airspeed, so a call may come up to half a decimal step
        // outside the window computed from the model's own number.
        EXPECT_GT(now.indicated_kt, low - SPEED_ROUNDING);
        EXPECT_LT(now.indicated_kt, low + call.width + SPEED_ROUNDING);
        // The first cycle inside the window, not a later one.
        EXPECT_LE(before.indicated_kt, low + SPEED_ROUNDING);
    }
}

TEST(DemoFlight, TakeoffWeightGivesTheSpeedsTheUnitPublishes) {
    const std::vector<Callout> vr = callouts_named("VR");
    ASSERT_EQ(vr.size(), 1u);
    // The band is taken from the fuel at the VR call, the moment of the published values it is
    // compared with.
    const Band band = band_for(state_at(vr[0].cycle).fuel_lb);
    // In a map a missing name reads as 0, which equals no speed in the table, so the comparison
    // fails as it should.
    std::map<std::string, int32_t> published(flight().published_at_rotation.begin(), flight().published_at_rotation.end());
    EXPECT_EQ(published["v1"], band.v1);
    EXPECT_EQ(published["vr"], band.vr);
    // Flaps 15 as the unit starts: the page shows the table's speeds.
    EXPECT_EQ(published["fmcv1"], band.v1);
    EXPECT_EQ(published["fmcvr"], band.vr);
}

TEST(DemoFlight, OneToGoSoundsOnceOnEachApproachToTheSelectedAltitude) {
    const std::vector<Callout> calls = callouts_named("one to go");
    ASSERT_EQ(calls.size(), 2u);
    // The altitudes selected at the first and the second call, in flight order.
    const double climbing_to[] = {10000, 3000};
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        const Snapshot& now = state_at(calls[i].cycle);
        const Snapshot& before = state_at(calls[i].cycle - 1);
        EXPECT_EQ(calls[i].gauge, "qheightind");
        EXPECT_FALSE(now.on_ground);
        EXPECT_EQ(now.selected_altitude_ft, climbing_to[i]);
        // Together these two lines pin the crossing: within 1000 ft now and not yet within it one
        // cycle before, each with the trace's rounding allowed for. The earlier cycle is measured
        // against its own selected altitude, which may differ.
        EXPECT_LT(std::fabs(now.altitude_ft - now.selected_altitude_ft), 1000 + ALTITUDE_ROUNDING);
        EXPECT_GE(std::fabs(before.altitude_ft - before.selected_altitude_ft), 1000 - ALTITUDE_ROUNDING);
    }
    // Between the two the aircraft was far enough away to re-arm the call.
    bool rearmed = false;
    // One cycle more than 1500 ft away between the calls is enough.
    for (uint64_t c = calls[0].cycle; c < calls[1].cycle; ++c)
        rearmed |= std::fabs(state_at(c).altitude_ft - state_at(c).selected_altitude_ft) > 1500;
    EXPECT_TRUE(rearmed);
}

TEST(DemoFlight, AlertLampLightsExactlyInTheBandAroundTheSelectedAltitude) {
    constexpr int LAMP = 14;
    long lit_climbing = 0, lit_descending = 0, checked = 0;
    // The lamp is read from the live panel, so this flies again with an observer that gets the
    // panel and the model's state together.
    panelhost::demo::fly_demo(panel_options(), false, [&](const panelhost::Panel& panel, const Snapshot& s) {
        const double away = std::fabs(s.altitude_ft - s.selected_altitude_ft);
        const bool lit = panel.element(panel.gauge_index("qheightind"), LAMP).values[0] == 1.0;
        // Counted ahead of the early return, so lit cycles at the edges count too. Level flight
        // goes to the descending side.
        if (lit) (s.vertical_fpm > 0 ? lit_climbing : lit_descending)++;
        // Within 0.01 ft of an edge, rounding can put the gauge and the model on different sides,
        // so neither answer is held against the lamp.
        if (std::fabs(away - 300) < 2 * ALTITUDE_ROUNDING || std::fabs(away - 900) < 2 * ALTITUDE_ROUNDING) return;
        ++checked;
        // With the power on, 600 ft away must be lit, while 200 ft and 1000 ft must be dark.
        EXPECT_EQ(lit, s.switches.power == 1 && away > 300 && away < 900) << "cycle " << s.cycle << ", " << away << " ft away";
    });
    // The expectations sit inside the observer, so without these totals a flight that never called
    // it, or never lit the lamp, would pass.
    EXPECT_GT(checked, 1000);
    EXPECT_GT(lit_climbing, 0);
    EXPECT_GT(lit_descending, 0);
}

// ---- keys and selectors ------------------------------------------------------------

TEST(DemoFlight, SpeedsUnitTurnsToEveryPageAsTheScriptedKeysAsk) {
    const std::vector<std::string> expected = {"INIT/REF INDEX", "IDENT",       "POS INIT", "INIT/REF INDEX",
                                               "PERF INIT",      "TAKEOFF REF", "ECON CLB", "ECON CRZ",
                                               "PROGRESS",       "ECON DES",    "INIT/REF INDEX", "APPROACH REF"};
    EXPECT_EQ(flight().pages_visited, expected);
    const std::set<std::string> seen(flight().pages_visited.begin(), flight().pages_visited.end());
    // Every page the unit has, by the titles of its page images.
    const panelhost::Panel panel(panel_options().gauges, panel_options().modules);
    std::set<std::string> pages;
    for (const panelhost::TitledElement& page : panelhost::demo::cdu_pages(panel)) pages.insert(page.title);
    EXPECT_EQ(pages.size(), 10u);
    EXPECT_EQ(seen, pages);
}

class DemoKeys : public paneltest::PanelTest {};

TEST_F(DemoKeys, EveryKeyIsClickedInTheMiddleOfTheMouseAreaItNames) {
    load({"qheightind", "qcdu"});
    const panelhost::demo::KeyClicks clicks = panelhost::demo::key_clicks(panel());
    for (const panelhost::demo::KeyPlace& place : panelhost::demo::key_places()) {
        SCOPED_TRACE(std::string(place.gauge) + " " + place.name);
        // The clicks are indexed by the key's enum value and not by the order of key_places().
        const panelhost::Click& click = clicks[size_t(place.key)];
        ASSERT_EQ(click.gauge, place.gauge);
        const std::vector<PIXBOX> boxes = panelhost::demo::child_boxes(panel().gauge(gauge(place.gauge)));
        ASSERT_LE(place.area, int(boxes.size()));
        // Areas are numbered from 1 and the vector from 0.
        const PIXBOX& own = boxes[size_t(place.area - 1)];
        // Whole-number division: a box at 10 with width 25 is clicked at 22.
        EXPECT_EQ(click.x, own.x + own.w / 2);
        EXPECT_EQ(click.y, own.y + own.h / 2);
        // No area listed before it takes the click.
        const MOUSERECT* hit = panel().hit_test(gauge(place.gauge), click.x, click.y);
        ASSERT_NE(hit, nullptr);
        // child_boxes gives boxes and not the mouse rectangles, so the hit is recognised by its
        // position and size.
        EXPECT_EQ(hit->relative_box.x, own.x);
        EXPECT_EQ(hit->relative_box.y, own.y);
        EXPECT_EQ(hit->relative_box.w, own.w);
        EXPECT_EQ(hit->relative_box.h, own.h);
    }
}

TEST_F(DemoKeys, KeysOfAGaugeNotOnThePanelAreNotClicked) {
    load({"qheightind"});
    // With qcdu left out, its keys must have an empty gauge name while the others keep theirs.
    const panelhost::demo::KeyClicks clicks = panelhost::demo::key_clicks(panel());
    for (const panelhost::demo::KeyPlace& place : panelhost::demo::key_places())
        EXPECT_EQ(clicks[size_t(place.key)].gauge.empty(), std::string(place.gauge) == "qcdu") << place.name;
}

TEST(DemoFlight, BarometricKnobStepsTheSettingOneMillibarAClick) {
    std::vector<std::pair<uint64_t, std::string>> keys;
    std::istringstream lines(flight().events_csv);
    std::string line;
    // A key line starts with its cycle, where stoull stops at the first comma, and ends with the
    // key and its value after the last comma.
    while (std::getline(lines, line))
        if (line.find(",key,") != std::string::npos)
            keys.emplace_back(std::stoull(line), line.substr(line.rfind(',') + 1));
    ASSERT_EQ(keys.size(), 12u);
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i].first);
        // The script clicks down five times and then up seven times. From 1013 that gives 1013 - 5
        // + 7 = 1015, the closing value checked below.
        const bool down = i < 5;
        EXPECT_EQ(keys[i].second, std::to_string(down ? KEY_BARO_DOWN : KEY_BARO_UP) + ":0");
        // The setting moves by one millibar at the cycle after the click.
        EXPECT_EQ(state_at(keys[i].first + 1).baro_mb - state_at(keys[i].first).baro_mb, down ? -1.0 : 1.0);
    }
    EXPECT_EQ(flight().snapshots.front().baro_mb, 1013.0);
    EXPECT_EQ(flight().snapshots.back().baro_mb, 1015.0);

    const TraceValues values(flight());
    // Every 97th cycle is sampled. The two columns must agree through 33.8639 millibars to the
    // inch: 1013 gives about 29.914.
    for (uint64_t c = 1; c <= values.cycles(); c += 97)
        EXPECT_NEAR(values.number(c, token_number("baro_inhg")), values.number(c, token_number("baro_mb")) / 33.8639, 0.0001) << "cycle " << c;
}

TEST(DemoFlight, NavigationDisplayIsShownInEveryModeAndRangeWithHeadingData) {
    std::set<int32_t> modes, ranges;
    for (const Snapshot& s : flight().snapshots)
        if (s.switches.power == 1 && s.switches.irs == 3) {
            modes.insert(s.switches.mfd);
            ranges.insert(s.switches.rangeb);
        }
    // Comparing whole sets also rejects a value outside the expected ones.
    EXPECT_EQ(modes, (std::set<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(ranges, (std::set<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST(DemoFlight, VorTurnsFromToToFromAbeamAndTheIlsBringsTheGlideslope) {
    const TraceValues v(flight());
    uint64_t flip = 0, glideslope = 0;
    // Starts at 2 so that the cycle before exists, which leaves 0 free to mean not found. The loop
    // ends once both events are known.
    for (uint64_t c = 2; c <= v.cycles() && (!flip || !glideslope); ++c) {
        // The flag must go from 1 to -1 in a single cycle; a pause at 0 in between would not
        // count.
        if (!flip && v.number(c - 1, token_number("nav1_to_from")) == 1 && v.number(c, token_number("nav1_to_from")) == -1) flip = c;
        if (!glideslope && v.number(c, token_number("nav1_glideslope_flag")) == 1) glideslope = c;
    }
    ASSERT_NE(flip, 0u);
    // Abeam: the station out to the right, its DME no nearer than the height.
    EXPECT_NEAR(v.number(flip, token_number("nav1_relative_bearing")), 90, 10);
    // A DME measures the slant distance, which can't be less than the height above the station. At
    // 10,900 ft the 900 is taken off and 10,000 / 6076.12 asks for more than 1.65 nautical miles.
    EXPECT_GT(v.number(flip, token_number("nav1_dme")), (state_at(flip).true_altitude_ft - 900) / 6076.12);
    ASSERT_NE(glideslope, 0u);
    EXPECT_GT(glideslope, flip);
    EXPECT_EQ(v.number(glideslope, token_number("nav1_frequency")), double(0x1030));
    // On the glide path and the localizer down to the flare.
    const uint64_t flare = first_cycle_in("flare");
    ASSERT_NE(flare, 0u);
    EXPECT_LT(v.number(flare, token_number("nav1_dme")), 2.0);
    EXPECT_LT(std::fabs(v.number(flare, token_number("nav1_glideslope_deviation"))), 20);
    EXPECT_LT(std::fabs(v.number(flare, token_number("nav1_course_deviation"))), 20);
}

// ---- gate to gate ---------------------------------------------------------------------

TEST(DemoFlight, LandsRollsOutAndTaxisToTheStandWhereEnginesAndPowerGoOff) {
    const uint64_t flare = first_cycle_in("flare"), rollout = first_cycle_in("rollout"),
                   taxi = first_cycle_in("taxi to the stand"), shutdown = first_cycle_in("shutdown");
    ASSERT_NE(flare, 0u);
    // A phase that never came has cycle 0. As the flare is known not to be 0, this rising chain
    // proves that the other three were reached as well.
    ASSERT_LT(flare, rollout);
    ASSERT_LT(rollout, taxi);
    ASSERT_LT(taxi, shutdown);
    // Touchdown: the first cycle on the ground since the lift-off, at the
    // destination's elevation, sinking slower in the flare than on the glide path.
    const Snapshot& touchdown = state_at(rollout);
    EXPECT_TRUE(touchdown.on_ground);
    EXPECT_FALSE(state_at(rollout - 1).on_ground);
    EXPECT_NEAR(touchdown.true_altitude_ft, 150, 0.01);
    // Sink rates are negative, so greater means slower: after -700 before the flare, the last
    // airborne cycle must be above -500.
    EXPECT_GT(state_at(rollout - 1).vertical_fpm, state_at(flare - 1).vertical_fpm + 200);
    // Holds to the end of the flight, so a bounce after touchdown fails at its first airborne
    // cycle.
    for (uint64_t c = rollout; c <= flight().cycles(); ++c) ASSERT_TRUE(state_at(c).on_ground) << "cycle " << c;
    // Slowed below 60 kt before the taxi, then stopped at the stand.
    EXPECT_LT(state_at(taxi).indicated_kt, 60);
    EXPECT_NEAR(state_at(shutdown).ground_kt, 0, 0.2);
    // The takeoff calls stay silent on the landing roll.
    for (const Callout& c : flight().callouts) EXPECT_LT(c.cycle, rollout) << c.name;
    // Engines off as the gauges count them, then the power.
    const TraceValues v(flight());
    const uint64_t last = flight().cycles();
    EXPECT_LE(v.number(last, token_number("eng1_running")), 10);
    EXPECT_LE(v.number(last, token_number("eng2_running")), 10);
    EXPECT_EQ(flight().snapshots.back().switches.power, 0);
    EXPECT_EQ(v.number(last, token_number("altimeter_available")), 0);
}

// The heading bug as a crew sets it: on the runway heading for the takeoff,
// along the legs of the route, and from the final leg on the landing
// runway's heading from the flare through the rollout and the taxi to the
// stand.
TEST(DemoFlight, HeadingBugStaysOnTheLandingRunwayFromTheFlareToTheStand) {
    const TraceValues v(flight());
    const int32_t bug = token_number("selected_heading");
    const uint64_t flare = first_cycle_in("flare"), rollout = first_cycle_in("rollout");
    ASSERT_NE(flare, 0u);
    ASSERT_LT(flare, rollout);
    const double landing = v.number(flare, bug);
    EXPECT_LT(std::fabs(landing - state_at(rollout).heading_magnetic), 3.0);
    for (uint64_t c = flare; c <= v.cycles(); ++c) ASSERT_EQ(v.number(c, bug), landing) << "cycle " << c;
    EXPECT_LT(std::fabs(v.number(first_cycle_in("takeoff"), bug) - state_at(first_cycle_in("takeoff")).heading_magnetic), 3.0);
}

// The thrust rating the switch panel publishes: TO/GA for the takeoff, then
// climb and cruise, and TO/GA again from the approach on, for a go-around.
TEST(DemoFlight, ThrustRatingIsToGaForTheTakeoffAndFromTheApproachOn) {
    const std::map<std::string, std::string> rating_by_phase = {
        {"takeoff", "toga"}, {"climb", "clb"}, {"cruise", "crz"}, {"descent", "crz"},
        {"final approach", "toga"}, {"flare", "toga"}, {"rollout", "toga"}};
    std::set<std::string> checked;
    std::map<std::string, uint64_t> first_wrong;   // phase: cycle
    std::string phase;
    uint64_t phase_start = 0;
    panelhost::demo::fly_demo(panel_options(), false, [&](const panelhost::Panel& panel, const Snapshot& s) {
        if (s.phase != phase) phase = s.phase, phase_start = s.cycle;
        const auto wanted = rating_by_phase.find(s.phase);
        if (wanted == rating_by_phase.end() || s.switches.power != 1) return;
        // The first cycles of a phase may still show the crew's click arriving.
        if (s.cycle - phase_start < 2) return;
        checked.insert(s.phase);
        for (const std::string rating : {"toga", "clb", "crz", "con"})
            if (panel.registry().value(rating).value_or(0) != (rating == wanted->second ? 1 : 0))
                first_wrong.emplace(s.phase, s.cycle);
    });
    EXPECT_EQ(checked.size(), rating_by_phase.size());
    for (const auto& [phase, cycle] : first_wrong)
        ADD_FAILURE() << "the " << phase << " shows another rating from cycle " << cycle;
}

// ---- the moments' captions ---------------------------------------------------------

// A string or icon element as the dump saw it at the end of a cycle.
struct DumpedElement {
    bool hidden = true;
    double value = 0;
    std::string text;
};

// The dump's value rows by cycle, gauge and chain position (the last call of
// the cycle wins).
std::map<std::tuple<uint64_t, std::string, int>, DumpedElement> dumped_values(const std::string& dump_csv) {
    const auto file = scratch_dir() / "dump.csv";
    write_file(file, dump_csv);
    std::map<std::tuple<uint64_t, std::string, int>, DumpedElement> out;
    const auto rows = paneltest::read_csv(file);
    for (size_t i = 1; i < rows.size(); ++i) {
        const auto& r = rows[i];
        if (r.at(3) != "value") continue;
        out[{std::stoull(r[0]), r[1], std::stoi(r[2])}] = {r[5] == "1", std::stod(r[4]), r[6]};
    }
    return out;
}

int element_position(const char* gauge, const char* name) {
    return panelhost::read_element_list(paneltest::module_dir(), gauge).position(name);
}

// The first group a pattern finds in a caption line, or empty.
std::string found(const std::string& line, const std::string& pattern) {
    std::smatch m;
    return std::regex_search(line, m, std::regex(pattern)) ? m[1].str() : std::string();
}

// Every figure a caption quotes from a gauge is that gauge's text as it
// printed it in the moment's cycle; a text the gauge hides is not quoted.
// The airspeed and altitude are the aircraft's, and say so.
TEST(DemoMoments, CaptionsQuoteTheGaugeTextsOfTheirCycle) {
    const DemoRecording rec = panelhost::demo::fly_demo(panel_options(), true);
    const auto dumped = dumped_values(rec.dump_csv);
    const auto shown_text = [&](uint64_t cycle, const char* gauge, int position) {
        const DumpedElement& e = dumped.at({cycle, gauge, position});
        return e.hidden ? std::string() : e.text;
    };
    const int epr[] = {element_position("qthr1", "readout"), element_position("qthr2", "readout")};
    const int heading = element_position("qNavdsp", "heading_readout");
    const int cover = element_position("qcdu", "screen_cover");
    const std::vector<panelhost::TitledElement> pages =
        panelhost::titled_elements(panelhost::read_element_list(paneltest::module_dir(), "qcdu"));
    ASSERT_FALSE(rec.moments.empty());
    std::set<std::string> quoted;
    for (const panelhost::demo::DemoMoment& m : rec.moments) {
        SCOPED_TRACE(m.title + ", cycle " + std::to_string(m.cycle));
        const std::string line = panelhost::demo::gauges_line(m.shown);
        const std::string epr1 = shown_text(m.cycle, "qthr1", epr[0]), epr2 = shown_text(m.cycle, "qthr2", epr[1]);
        if (!epr1.empty() && !epr2.empty()) {
            EXPECT_EQ(found(line, "EPR ([^ ]+) / "), epr1) << line;
            EXPECT_EQ(found(line, "EPR [^ ]+ / ([^ ]+)"), epr2) << line;
            quoted.insert("EPR");
        } else {
            EXPECT_EQ(found(line, "EPR [12] ([^ ]+)"), epr1.empty() ? epr2 : epr1) << line;
        }
        EXPECT_EQ(found(line, "HDG ([^ ]+)"), shown_text(m.cycle, "qNavdsp", heading)) << line;
        std::string page;
        if (dumped.at({m.cycle, "qcdu", cover}).value == 1.0)
            for (const panelhost::TitledElement& p : pages) {
                const DumpedElement& e = dumped.at({m.cycle, "qcdu", p.position});
                if (!e.hidden && e.value == 1.0) page = p.title;
            }
        EXPECT_EQ(found(line, "CDU (.+)$"), page) << line;
        if (!page.empty()) quoted.insert("page");
        if (line.find("HDG") != std::string::npos) quoted.insert("HDG");

        const std::string aircraft = panelhost::demo::aircraft_line(m.state);
        EXPECT_EQ(aircraft.rfind("Aircraft: IAS ", 0), 0u) << aircraft;
        EXPECT_EQ(aircraft.find("EPR"), std::string::npos) << aircraft;
        EXPECT_EQ(aircraft.find("HDG"), std::string::npos) << aircraft;
    }
    // Each kind of reading is quoted somewhere in the flight.
    EXPECT_EQ(quoted, (std::set<std::string>{"EPR", "HDG", "page"}));
}

// The rows the flight applied are the rows a replay of its trace reads: the
// same cells hold values, each number bit for bit, each integer, text and
// click alike.
TEST(DemoFlight, ItsRowsAreWhatAReplayOfItsTraceReads) {
    const auto file = scratch_dir() / "flight.csv";
    write_file(file, flight().trace_csv());
    panelhost::TraceReader reader(file);
    // Its switch columns are the ones the host publishes on the demo's panel.
    const panelhost::Panel panel(panelhost::demo::demo_panel_order(), paneltest::module_dir());
    const panelhost::demo::DemoTrace trace(panel.host_switch_names());
    ASSERT_EQ(reader.columns().size(), trace.columns().size());
    for (size_t i = 0; i < trace.columns().size(); ++i) {
        const panelhost::TraceColumn &read = reader.columns()[i], &made = trace.columns()[i];
        EXPECT_EQ(read.header, made.header);
        EXPECT_EQ(read.kind, made.kind) << made.header;
        EXPECT_EQ(read.token, made.token) << made.header;
        EXPECT_EQ(read.form, made.form) << made.header;
    }
    panelhost::TraceRow read;
    for (const panelhost::TraceRow& made : flight().rows) {
        ASSERT_TRUE(reader.next(read));
        ASSERT_EQ(read.cycle, made.cycle);
        ASSERT_EQ(read.present_columns, made.present_columns) << "cycle " << made.cycle;
        for (const uint32_t i : made.present_columns) {
            const panelhost::TraceCell &r = read.cells[i], &m = made.cells[i];
            SCOPED_TRACE("cycle " + std::to_string(made.cycle) + ", column " + trace.columns()[i].header);
            switch (trace.columns()[i].kind == panelhost::TraceColumn::Kind::token ? trace.columns()[i].form : TokenForm::integer) {
            case TokenForm::number: ASSERT_EQ(std::bit_cast<uint64_t>(r.number), std::bit_cast<uint64_t>(m.number)); break;
            case TokenForm::integer: ASSERT_EQ(r.integer, m.integer); break;
            case TokenForm::text: ASSERT_EQ(r.text, m.text); break;
            }
            ASSERT_EQ(r.clicks.size(), m.clicks.size());
            for (size_t k = 0; k < m.clicks.size(); ++k) {
                EXPECT_EQ(r.clicks[k].gauge, m.clicks[k].gauge);
                EXPECT_EQ(r.clicks[k].x, m.clicks[k].x);
                EXPECT_EQ(r.clicks[k].y, m.clicks[k].y);
            }
        }
    }
    EXPECT_FALSE(reader.next(read));
}

TEST(DemoFlight, IsTheSameFlightEveryTime) {
    // A second flight in the same process, compared with the shared one. State left over in the
    // modules, or anything taken from the clock, would show up as different text.
    const DemoRecording again = panelhost::demo::fly_demo(panel_options());
    EXPECT_EQ(again.trace_csv(), flight().trace_csv());
    EXPECT_EQ(again.events_csv, flight().events_csv);
    EXPECT_EQ(again.published_csv, flight().published_csv);
}

// ---- the command -----------------------------------------------------------------------

class DemoCommand : public ::testing::Test {
protected:
    void SetUp() override {
#if !defined(PANEL_HAVE_DEMO_COMMAND)
        // Skipping in SetUp keeps the test body from running, so these tests show as skipped in
        // such a build.
        GTEST_SKIP() << "panelhost is built without drawing, so without its demo command";
#endif
    }
};

// Returns 0 for a file that can't be opened or decoded, which no caller takes for a good preview.
size_t gif_frames(const std::filesystem::path& file) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    if (!gif) return 0;
    const size_t frames = DGifSlurp(gif) == GIF_OK ? size_t(gif->ImageCount) : 0;
    DGifCloseFile(gif, &error);
    return frames;
}

TEST_F(DemoCommand, WritesItsFilesAndItsTraceReplaysToTheSameResults) {
    const auto dir = scratch_dir();
    const auto out = dir / "demo";
    const auto demo = run_panelhost({"demo", "--out", out.string(), "--no-film", "--every", "500", "--trace-out",
                                     (dir / "flight.csv").string(), "--dump", (dir / "demo-dump.csv").string()});
    ASSERT_EQ(demo.status, 0) << demo.err;
    EXPECT_EQ(demo.out.find('\r'), std::string::npos) << "a progress bar on a file";
    EXPECT_NE(demo.out.find("V1"), std::string::npos);

    const auto replay = run_panelhost({"replay", (dir / "flight.csv").string(), "--gauges", DEMO_PANEL,
                                       "--events", (dir / "events.csv").string(),
                                       "--published", (dir / "published.csv").string(), "--dump",
                                       (dir / "dump.csv").string()});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(read_file(dir / "events.csv"), read_file(out / "events.csv"));
    EXPECT_EQ(read_file(dir / "published.csv"), read_file(out / "published.csv"));
    EXPECT_TRUE(read_file(dir / "dump.csv") == read_file(dir / "demo-dump.csv"));
    EXPECT_EQ(read_file(out / "events.csv"), flight().events_csv);

    const size_t cycles = paneltest::read_csv(dir / "flight.csv").size() - 1;
    EXPECT_EQ(cycles, flight().cycles());
    // One frame in 500 of the preview's cycles (a few hundred): its first.
    EXPECT_EQ(gif_frames(out / "panel.gif"), 1u);
    EXPECT_FALSE(std::filesystem::exists(out / "panel.mp4"));
    EXPECT_EQ(read_file(out / "moments.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(DemoCommand, LeavesNoFileBehindWhenTheArtIsMissing) {
    const auto dir = scratch_dir();
    // The folder exists but is empty, so the failure comes from the missing bitmaps and not from a
    // bad path.
    std::filesystem::create_directories(dir / "no-art");
    const auto demo = run_panelhost({"demo", "--out", (dir / "demo").string(), "--art", (dir / "no-art").string(),
                                     "--trace-out", (dir / "flight.csv").string()});
    EXPECT_EQ(demo.status, 2);
    EXPECT_NE(demo.err.find("panelhost:"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "flight.csv"));
    // The command may leave its output folder behind, but with nothing in it. The check for
    // existence comes first because is_empty throws on a missing path.
    if (std::filesystem::exists(dir / "demo")) {
        EXPECT_TRUE(std::filesystem::is_empty(dir / "demo"));
    }
}

// The demo flies its own panel (the switch panel and the five): a layout
// places them, each where it says, or the demo stops before anything is
// written.
TEST_F(DemoCommand, DrawsThePanelAsTheLayoutFileLaysItOut) {
    const auto dir = scratch_dir();
    write_file(dir / "layout.json", R"({"panel": {"width": 900, "height": 700}, "gauges": [
        {"name": "qNavdsp", "x": 16, "y": 16, "scale": 1.25},
        {"name": "qheightind", "x": 300, "y": 16},
        {"name": "qthr1", "x": 580, "y": 16},
        {"name": "qthr2", "x": 580, "y": 200},
        {"name": "qcdu", "x": 300, "y": 390, "scale": 0.75},
        {"name": "qswitch", "x": 560, "y": 560}]})");
    const auto demo = run_panelhost({"demo", "--out", (dir / "demo").string(), "--no-film", "--every", "500", "--layout",
                                     (dir / "layout.json").string()});
    ASSERT_EQ(demo.status, 0) << demo.err;
    int error = 0;
    GifFileType* gif = DGifOpenFileName((dir / "demo" / "panel.gif").c_str(), &error);
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->SWidth, 900);
    EXPECT_EQ(gif->SHeight, 700);
    DGifCloseFile(gif, &error);

    write_file(dir / "four.json", R"({"gauges": [{"name": "qthr1", "x": 0, "y": 0}, {"name": "qthr2", "x": 200, "y": 0},
        {"name": "qheightind", "x": 400, "y": 0}, {"name": "qcdu", "x": 0, "y": 300}]})");
    const auto refused = run_panelhost({"demo", "--out", (dir / "refused").string(), "--trace-out",
                                        (dir / "flight.csv").string(), "--layout", (dir / "four.json").string()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("four.json: places no qswitch, which is on the panel"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "flight.csv"));
    if (std::filesystem::exists(dir / "refused")) {
        EXPECT_TRUE(std::filesystem::is_empty(dir / "refused"));
    }
}

TEST_F(DemoCommand, RefusesAFrameStepOfZero) {
    const auto dir = scratch_dir();
    const auto demo = run_panelhost({"demo", "--out", (dir / "demo").string(), "--every", "0"});
    EXPECT_EQ(demo.status, 2);
    // Stricter than the refusals above: a bad option must be caught before even the output folder
    // is made.
    EXPECT_FALSE(std::filesystem::exists(dir / "demo"));
}

}  // namespace
