// The built-in demo flight, gate to gate: power-up and IRS alignment, engine
// start, taxi, takeoff, climb to 10 000 ft with a turn through north, cruise
// past a VOR/DME, descent, an ILS approach, flare and touchdown, rollout,
// taxi to the stand, engines off and power off. The script flies the aircraft
// model, sets the cockpit switches, clicks the speeds unit's keys and the
// altimeter's knobs, and turns each state into the panel's inputs, one
// 18 Hz panel cycle at a time. Time runs faster than real time in the quiet
// stretches; the takeoff roll and the altitude captures run near real time
// so that every callout window is crossed in many small steps.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cycle_inputs.h"
#include "flight_model.h"
#include "panel.h"
#include "radio_model.h"

namespace panelhost::demo {

inline constexpr double PANEL_CYCLE_HZ = 18.0;
inline constexpr double POUNDS_PER_GALLON = 6.7;

// The model's own state at a cycle: what the labels, the summary and the
// tests compare the gauges' behaviour with.
struct Snapshot {
    uint64_t cycle = 0;
    double time_s = 0;          // simulated time since the start
    double utc_s = 0;           // seconds since midnight
    std::string phase;
    double indicated_kt = 0;
    double altitude_ft = 0;     // as the panel reads it (the altitude token)
    double true_altitude_ft = 0;
    double vertical_fpm = 0;
    double ground_kt = 0;
    double heading_magnetic = 0;
    bool on_ground = true;
    double fuel_lb = 0;
    double selected_altitude_ft = 0;
    double baro_mb = 0;
    double epr[2] = {0, 0};     // as the EPR gauges show it
    CycleInputs::Switches switches;
};

// The gauges a moment is about, in the order they are shown.
using Focus = std::vector<std::string>;

// A moment the script points out: what happens, and the gauges that show it.
struct ScriptNote {
    std::string title;
    Focus focus;
};

// The keys and knobs the crew uses. Each is a child rectangle of a gauge's
// mouse table, numbered from 1 in table order as the gauge's key table
// numbers it; the rectangle itself is read from the loaded module.
enum class Key { cdu_prog, cdu_menu, cdu_6l, cdu_1l, cdu_2l, cdu_3l, cdu_4l, cdu_5l, cdu_6r, cdu_clb, cdu_crz,
                 cdu_des, cdu_fuel_used, marker_up, marker_down, baro_up, baro_down, count };

struct KeyPlace {
    Key key;
    const char* gauge;
    int area;           // 1-based among the gauge's child rectangles
    const char* name;
};

std::span<const KeyPlace> key_places();   // in Key order

// Where the crew clicks each key: the middle of its rectangle. A key whose
// gauge is not on the panel has no click (an empty gauge name).
using KeyClicks = std::array<Click, size_t(Key::count)>;
KeyClicks key_clicks(Panel& panel);

class DemoFlight {
public:
    explicit DemoFlight(const KeyClicks& keys);

    // Runs the script for the next cycle and returns the panel's inputs.
    CycleInputs begin_cycle();
    // The notes the script made while planning the cycle just begun.
    const std::vector<ScriptNote>& notes() const { return notes_; }
    Snapshot snapshot() const;
    // The cycle has run: the aircraft flies on for the cycle's time.
    void end_cycle();
    bool finished() const { return phase_ == Phase::done; }

    // The altimeter's barometric knob: one millibar a step.
    void on_key_event(uint32_t id, uint32_t value);

    // The speeds the crew flies by, as the speeds unit last showed them for
    // the gross weight.
    struct TakeoffSpeeds {
        int32_t v1 = 0, vr = 0, v2 = 0;
    };
    void read_takeoff_speeds(const TakeoffSpeeds& speeds) { speeds_ = speeds; }

private:
    enum class Phase {
        gate,
        power_up,
        engine_start,
        taxi,
        takeoff,
        initial_climb,
        climb,
        capture,
        cruise,
        descent,
        approach,
        final_approach,
        flare,
        rollout,
        taxi_in,
        shutdown,
        done
    };
    enum class Lateral { taxi, hold_heading, route };
    enum class Vertical { ground, capture, glide_path, flare };

    void run_script();
    void enter(Phase phase, double compression);
    bool at(int phase_cycle) const { return phase_cycle_ == phase_cycle; }
    void click(Key key);
    void click_repeatedly(Key key, int first_cycle, int count, int spacing);
    void note(std::string title, Focus focus);

    void script_gate();
    void script_power_up();
    void script_engine_start();
    void script_taxi();
    void script_takeoff();
    void script_initial_climb();
    void script_climb();
    void script_capture();
    void script_cruise();
    void script_descent();
    void script_approach();
    void script_final_approach();
    void script_flare();
    void script_rollout();
    void script_taxi_in();
    void script_shutdown();

    void fly();
    void fly_route();
    void sequence_waypoint();
    double capture_vertical_speed(double limit_fpm) const;
    double glide_path_vertical_speed() const;

    double indicated_altitude() const;
    double height_above_field() const;
    NavReading nav1() const;
    NavReading nav2() const;
    CycleInputs make_inputs() const;
    void fill_radios(CycleInputs& f) const;
    void fill_route(CycleInputs& f) const;

    KeyClicks keys_;
    TakeoffSpeeds speeds_;
    Atmosphere air_;
    FlightModel model_;
    Commands commands_;
    Phase phase_ = Phase::gate;
    int phase_cycle_ = 0;
    bool entered_ = false;
    uint64_t cycle_ = 0;
    double compression_ = 1.0;
    double time_s_ = 0;

    CycleInputs::Switches switches_;
    std::vector<Click> clicks_;
    std::vector<ScriptNote> notes_;

    Lateral lateral_ = Lateral::taxi;
    Vertical vertical_ = Vertical::ground;
    double climb_limit_fpm_ = 0;
    double selected_altitude_ft_ = 10000;
    double baro_mb_ = 1013.0;
    bool altimeter_available_ = false;
    bool nav1_on_ils_ = false;
    double nav1_course_magnetic_ = 0;
    double previous_heading_ = 0;
    double selected_heading_ = 0;   // the heading bug, magnetic
    bool turned_through_north_ = false;
    bool glideslope_noted_ = false;
    bool takeoff_thrust_noted_ = false;
    bool below_60_noted_ = false;
    int engines_off_cycle_ = -1;   // shutdown phase cycle the engines ran down at

    struct Waypoint {
        const char* ident;
        Position position;
    };
    std::vector<Waypoint> route_;
    size_t active_ = 0;
    Position leg_start_;
    int rolled_over_ = 0;   // navigation display tour steps done
};

}  // namespace panelhost::demo
