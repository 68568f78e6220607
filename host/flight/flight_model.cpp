/*
 * Moves the aircraft through time in short steps that all work on one shared state. Each step
 * settles the engines, then moves the aircraft by the ground or the air rules, then burns fuel at
 * the engines' new readings. On the ground the airspeed follows from ground speed and wind; in the
 * air it is the other way round, and wind and heading give the track. The atmosphere supplies the
 * wind and the airspeed conversions for both.
 */
#include "flight_model.h"

#include <algorithm>
#include <cmath>

namespace panelhost::demo {
namespace {

constexpr double SEA_LEVEL_KELVIN = 288.15;
constexpr double LAPSE_C_PER_FT = 0.0019812;
constexpr double STANDARD_RATE_DEG_S = 3.0;
constexpr double TAXI_TURN_DEG_S = 8.0;
constexpr double IDLE_RUNNING_VALUE = 60.0;
constexpr double MAX_STEP_S = 0.1;

// Wind as the vector it blows towards, knots east and north.
struct WindVector {
    double east, north;
};

// A wind is named by where it comes from, hence the half turn: 10 knots from 270 gives 10 east and
// 0 north.
WindVector blowing(const Wind& w) {
    const double to = deg_to_rad(w.from_true_deg + 180.0);
    return {w.speed_kt * std::sin(to), w.speed_kt * std::cos(to)};
}

}  // namespace

// The min and max stop the value exactly on the target, so it never overshoots or swings about it.
double approach(double value, double target, double rate, double dt) {
    const double step = rate * dt;
    if (target > value) return std::min(target, value + step);
    return std::max(target, value - step);
}

double turn_towards(double heading, double target, double rate, double dt) {
    // Wrapping the difference picks the short way: from 350 to 10 the error is +20, not -340, and
    // the turn goes right through north.
    const double error = wrap_180(target - heading);
    const double step = std::clamp(error, -rate * dt, rate * dt);
    return wrap_360(heading + step);
}

double Atmosphere::temperature_c(double altitude_ft) const {
    return 15.0 + isa_deviation_c - LAPSE_C_PER_FT * altitude_ft;
}

double Atmosphere::speed_of_sound_kt(double altitude_ft) const {
    return 38.967854 * std::sqrt(temperature_c(altitude_ft) + 273.15);
}

double Atmosphere::density_ratio(double altitude_ft) const {
    const double pressure_ratio = std::pow(1.0 - 6.8755856e-6 * altitude_ft, 5.2558797);
    // Uses the actual temperature, deviation included: at sea level 3 degrees below standard this
    // is 285.15 / 288.15, and the density ratio comes out near 1.01.
    const double temperature_ratio = (temperature_c(altitude_ft) + 273.15) / SEA_LEVEL_KELVIN;
    return pressure_ratio / temperature_ratio;
}

double Atmosphere::true_airspeed_kt(double indicated_kt, double altitude_ft) const {
    return indicated_kt / std::sqrt(density_ratio(altitude_ft));
}

double Atmosphere::indicated_airspeed_kt(double true_kt, double altitude_ft) const {
    return true_kt * std::sqrt(density_ratio(altitude_ft));
}

// Blends the two winds as vectors, not as angles and speeds, so the direction needs no care at
// north. The clamp holds the surface wind below sea level and the upper wind above its height; the
// minus signs turn the result back into where the wind comes from.
Wind Atmosphere::wind(double altitude_ft) const {
    const double f = std::clamp(altitude_ft / UPPER_WIND_FT, 0.0, 1.0);
    const WindVector low = blowing(surface_wind), high = blowing(upper_wind);
    const double east = low.east + f * (high.east - low.east), north = low.north + f * (high.north - low.north);
    return {wrap_360(rad_to_deg(std::atan2(-east, -north))), std::hypot(east, north)};
}

double Atmosphere::qnh_mb(Position where) const {
    // The two pressure points must differ in east position, as their distance divides here. North
    // plays no part, and beyond either point its pressure holds.
    const double span = qnh_east.east_nm - qnh_west.east_nm;
    const double f = std::clamp((where.east_nm - qnh_west.east_nm) / span, 0.0, 1.0);
    return qnh_west_mb + f * (qnh_east_mb - qnh_west_mb);
}

FlightModel::FlightModel(const Atmosphere& air, AircraftState start, double field_elevation_ft)
    : air_(air), state_(start), field_elevation_ft_(field_elevation_ft) {}

void FlightModel::advance(double dt, const Commands& commands) {
    // At least one step, so that a dt of zero does not divide by zero. 0.25 s becomes three steps
    // of about 0.083 s.
    const int steps = std::max(1, int(std::ceil(dt / MAX_STEP_S)));
    for (int i = 0; i < steps; ++i) step(dt / steps, commands);
}

void FlightModel::step(double dt, const Commands& c) {
    step_engines(dt, c);
    // Chosen once per step: a lift-off or touchdown within a step changes the rules from the next
    // one.
    if (state_.on_ground)
        step_ground(dt, c);
    else
        step_air(dt, c);
    burn_fuel(dt);
}

void FlightModel::step_engines(double dt, const Commands& c) {
    for (size_t i = 0; i < state_.engines.size(); ++i) {
        Engine& e = state_.engines[i];
        // Engine 2 sits a little below engine 1, as two real engines never match.
        e.epr_target = c.epr - 0.005 * double(i);
        if (!e.start_selected) {
            // The core runs down from 60 to 0 in 15 s, while the gauge falls to an EPR of 1.0 at
            // once.
            e.running_value = approach(e.running_value, 0.0, 4.0, dt);
            e.pressure_ratio = 1.0 / EPR_GAUGE_SCALE;
            continue;
        }
        const double spool = e.running_value < 25.0 ? 5.0 : 1.5;
        // A start takes about 28 s: 5 s to reach 25, then 23 s more to idle. The small margin
        // keeps rounding near idle from sending a running engine back into this branch, which
        // ignores the wanted EPR.
        if (e.running_value < IDLE_RUNNING_VALUE - 0.01) {
            e.running_value = approach(e.running_value, IDLE_RUNNING_VALUE, spool, dt);
            const double lit = e.running_value / IDLE_RUNNING_VALUE;
            e.pressure_ratio = (1.0 + 0.02 * lit) / EPR_GAUGE_SCALE;
            continue;
        }
        const double ratio_target = e.epr_target / EPR_GAUGE_SCALE;
        // Closes the gap with a time constant of 2 s, whatever the step length. The core follows
        // the EPR just updated: a shown 1.5 aims for 60 + 0.48 * 80 = 98.4.
        e.pressure_ratio += (ratio_target - e.pressure_ratio) * (1.0 - std::exp(-dt / 2.0));
        const double core = IDLE_RUNNING_VALUE + std::max(0.0, e.shown_epr() - 1.02) * 80.0;
        e.running_value += (core - e.running_value) * (1.0 - std::exp(-dt / 2.0));
    }
}

double FlightModel::headwind_kt() const {
    const Wind w = air_.wind(state_.altitude_ft);
    return w.speed_kt * std::cos(deg_to_rad(w.from_true_deg - state_.heading_true_deg));
}

double FlightModel::crosswind_kt() const {
    const Wind w = air_.wind(state_.altitude_ft);
    return w.speed_kt * std::sin(deg_to_rad(w.from_true_deg - state_.heading_true_deg));
}

void FlightModel::step_ground(double dt, const Commands& c) {
    AircraftState& s = state_;
    s.altitude_ft = field_elevation_ft_;
    s.vertical_fpm = 0;
    if (c.takeoff_roll) {
        // Thrust less drag and rolling friction, knots per second.
        s.ground_kt += (6.0 - 0.016 * s.indicated_kt) * dt;
    } else {
        s.ground_kt = approach(s.ground_kt, c.ground_speed_kt, c.ground_acceleration_kt_s, dt);
        // An aircraft standing still does not turn on the spot.
        if (s.ground_kt > 1.0) s.heading_true_deg = turn_towards(s.heading_true_deg, c.heading_true_deg, TAXI_TURN_DEG_S, dt);
    }
    s.track_true_deg = s.heading_true_deg;
    // A tailwind stronger than the ground speed would make this negative.
    s.true_kt = std::max(0.0, s.ground_kt + headwind_kt());
    s.indicated_kt = air_.indicated_airspeed_kt(s.true_kt, s.altitude_ft);
    move(dt);
    if (c.rotate && s.indicated_kt >= c.lift_off_kt) s.on_ground = false;
}

void FlightModel::step_air(double dt, const Commands& c) {
    AircraftState& s = state_;
    const double accel = c.indicated_kt > s.indicated_kt ? 2.0 : 1.5;
    s.indicated_kt = approach(s.indicated_kt, c.indicated_kt, accel, dt);
    s.vertical_fpm = approach(s.vertical_fpm, c.vertical_speed_fpm, 400.0, dt);
    s.altitude_ft += s.vertical_fpm * dt / 60.0;
    // Only a descending aircraft touches down; without that test one that has just lifted off,
    // still at field elevation, could be put straight back.
    if (s.altitude_ft <= field_elevation_ft_ && s.vertical_fpm < 0) {
        s.altitude_ft = field_elevation_ft_;
        s.vertical_fpm = 0;
        s.on_ground = true;
    }
    s.heading_true_deg = turn_towards(s.heading_true_deg, c.heading_true_deg, STANDARD_RATE_DEG_S, dt);
    s.true_kt = air_.true_airspeed_kt(s.indicated_kt, s.altitude_ft);

    const WindVector w = blowing(air_.wind(s.altitude_ft));
    const double h = deg_to_rad(s.heading_true_deg);
    // Velocity over the ground is the air velocity plus the wind, so in a crosswind the track
    // drifts away from the heading.
    const double east = s.true_kt * std::sin(h) + w.east, north = s.true_kt * std::cos(h) + w.north;
    s.ground_kt = std::hypot(east, north);
    s.track_true_deg = wrap_360(rad_to_deg(std::atan2(east, north)));
    move(dt);
}

void FlightModel::move(double dt) {
    // Knots times seconds over 3600 gives nautical miles. Track and ground speed must already be
    // set for this step.
    state_.position = moved(state_.position, state_.track_true_deg, state_.ground_kt * dt / 3600.0);
}

void FlightModel::burn_fuel(double dt) {
    // Each engine draws from the tank on its own side, matched by index.
    double* tanks[2] = {&state_.fuel_left_lb, &state_.fuel_right_lb};
    for (size_t i = 0; i < state_.engines.size(); ++i) {
        const Engine& e = state_.engines[i];
        if (e.running_value <= 1.0) continue;
        const double idle_share = std::min(1.0, e.running_value / IDLE_RUNNING_VALUE);
        const double above_idle = std::max(0.0, e.shown_epr() - 1.02);
        // A running engine showing EPR 1.5 burns 900 + 9000 * 0.48 = 5220 pounds an hour. During a
        // start the idle part grows with core speed.
        const double pounds_per_hour = 900.0 * idle_share + 9000.0 * above_idle;
        *tanks[i] = std::max(0.0, *tanks[i] - pounds_per_hour * dt / 3600.0);
    }
}

}  // namespace panelhost::demo
