// The demo's aircraft: a small kinematic model of a twin-engine airliner in
// a standard atmosphere with wind, flown by an autopilot that holds what the
// script asks for (heading, airspeed, vertical speed, engine pressure ratio).
#pragma once

#include <array>

#include "flight_geometry.h"

namespace panelhost::demo {

// East variation: magnetic = true - variation.
inline constexpr double MAGNETIC_VARIATION_DEG = 3.0;

struct Wind {
    double from_true_deg = 0;
    double speed_kt = 0;
};

// ISA with a fixed temperature deviation, the wind turning and growing with
// height, and a sea-level pressure that changes along the route.
struct Atmosphere {
    double isa_deviation_c = -3.0;
    Wind surface_wind{253.0, 12.0};
    Wind upper_wind{273.0, 45.0};   // at and above UPPER_WIND_FT
    static constexpr double UPPER_WIND_FT = 10000.0;
    Position qnh_west{0, 0};
    double qnh_west_mb = 1008.0;
    Position qnh_east{72, 21};
    double qnh_east_mb = 1015.0;

    double temperature_c(double altitude_ft) const;
    double speed_of_sound_kt(double altitude_ft) const;
    // Density ratio to sea level, standard pressure at that height.
    double density_ratio(double altitude_ft) const;
    double true_airspeed_kt(double indicated_kt, double altitude_ft) const;
    double indicated_airspeed_kt(double true_kt, double altitude_ft) const;
    Wind wind(double altitude_ft) const;
    double qnh_mb(Position where) const;
};

// An altimeter reads this much higher for each millibar its setting lies
// above the local sea-level pressure.
inline constexpr double FEET_PER_MILLIBAR = 27.3;

// The EPR gauges show this multiple of the engine's pressure-ratio token.
inline constexpr double EPR_GAUGE_SCALE = 1.1;

struct Engine {
    bool start_selected = false;
    double running_value = 0;   // core speed, percent; the gauges call an engine running above 10
    double pressure_ratio = 0;  // the raw ratio the EPR gauges scale by 1.1
    double epr_target = 1.0;    // wanted display EPR (1.1 x ratio)

    double shown_epr() const { return EPR_GAUGE_SCALE * pressure_ratio; }
};

// What the autopilot and the crew ask of the aircraft.
struct Commands {
    double heading_true_deg = 0;
    double indicated_kt = 0;          // in the air
    double ground_speed_kt = 0;       // taxiing
    double ground_acceleration_kt_s = 2.0;   // taxiing and braking on the landing roll
    bool takeoff_roll = false;        // full thrust acceleration on the ground
    bool rotate = false;              // lift off once above lift_off_kt
    double lift_off_kt = 0;
    double vertical_speed_fpm = 0;    // in the air
    double epr = 1.0;                 // display EPR both engines aim for
};

struct AircraftState {
    Position position;
    double altitude_ft = 0;       // true height above sea level
    double heading_true_deg = 0;
    double track_true_deg = 0;
    double indicated_kt = 0;
    double true_kt = 0;
    double ground_kt = 0;
    double vertical_fpm = 0;
    bool on_ground = true;
    double fuel_left_lb = 0;
    double fuel_right_lb = 0;
    std::array<Engine, 2> engines;

    double fuel_lb() const { return fuel_left_lb + fuel_right_lb; }
};

class FlightModel {
public:
    FlightModel(const Atmosphere& air, AircraftState start, double field_elevation_ft);
    const AircraftState& state() const { return state_; }
    AircraftState& state() { return state_; }
    const Atmosphere& air() const { return air_; }
    // The field the aircraft will next stand on: it touches down on reaching it.
    void set_field_elevation(double feet) { field_elevation_ft_ = feet; }

    // Advances by dt seconds of flight, in steps short enough for the turn and
    // speed limits to act smoothly.
    void advance(double dt, const Commands& commands);

    // The wind's component across the nose (positive from the right) and along
    // it (positive on the nose), knots.
    double crosswind_kt() const;
    double headwind_kt() const;

private:
    void step(double dt, const Commands& c);
    void step_engines(double dt, const Commands& c);
    void step_ground(double dt, const Commands& c);
    void step_air(double dt, const Commands& c);
    void burn_fuel(double dt);
    void move(double dt);

    Atmosphere air_;
    AircraftState state_;
    double field_elevation_ft_;
};

// Approaches `target` from `value` by at most `rate * dt`.
double approach(double value, double target, double rate, double dt);
// Turns `heading` towards `target` the short way, at most `rate * dt` degrees.
double turn_towards(double heading, double target, double rate, double dt);

}  // namespace panelhost::demo
