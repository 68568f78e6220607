/*
 * Flies a scripted trip from a gate to a stand at another field and turns the aircraft model's
 * state into the panel's inputs. In begin_cycle the current phase's handler sets targets, modes,
 * switches and clicks, the autopilot turns the modes into commands, and the inputs are built from
 * the state as it stands. end_cycle then advances the model by the compressed cycle time. The two
 * calls must alternate, because the phase counter and the heading history move on in end_cycle.
 * The altimeter setting changes through on_key_event, and the altitude the autopilot flies depends
 * on it.
 */
#include "demo_flight.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "host_error.h"
#include "mouse_areas.h"
#include "token_catalogue.h"

namespace panelhost::demo {
namespace {

constexpr double CYCLE_S = 1.0 / PANEL_CYCLE_HZ;
// 13:41:20, or 49280 seconds since midnight.
constexpr double UTC_START_S = 13 * 3600 + 41 * 60 + 20;
constexpr double START_FUEL_LB = 15500;

constexpr double ORIGIN_ELEVATION_FT = 420;
constexpr double RUNWAY_33_TRUE = 333;
constexpr Position GATE{0.32, -0.30};
constexpr double GATE_HEADING_TRUE = 243;
constexpr double TAXI_KT = 14;

constexpr double DESTINATION_ELEVATION_FT = 150;
constexpr Position THRESHOLD_09{72, 21};
constexpr double RUNWAY_09_TRUE = 93;

constexpr double STAND_HEADING_TRUE = 3;
constexpr double FLARE_HEIGHT_FT = 40;
constexpr double FLARE_SINK_FPM = 240;
constexpr double ROLLOUT_DECELERATION_KT_S = 3.5;
constexpr double TAXI_ACCELERATION_KT_S = 2.0;

constexpr double CRUISE_ALTITUDE_FT = 10000;
constexpr double APPROACH_ALTITUDE_FT = 3000;
constexpr double MISSED_APPROACH_ALTITUDE_FT = 5000;

const Station LKV{"LKV", {27, 13}, 900, 0x1390, 90};
const Station BRV{"BRV", {66, 12}, 300, 0x1640, 70};
// The glideslope aerial stands 0.17 NM past the threshold, so a 3 degree path crosses the
// threshold about 54 ft up, a little above the flare height.
const Ils ILS_09{Station{"IBX", moved(THRESHOLD_09, RUNWAY_09_TRUE, 1.9), DESTINATION_ELEVATION_FT, 0x1030, 25},
                 moved(THRESHOLD_09, RUNWAY_09_TRUE, 0.17), RUNWAY_09_TRUE, 3.0};

// EPR the crew sets for each stage, as the gauges show it.
constexpr double EPR_IDLE = 1.02, EPR_TAXI = 1.04, EPR_TAKEOFF = 1.45, EPR_CLIMB = 1.37, EPR_CRUISE = 1.29,
                 EPR_DESCENT = 1.03, EPR_APPROACH = 1.20, EPR_GLIDE = 1.12;

double magnetic(double true_deg) { return wrap_360(true_deg - MAGNETIC_VARIATION_DEG); }
double from_magnetic(double magnetic_deg) { return wrap_360(magnetic_deg + MAGNETIC_VARIATION_DEG); }
// The heading bug's whole degrees, 000 to 359.
double heading_bug(double true_deg) {
    const double shown = std::round(magnetic(true_deg));
    return shown >= 360 ? shown - 360 : shown;
}

AircraftState at_the_gate() {
    AircraftState s;
    s.position = GATE;
    s.altitude_ft = ORIGIN_ELEVATION_FT;
    s.heading_true_deg = s.track_true_deg = GATE_HEADING_TRUE;
    s.fuel_left_lb = s.fuel_right_lb = START_FUEL_LB / 2;
    return s;
}

const char* phase_name(int phase) {
    // Indexed by the value of Phase, so the names must keep the order of its enumerators.
    static const char* const names[] = {"gate",    "power-up", "engine start", "taxi",     "takeoff",
                                        "initial climb", "climb", "level-off", "cruise", "descent",
                                        "approach", "final approach", "flare", "rollout", "taxi to the stand",
                                        "shutdown", "done"};
    return names[phase];
}

}  // namespace

// The area is the 1-based number of the mouse box within its gauge, and it does not follow the
// order of the rows. A row carries its own key, so rows may be reordered freely; the assertion
// catches a key added without a row.
std::span<const KeyPlace> key_places() {
    static const KeyPlace places[] = {
        {Key::cdu_prog, "qcdu", 1, "PROG"},
        {Key::cdu_menu, "qcdu", 2, "MENU"},
        {Key::cdu_6l, "qcdu", 3, "6L"},
        {Key::cdu_1l, "qcdu", 15, "1L"},
        {Key::cdu_2l, "qcdu", 4, "2L"},
        {Key::cdu_3l, "qcdu", 5, "3L"},
        {Key::cdu_4l, "qcdu", 6, "4L"},
        {Key::cdu_5l, "qcdu", 7, "5L"},
        {Key::cdu_6r, "qcdu", 8, "6R"},
        {Key::cdu_clb, "qcdu", 16, "CLB"},
        {Key::cdu_crz, "qcdu", 17, "CRZ"},
        {Key::cdu_des, "qcdu", 18, "DES"},
        {Key::cdu_fuel_used, "qcdu", 19, "FUEL USED"},
        {Key::marker_up, "qheightind", 1, "marker knob right"},
        {Key::marker_down, "qheightind", 2, "marker knob left"},
        {Key::baro_up, "qheightind", 3, "baro knob right"},
        {Key::baro_down, "qheightind", 4, "baro knob left"},
    };
    static_assert(std::size(places) == size_t(Key::count));
    return places;
}

// Finds the middle of each key's mouse box on the panel as loaded. A key whose gauge is missing
// keeps a default Click with an empty gauge name, which DemoFlight::click skips, so the script
// also runs on a partial panel. A gauge that is present but has too few boxes throws.
KeyClicks key_clicks(Panel& panel) {
    KeyClicks clicks{};
    for (const KeyPlace& place : key_places()) {
        const int gauge = panel.gauge_index(place.gauge);
        if (gauge < 0) continue;
        const std::vector<PIXBOX> boxes = child_boxes(panel.gauge(gauge));
        if (place.area > int(boxes.size()))
            throw HostError(std::string(place.gauge) + ": no mouse area " + std::to_string(place.area) + " for " + place.name);
        const PIXBOX& box = boxes[size_t(place.area - 1)];
        clicks[size_t(place.key)] = Click{place.gauge, box.x + box.w / 2, box.y + box.h / 2};
    }
    return clicks;
}

DemoFlight::DemoFlight(const KeyClicks& keys)
    : keys_(keys), model_(air_, at_the_gate(), ORIGIN_ELEVATION_FT),
      route_{{"NIKOL", {14, 16}},
             {"ODRAN", {40, 22}},
             {"BOXIM", moved(THRESHOLD_09, RUNWAY_09_TRUE + 180, 8)},
             {"RW09", THRESHOLD_09}},
      leg_start_(GATE) {
    commands_.heading_true_deg = GATE_HEADING_TRUE;
    selected_altitude_ft_ = CRUISE_ALTITUDE_FT;
    // The VOR course is the second leg's bearing, rounded to a whole magnetic degree as a course
    // selector would hold it.
    nav1_course_magnetic_ = std::round(magnetic(bearing_deg(route_[0].position, route_[1].position)));
    previous_heading_ = GATE_HEADING_TRUE;
    selected_heading_ = heading_bug(RUNWAY_33_TRUE);
    // Airspeed and engine readings as they stand before anything moves.
    model_.advance(0, commands_);
}

// The order matters. The script comes first so that a mode it sets is flown in the same cycle, and
// the autopilot comes before make_inputs because it may move on to the next waypoint and reset the
// heading bug, which the inputs report.
CycleInputs DemoFlight::begin_cycle() {
    ++cycle_;
    clicks_.clear();
    notes_.clear();
    run_script();
    fly();
    CycleInputs inputs = make_inputs();
    inputs.clicks = clicks_;
    return inputs;
}

void DemoFlight::end_cycle() {
    // Taken before the model moves, so that script_climb can compare the headings of two
    // successive cycles.
    previous_heading_ = model_.state().heading_true_deg;
    // At a compression of 30 one cycle covers 30/18, about 1.67 simulated seconds. A phase entered
    // in this cycle already applies its own compression here.
    const double dt = CYCLE_S * compression_;
    model_.advance(dt, commands_);
    time_s_ += dt;
    // A phase entered during this cycle starts counting at the next one.
    phase_cycle_ = entered_ ? 0 : phase_cycle_ + 1;
    entered_ = false;
}

// One of the script's knob clicks has no direct effect on baro_mb_; the setting moves when the
// matching key event arrives here. The value argument is ignored.
void DemoFlight::on_key_event(uint32_t id, uint32_t) {
    if (id == KEY_BARO_UP) baro_mb_ += 1.0;
    if (id == KEY_BARO_DOWN) baro_mb_ -= 1.0;
}

Snapshot DemoFlight::snapshot() const {
    const AircraftState& s = model_.state();
    Snapshot snap;
    snap.cycle = cycle_;
    snap.time_s = time_s_;
    snap.utc_s = UTC_START_S + time_s_;
    snap.phase = phase_name(int(phase_));
    snap.indicated_kt = s.indicated_kt;
    snap.altitude_ft = indicated_altitude();
    snap.true_altitude_ft = s.altitude_ft;
    snap.vertical_fpm = s.vertical_fpm;
    snap.ground_kt = s.ground_kt;
    snap.heading_magnetic = magnetic(s.heading_true_deg);
    snap.on_ground = s.on_ground;
    snap.fuel_lb = s.fuel_lb();
    snap.selected_altitude_ft = selected_altitude_ft_;
    snap.baro_mb = baro_mb_;
    for (size_t i = 0; i < 2; ++i) snap.epr[i] = s.engines[i].shown_epr();
    snap.switches = switches_;
    return snap;
}

// ---- script ---------------------------------------------------------------

void DemoFlight::enter(Phase phase, double compression) {
    phase_ = phase;
    entered_ = true;
    compression_ = compression;
}

void DemoFlight::click(Key key) {
    const Click& c = keys_[size_t(key)];
    if (!c.gauge.empty()) clicks_.push_back(c);
}

// Clicks at first_cycle and then every spacing cycles, count times in all. With 18, 5 and 5 that
// is cycles 18, 23, 28, 33 and 38; at 43 the difference of 25 is no longer below count * spacing.
// It has to be called in each cycle of the span, not once.
void DemoFlight::click_repeatedly(Key key, int first_cycle, int count, int spacing) {
    const int since = phase_cycle_ - first_cycle;
    if (since >= 0 && since < count * spacing && since % spacing == 0) click(key);
}

void DemoFlight::note(std::string title, Focus focus) { notes_.push_back({std::move(title), std::move(focus)}); }

void DemoFlight::run_script() {
    switch (phase_) {
    case Phase::gate: script_gate(); break;
    case Phase::power_up: script_power_up(); break;
    case Phase::engine_start: script_engine_start(); break;
    case Phase::taxi: script_taxi(); break;
    case Phase::takeoff: script_takeoff(); break;
    case Phase::initial_climb: script_initial_climb(); break;
    case Phase::climb: script_climb(); break;
    case Phase::capture: script_capture(); break;
    case Phase::cruise: script_cruise(); break;
    case Phase::descent: script_descent(); break;
    case Phase::approach: script_approach(); break;
    case Phase::final_approach: script_final_approach(); break;
    case Phase::flare: script_flare(); break;
    case Phase::rollout: script_rollout(); break;
    case Phase::taxi_in: script_taxi_in(); break;
    case Phase::shutdown: script_shutdown(); break;
    case Phase::done: break;
    }
}

void DemoFlight::script_gate() {
    if (at(12)) note("At the gate, power off", {"qheightind", "qNavdsp"});
    if (at(36)) enter(Phase::power_up, 30);
}

// At a compression of 30 the 230 cycles cover about 383 simulated seconds. The irs switch steps
// through 1, 2 and 3 on the way, and the unit's keys are clicked well apart so that each page
// stands for a while.
void DemoFlight::script_power_up() {
    if (at(0)) {
        switches_.power = switches_.stbypoweron = 1;
        switches_.irs = 1;
        switches_.vf = 1;
        switches_.navaid = 1;
        switches_.mfd = 2;
        switches_.rangeb = 0;
        altimeter_available_ = true;
        note("Power on, IRS aligning", {"qNavdsp", "qcdu"});
    }
    // Last flight's setting down to the local QNH.
    click_repeatedly(Key::baro_down, 18, 5, 5);
    if (at(60)) click(Key::cdu_1l);
    if (at(90)) click(Key::cdu_6r);
    if (at(120)) switches_.irs = 2;
    if (at(125)) click(Key::cdu_6l);
    if (at(150)) click(Key::cdu_3l);
    if (at(180)) click(Key::cdu_6r);
    if (at(215)) {
        switches_.irs = 3;
        note("IRS aligned", {"qNavdsp"});
    }
    if (at(230)) enter(Phase::engine_start, 6);
}

void DemoFlight::script_engine_start() {
    auto& engines = model_.state().engines;
    commands_.epr = EPR_IDLE;
    // The second engine starts first; the first follows 36 cycles later, which is 12 simulated
    // seconds at a compression of 6. The start flags are written straight into the model's state
    // through the reference.
    if (at(0)) engines[1].start_selected = true;
    if (at(36)) engines[0].start_selected = true;
    if (phase_cycle_ > 36 && engines[0].running_value > 59.9 && engines[1].running_value > 59.9) {
        note("Both engines running", {"qthr1", "qthr2"});
        enter(Phase::taxi, 4);
    }
}

// The targets depend on the cycle count: ahead on the gate heading, a turn to the runway heading
// from cycle 100, and a stop from cycle 170. The takeoff waits until the aircraft is almost at
// rest, so the roll starts from standstill however long the braking takes.
void DemoFlight::script_taxi() {
    lateral_ = Lateral::taxi;
    commands_.epr = EPR_TAXI;
    commands_.ground_speed_kt = phase_cycle_ < 170 ? TAXI_KT : 0;
    commands_.heading_true_deg = phase_cycle_ < 100 ? GATE_HEADING_TRUE : RUNWAY_33_TRUE;
    if (phase_cycle_ >= 190 && model_.state().ground_kt < 0.2) enter(Phase::takeoff, 1);
}

void DemoFlight::script_takeoff() {
    const TakeoffSpeeds speeds = speeds_;
    if (at(0)) {
        switches_.toga = 1;
        switches_.rangeb = 1;
        lateral_ = Lateral::hold_heading;
        // Holds the heading actually reached at the end of the taxi, so the roll begins without a
        // turn.
        commands_.heading_true_deg = model_.state().heading_true_deg;
        commands_.takeoff_roll = true;
        commands_.epr = EPR_TAKEOFF;
    }
    // The flag is needed because the EPR stays above this mark for the rest of the roll, and the
    // note would otherwise repeat in each cycle.
    if (!takeoff_thrust_noted_ && model_.state().engines[0].shown_epr() >= EPR_TAKEOFF - 0.01) {
        takeoff_thrust_noted_ = true;
        note("Takeoff thrust set, TOGA limit", {"qthr1", "qthr2"});
    }
    commands_.lift_off_kt = speeds.vr + 7;
    // Rotation stays commanded once VR is reached, even if the speed dips, until lift-off clears
    // it.
    if (model_.state().indicated_kt >= speeds.vr) commands_.rotate = true;
    if (!model_.state().on_ground) {
        note("Lift-off", {"qheightind", "qthr1", "qthr2"});
        commands_.takeoff_roll = commands_.rotate = false;
        commands_.indicated_kt = speeds.v2 + 15;
        // The capture mode climbs towards the selected altitude from here on, held to the limit on
        // the next line. The heading is still held until script_initial_climb joins the route.
        vertical_ = Vertical::capture;
        climb_limit_fpm_ = 2500;
        enter(Phase::initial_climb, 1);
    }
}

void DemoFlight::script_initial_climb() {
    // Set directly rather than through enter, so the phase goes on counting: four seconds of panel
    // time at the entry rate, then three times as fast.
    if (at(72)) compression_ = 3;
    if (indicated_altitude() - ORIGIN_ELEVATION_FT < 1500) return;
    switches_.toga = 0;
    switches_.clb = 1;
    switches_.rangeb = 2;
    commands_.epr = EPR_CLIMB;
    commands_.indicated_kt = 250;
    climb_limit_fpm_ = 2800;
    click(Key::cdu_clb);
    // Direct to the first waypoint from here.
    lateral_ = Lateral::route;
    // Starting the leg at the present position makes the offset from it zero, so the aircraft
    // turns straight for the waypoint instead of first closing on a line from the gate.
    leg_start_ = model_.state().position;
    enter(Phase::climb, 2);
}

void DemoFlight::script_climb() {
    const double heading = model_.state().heading_true_deg;
    // North is crossed when one cycle ends west of it and the next east of it, for example 359.5
    // and then 0.4. The bounds of 270 and 90 keep a crossing of south, such as 181 to 179, from
    // matching.
    if (!turned_through_north_ && previous_heading_ > 270 && heading < 90) {
        turned_through_north_ = true;
        note("Turning through north", {"qNavdsp"});
    }
    // Time speeds up once the turn is nearly done. The commanded heading compared here is the one
    // fly set in the previous cycle.
    if (turned_through_north_ && std::fabs(wrap_180(commands_.heading_true_deg - heading)) < 3) compression_ = 6;
    if (indicated_altitude() >= 8300) enter(Phase::capture, 2);
}

void DemoFlight::script_capture() {
    const AircraftState& s = model_.state();
    // Both tests are needed: being close to the altitude while still climbing fast is not level
    // flight. The vertical mode stays on capture, which also holds the altitude through the
    // cruise.
    if (std::fabs(selected_altitude_ft_ - indicated_altitude()) >= 10 || std::fabs(s.vertical_fpm) >= 150) return;
    switches_.clb = 0;
    switches_.crz = 1;
    commands_.epr = EPR_CRUISE;
    commands_.indicated_kt = 280;
    click(Key::cdu_crz);
    enter(Phase::cruise, 10);
}

void DemoFlight::script_cruise() {
    if (at(0)) {
        switches_.mfd = 2;
        switches_.rangeb = 3;
        note("ND heading-up map, 40 NM", {"qNavdsp"});
    }
    if (at(20)) note("Level at 10 000 ft, cruise thrust", {"qheightind", "qthr1", "qthr2"});
    if (at(60)) switches_.rangeb = 4;
    if (at(100)) {
        switches_.rangeb = 5;
        note("ND map at 160 NM", {"qNavdsp"});
    }
    if (at(150)) {
        switches_.mfd = 3;
        switches_.rangeb = 3;
        note("ND north-up map", {"qNavdsp"});
    }
    if (at(190)) click(Key::cdu_prog);
    if (at(215)) click(Key::cdu_fuel_used);

    // From here the display tour follows the aircraft's position relative to LKV instead of the
    // cycle count. nav1 still reads the VOR, since the ILS is tuned at the start of the descent.
    const NavReading vor = nav1();
    // rolled_over_ lets each step happen once and in order. The station has to move from ahead to
    // behind on the right-hand side, between 40 and 180 degrees relative; a route passing it on
    // the other side would never get beyond this step, and the descent would not begin.
    if (rolled_over_ == 0 && phase_cycle_ > 220 && vor.relative_bearing_deg > 40 && vor.relative_bearing_deg < 180) {
        rolled_over_ = 1;
        switches_.mfd = 0;
        switches_.rangeb = 2;
        note("ND centred rose, VOR LKV ahead, TO", {"qNavdsp"});
    }
    if (rolled_over_ == 1 && vor.to_from < 0) {
        rolled_over_ = 2;
        note("Passing LKV abeam, FROM", {"qNavdsp"});
    }
    if (rolled_over_ == 2 && vor.relative_bearing_deg > 125 && vor.relative_bearing_deg < 180) {
        rolled_over_ = 3;
        switches_.mfd = 1;
        note("ND expanded arc", {"qNavdsp"});
    }
    // An active_ of 2 means the leg to BOXIM, the last fix before the runway.
    if (rolled_over_ == 3 && active_ >= 2) enter(Phase::descent, 8);
}

void DemoFlight::script_descent() {
    if (at(0)) {
        click(Key::cdu_des);
        // Lowering the selected altitude is what starts the descent: the capture mode now sees a
        // negative error. climb_limit_fpm_ bounds the descent rate as well.
        selected_altitude_ft_ = APPROACH_ALTITUDE_FT;
        climb_limit_fpm_ = 2000;
        commands_.indicated_kt = 250;
        commands_.epr = EPR_DESCENT;
        nav1_on_ils_ = true;
        model_.set_field_elevation(DESTINATION_ELEVATION_FT);
        nav1_course_magnetic_ = std::round(magnetic(RUNWAY_09_TRUE));
        switches_.mfd = 2;
        switches_.rangeb = 2;
        note("Top of descent to 3000 ft, ILS tuned", {"qheightind", "qNavdsp"});
    }
    // The marker to 200 ft on the dial, then the destination's QNH.
    click_repeatedly(Key::marker_up, 20, 10, 4);
    click_repeatedly(Key::baro_up, 70, 7, 5);
    if (compression_ > 2.5 && indicated_altitude() < 4300) compression_ = 2.5;
    const AircraftState& s = model_.state();
    if (std::fabs(selected_altitude_ft_ - indicated_altitude()) < 10 && std::fabs(s.vertical_fpm) < 150)
        enter(Phase::approach, 5);
}

void DemoFlight::script_approach() {
    if (at(0)) {
        // The takeoff callouts are for takeoffs: off before the landing roll
        // slows through their windows.
        switches_.vf = 0;
        commands_.indicated_kt = 180;
        commands_.epr = EPR_APPROACH;
        switches_.mfd = 1;
        switches_.rangeb = 1;
        // The go-around rating, ready for a missed approach.
        switches_.crz = 0;
        switches_.toga = 1;
        click(Key::cdu_menu);
    }
    if (at(14)) click(Key::cdu_5l);
    const NavReading ils = nav1();
    if (ils.glideslope_received && !glideslope_noted_) {
        glideslope_noted_ = true;
        note("ILS glideslope received", {"qNavdsp"});
    }
    // In level flight the angle up from the field grows as the aircraft comes closer, so it meets
    // the path from below. At 3000 ft, 2850 ft above the field, 3 degrees is reached about 9 NM
    // out.
    if (ils.glideslope_received && glide_path_angle_deg(ILS_09, model_.state()) >= ILS_09.glide_path_deg) {
        selected_altitude_ft_ = MISSED_APPROACH_ALTITUDE_FT;
        // Must change together with the selected altitude above. In capture mode the new 5000 ft
        // would make the aircraft climb away from the path.
        vertical_ = Vertical::glide_path;
        commands_.indicated_kt = 150;
        commands_.epr = EPR_GLIDE;
        note("Glideslope captured, missed approach altitude set", {"qheightind", "qNavdsp"});
        enter(Phase::final_approach, 6);
    }
}

void DemoFlight::script_final_approach() {
    const NavReading ils = nav1();
    // The mfd test makes this happen once, as the switch is 0 afterwards.
    if (switches_.mfd != 0 && ils.dme_nm < 4.5) {
        switches_.mfd = 0;
        commands_.indicated_kt = 140;
        note("ND centred rose on the ILS", {"qNavdsp"});
    }
    if (height_above_field() < FLARE_HEIGHT_FT) {
        vertical_ = Vertical::flare;
        commands_.epr = EPR_IDLE;
        commands_.indicated_kt = 128;
        note("Flare", {"qheightind", "qthr1", "qthr2"});
        enter(Phase::flare, 1);
    }
}

// Waits for the model to report ground contact, then hands over to ground steering along the
// runway. The speed target is already the taxi speed; the 3.5 kt/s set here governs how quickly it
// is approached, so losing 105 kt takes 30 seconds.
void DemoFlight::script_flare() {
    if (!model_.state().on_ground) return;
    vertical_ = Vertical::ground;
    lateral_ = Lateral::taxi;
    commands_.heading_true_deg = RUNWAY_09_TRUE;
    commands_.ground_speed_kt = TAXI_KT;
    commands_.ground_acceleration_kt_s = ROLLOUT_DECELERATION_KT_S;
    note("Touchdown", {"qheightind", "qthr1", "qthr2"});
    enter(Phase::rollout, 1);
}

void DemoFlight::script_rollout() {
    if (!below_60_noted_ && model_.state().indicated_kt < 60) {
        below_60_noted_ = true;
        note("Rollout below 60 kt", {"qNavdsp", "qheightind"});
    }
    if (model_.state().ground_kt > TAXI_KT + 0.5) return;
    // The taxi rate has to be put back, or the later stop at the stand would brake as hard as the
    // rollout.
    commands_.ground_acceleration_kt_s = TAXI_ACCELERATION_KT_S;
    commands_.epr = EPR_TAXI;
    // Off the runway to the right, then along the apron to the stand.
    commands_.heading_true_deg = wrap_360(RUNWAY_09_TRUE + 90);
    enter(Phase::taxi_in, 4);
}

// Two right turns, to 273 and then 3 degrees true, and a stop at cycle 200. As before the takeoff,
// the next phase waits for the aircraft to stand still.
void DemoFlight::script_taxi_in() {
    if (at(60)) commands_.heading_true_deg = wrap_360(RUNWAY_09_TRUE + 180);
    if (at(150)) commands_.heading_true_deg = STAND_HEADING_TRUE;
    if (at(200)) commands_.ground_speed_kt = 0;
    if (phase_cycle_ > 200 && model_.state().ground_kt < 0.2) {
        commands_.epr = EPR_IDLE;
        note("At the stand", {"qNavdsp", "qcdu"});
        enter(Phase::shutdown, 2);
    }
}

void DemoFlight::script_shutdown() {
    auto& engines = model_.state().engines;
    if (at(18)) engines[0].start_selected = engines[1].start_selected = false;
    // Records the cycle in which both engines have run down; the power-off and the end are timed
    // from it. A negative value means this has not happened yet.
    if (engines_off_cycle_ < 0 && phase_cycle_ > 18 && engines[0].running_value <= 10 && engines[1].running_value <= 10) {
        engines_off_cycle_ = phase_cycle_;
        note("Engines off", {"qthr1", "qthr2"});
    }
    // Without this return a negative marker plus 36 could match the count and cut the power while
    // the engines still turn.
    if (engines_off_cycle_ < 0) return;
    if (at(engines_off_cycle_ + 36)) {
        switches_ = {};
        altimeter_available_ = false;
        note("Power off, gate to gate", {"qheightind", "qNavdsp"});
    }
    if (at(engines_off_cycle_ + 72)) enter(Phase::done, 1);
}

// Uses the true altitude, so the altimeter setting has no influence on where the flare begins.
double DemoFlight::height_above_field() const { return model_.state().altitude_ft - DESTINATION_ELEVATION_FT; }

// ---- autopilot --------------------------------------------------------------

void DemoFlight::fly() {
    if (lateral_ == Lateral::route) {
        fly_route();
        // The bug follows the leg; off the route it stays where it was last
        // set (the runway heading from the final leg through the rollout).
        selected_heading_ = heading_bug(bearing_deg(leg_start_, route_[active_].position));
    }
    switch (vertical_) {
    case Vertical::ground: break;
    case Vertical::capture: commands_.vertical_speed_fpm = capture_vertical_speed(climb_limit_fpm_); break;
    case Vertical::glide_path: commands_.vertical_speed_fpm = glide_path_vertical_speed(); break;
    case Vertical::flare: commands_.vertical_speed_fpm = -FLARE_SINK_FPM; break;
    }
}

// Starts the turn before the waypoint so that the aircraft rolls out on the next leg. The radius
// is the ground speed divided by a turn rate of 3 degrees per second, and the lead is the radius
// times the tangent of half the turn. At 300 kt the radius is about 1.59 NM, so a 90 degree turn
// starts 1.59 NM early and a 30 degree turn 0.43 NM. The last waypoint stays active.
void DemoFlight::sequence_waypoint() {
    if (active_ + 1 >= route_.size()) return;
    const AircraftState& s = model_.state();
    const Position to = route_[active_].position, next = route_[active_ + 1].position;
    const double turn = std::fabs(wrap_180(bearing_deg(to, next) - bearing_deg(leg_start_, to)));
    const double radius_nm = s.ground_kt / 3600.0 / deg_to_rad(3.0);
    const double lead_nm = std::max(0.2, radius_nm * std::tan(deg_to_rad(turn / 2)));
    if (leg_offset(leg_start_, to, s.position).along_to_go_nm < lead_nm) {
        leg_start_ = to;
        ++active_;
    }
}

void DemoFlight::fly_route() {
    sequence_waypoint();
    const AircraftState& s = model_.state();
    const Position to = route_[active_].position;
    const LegOffset off = leg_offset(leg_start_, to, s.position);
    // Left of the leg: steer right, at most 30 degrees across it.
    const double intercept = std::clamp(off.left_of_leg_nm * 25.0, -30.0, 30.0);
    // Taking the drift off the heading makes the track, not the nose, follow the leg. With heading
    // 90 and track 95 on a leg of 92, the command is 87.
    const double drift = wrap_180(s.track_true_deg - s.heading_true_deg);
    commands_.heading_true_deg = wrap_360(bearing_deg(leg_start_, to) + intercept - drift);
}

double DemoFlight::capture_vertical_speed(double limit_fpm) const {
    // Ease onto the altitude at a steady 1.2 ft/s^2, then settle on it.
    const double error = selected_altitude_ft_ - indicated_altitude();
    const double braking = std::sqrt(2.0 * 1.2 * std::fabs(error)) * 60.0;
    // The smallest of three rates wins. At 500 ft to go braking gives about 2080 fpm; within about
    // 22 ft the linear term is smaller, 200 fpm at 10 ft, and lets the rate fade smoothly to zero.
    // The limit must be positive, as the sign is added afterwards.
    const double rate = std::min({limit_fpm, braking, 20.0 * std::fabs(error)});
    return error < 0 ? -rate : rate;
}

// Combines the sink rate that keeps to the slope at the present ground speed, about 743 fpm at 140
// kt, with a correction of 4 fpm per foot of height error. At 50 ft low the descent eases to about
// 543 fpm. The upper clamp of zero means that an aircraft far below the path flies level until the
// path comes down to it.
double DemoFlight::glide_path_vertical_speed() const {
    const AircraftState& s = model_.state();
    const double slope = std::tan(deg_to_rad(ILS_09.glide_path_deg));
    const double to_go_ft = distance_nm(s.position, ILS_09.glideslope) * FEET_PER_NM;
    const double on_path_ft = ILS_09.localizer.elevation_ft + slope * to_go_ft;
    const double nominal = -s.ground_kt * FEET_PER_NM / 60.0 * slope;
    return std::clamp(nominal + (on_path_ft - s.altitude_ft) * 4.0, -1800.0, 0.0);
}

// ---- panel inputs -------------------------------------------------------------

double DemoFlight::indicated_altitude() const {
    const AircraftState& s = model_.state();
    return s.altitude_ft + (baro_mb_ - air_.qnh_mb(s.position)) * FEET_PER_MILLIBAR;
}

NavReading DemoFlight::nav1() const {
    if (nav1_on_ils_) return read_ils(ILS_09, model_.state());
    return read_vor(LKV, model_.state(), from_magnetic(nav1_course_magnetic_));
}

// The course passed is 0 because fill_radios takes just the distance, signal and bearing from this
// receiver.
NavReading DemoFlight::nav2() const { return read_vor(BRV, model_.state(), 0); }

void DemoFlight::fill_radios(CycleInputs& f) const {
    const NavReading one = nav1(), two = nav2();
    // Has to follow the same flag as nav1(), so that the frequency shown belongs to the station
    // being read.
    f.nav1_frequency_bcd = nav1_on_ils_ ? ILS_09.localizer.frequency_bcd : LKV.frequency_bcd;
    f.nav1_dme_nm = one.dme_nm;
    f.nav1_course_deviation = one.course_deviation;
    f.nav1_glideslope_deviation = one.glideslope_deviation;
    f.nav1_glideslope_flag = one.glideslope_received ? 1 : 0;
    f.nav1_signal = one.signal;
    f.nav1_relative_bearing = one.relative_bearing_deg;
    f.nav1_to_from = one.to_from;
    f.nav1_course = nav1_course_magnetic_;
    f.nav2_dme_nm = two.dme_nm;
    f.nav2_signal = two.signal;
    f.nav2_relative_bearing = two.relative_bearing_deg;
}

void DemoFlight::fill_route(CycleInputs& f) const {
    const Position here = model_.state().position, to = route_[active_].position;
    f.waypoint_ident = route_[active_].ident;
    f.waypoint_distance_m = distance_nm(here, to) * METRES_PER_NM;
    // Positive when the aircraft is left of the leg.
    f.cross_track_m = leg_offset(leg_start_, to, here).left_of_leg_nm * METRES_PER_NM;
    f.desired_track_true = bearing_deg(leg_start_, to);
    f.selected_heading = selected_heading_;
}

CycleInputs DemoFlight::make_inputs() const {
    const AircraftState& s = model_.state();
    CycleInputs f;
    const double utc = UTC_START_S + time_s_;
    // Both values wrap, so a flight past midnight shows hour 0. At the start 49280 seconds give 13
    // and, from 821 whole minutes, 41.
    f.utc_hour = std::fmod(std::floor(utc / 3600.0), 24.0);
    f.utc_minute = std::fmod(std::floor(utc / 60.0), 60.0);
    f.on_ground = s.on_ground ? 1 : 0;
    f.indicated_kt = s.indicated_kt;
    f.mach_units = s.true_kt / air_.speed_of_sound_kt(s.altitude_ft) * 20480.0;
    // Feet per minute to 1/256 metre per second.
    f.vertical_speed_units = s.vertical_fpm / 60.0 / FEET_PER_METRE * 256.0;
    f.altitude_ft = indicated_altitude();
    f.baro_mb = baro_mb_;
    f.baro_inhg = baro_mb_ / 33.8639;
    f.heading_magnetic = magnetic(s.heading_true_deg);
    f.selected_altitude = selected_altitude_ft_;
    f.fuel_right_gal = s.fuel_right_lb / POUNDS_PER_GALLON;
    f.fuel_left_gal = s.fuel_left_lb / POUNDS_PER_GALLON;
    f.fuel_total_lb = s.fuel_lb();
    f.outside_air_c = air_.temperature_c(s.altitude_ft);
    const Wind wind = air_.wind(s.altitude_ft);
    f.wind_speed_kt = wind.speed_kt;
    f.wind_direction = magnetic(wind.from_true_deg);
    f.crosswind_fps = model_.crosswind_kt() * 6076.12 / 3600.0;
    f.engine1_running = s.engines[0].running_value;
    f.engine1_ratio = s.engines[0].pressure_ratio;
    f.engine2_running = s.engines[1].running_value;
    f.engine2_ratio = s.engines[1].pressure_ratio;
    f.altimeter_available = altimeter_available_ ? 1 : 0;
    f.magnetic_variation_rad = deg_to_rad(MAGNETIC_VARIATION_DEG);
    f.ground_speed_mps = s.ground_kt * METRES_PER_NM / 3600.0;
    fill_radios(f);
    fill_route(f);
    f.switches = switches_;
    // Written into the copy after the assignment above, which would otherwise overwrite it;
    // switches_ itself does not carry the ground speed.
    f.switches.groundspeed = int32_t(std::lround(s.ground_kt));
    return f;
}

}  // namespace panelhost::demo
