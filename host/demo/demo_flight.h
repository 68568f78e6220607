// The built-in demo flight: gate, power-up and IRS alignment, engine start,
// taxi, takeoff, climb to 10 000 ft with a turn through north, cruise past
// a VOR/DME, descent and an ILS approach. The script flies the aircraft
// model, sets the cockpit switches, clicks the speeds unit's keys and the
// altimeter's knobs, and turns each state into the panel's inputs, one
// 18 Hz panel cycle at a time. Time runs faster than real time in the quiet
// stretches; the takeoff roll and the altitude captures run near real time
// so that every callout window is crossed in many small steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flight_model.h"
#include "panel_frame.h"
#include "radio_model.h"

namespace panelhost::demo {

inline constexpr double PANEL_CYCLE_HZ = 18.0;
inline constexpr int32_t ZERO_FUEL_WEIGHT_KLB = 170;   // the speeds unit's entry, left as it starts
inline constexpr double POUNDS_PER_GALLON = 6.7;

// The model's own state at a cycle: what the labels, the summary and the
// tests compare the gauges' behaviour with.
struct Snapshot {
    uint64_t cycle = 0;
    double time_s = 0;          // simulated time since the start
    double utc_s = 0;           // seconds since midnight
    std::string phase;
    double indicated_kt = 0;
    double altitude_ft = 0;     // as the panel reads it (token 0x4a)
    double true_altitude_ft = 0;
    double vertical_fpm = 0;
    double ground_kt = 0;
    double heading_magnetic = 0;
    bool on_ground = true;
    double fuel_lb = 0;
    double selected_altitude_ft = 0;
    double baro_mb = 0;
    PanelFrame::Switches switches;
};

// A moment the script points out: what happens, and the gauge that shows it
// (empty: the whole panel).
struct ScriptNote {
    std::string title;
    std::string focus;
};

// A scripted click target: a mouse rectangle of a gauge, clicked in its middle.
struct MouseArea {
    const char* gauge;
    const char* key;
    int32_t x, y, w, h;
    Click centre() const { return Click{gauge, x + w / 2, y + h / 2}; }
};

// The keys and knobs the crew uses, as the gauges' mouse tables place them.
namespace keys {
extern const MouseArea cdu_prog, cdu_menu, cdu_6l, cdu_1l, cdu_2l, cdu_3l, cdu_4l, cdu_5l, cdu_6r, cdu_clb, cdu_crz,
    cdu_des, cdu_fuel_used, marker_up, marker_down, baro_up, baro_down;
std::vector<const MouseArea*> all();
}  // namespace keys

inline constexpr uint32_t KEY_BARO_UP = 65883;
inline constexpr uint32_t KEY_BARO_DOWN = 65884;

class DemoFlight {
public:
    DemoFlight();

    // Runs the script for the next cycle and returns the panel's inputs.
    PanelFrame begin_cycle();
    // The notes the script made while planning the cycle just begun.
    const std::vector<ScriptNote>& notes() const { return notes_; }
    Snapshot snapshot() const;
    // The cycle has run: the aircraft flies on for the cycle's time.
    void end_cycle();
    bool finished() const { return phase_ == Phase::done; }

    // The altimeter's barometric knob: one millibar a step.
    void on_key_event(uint32_t id, uint32_t value);

    // The speeds the crew flies by, from the speeds card for the gross weight.
    struct TakeoffSpeeds {
        int v1, vr, v2;
    };
    TakeoffSpeeds takeoff_speeds() const;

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
        done
    };
    enum class Lateral { taxi, hold_heading, route };
    enum class Vertical { ground, capture, glide_path };

    void run_script();
    void enter(Phase phase, double compression);
    bool at(int phase_cycle) const { return phase_cycle_ == phase_cycle; }
    void click(const MouseArea& area) { clicks_.push_back(area.centre()); }
    void click_repeatedly(const MouseArea& area, int first_cycle, int count, int spacing);
    void note(std::string title, std::string focus = {});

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

    void fly();
    void fly_route();
    void sequence_waypoint();
    double capture_vertical_speed(double limit_fpm) const;
    double glide_path_vertical_speed() const;

    double indicated_altitude() const;
    NavReading nav1() const;
    NavReading nav2() const;
    PanelFrame make_frame() const;
    void fill_radios(PanelFrame& f) const;
    void fill_route(PanelFrame& f) const;

    Atmosphere air_;
    FlightModel model_;
    Commands commands_;
    Phase phase_ = Phase::gate;
    int phase_cycle_ = 0;
    bool entered_ = false;
    uint64_t cycle_ = 0;
    double compression_ = 1.0;
    double time_s_ = 0;

    PanelFrame::Switches switches_;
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
    bool turned_through_north_ = false;
    bool glideslope_noted_ = false;
    bool takeoff_thrust_noted_ = false;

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
