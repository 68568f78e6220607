// One panel cycle's inputs: every token the five gauges read, the
// panel switches the host publishes for the rest of the cockpit, and the
// clicks the crew makes before the cycle runs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "trace.h"

namespace panelhost::demo {

struct CycleInputs {
    double utc_hour = 0;
    double utc_minute = 0;
    int32_t nav1_frequency_bcd = 0;
    double nav1_dme_nm = -1;
    double nav2_dme_nm = -1;
    double nav1_course_deviation = 0;
    double nav1_glideslope_deviation = 0;
    double nav1_glideslope_flag = 0;
    double nav1_signal = 0;
    double nav2_signal = 0;
    double nav2_relative_bearing = 0;
    double on_ground = 1;
    double indicated_kt = 0;
    double mach_units = 0;  // 1/20480 Mach
    double vertical_speed_units = 0;  // 1/256 m/s
    double altitude_ft = 0;  // as the altimeter's setting makes it read
    double baro_mb = 0;
    double baro_inhg = 0;
    double heading_magnetic = 0;
    double selected_heading = 0;
    double selected_altitude = 0;
    double heading_failure = 0;
    double fuel_right_gal = 0;
    double fuel_left_gal = 0;
    double outside_air_c = 0;
    double wind_speed_kt = 0;
    double wind_direction = 0;  // where it blows from, magnetic like the heading it is compared with
    double nav1_relative_bearing = 0;
    double crosswind_fps = 0;
    double engine1_running = 0;
    double engine1_ratio = 0;
    double engine2_running = 0;
    double engine2_ratio = 0;
    double altimeter_available = 0;
    double fuel_total_lb = 0;
    double magnetic_variation_rad = 0;
    double ground_speed_mps = 0;
    double waypoint_distance_m = 0;
    double cross_track_m = 0;
    std::string waypoint_ident;
    double desired_track_true = 0;
    double nav1_to_from = 1;
    double nav1_course = 0;

    // In the order of panel_switch_names().
    struct Switches {
        int32_t power = 0, stbypoweron = 0, vf = 0, groundspeed = 0, toga = 0, clb = 0, crz = 0, con = 0, rangeb = 0,
                mfd = 0, navaid = 0, irs = 0;
    } switches;

    std::vector<Click> clicks;
};

// A number the inputs hand to one token column, with the decimals the trace
// keeps of it.
struct NumberColumn {
    int32_t token;
    int decimals;
    double CycleInputs::*field;
};

std::span<const NumberColumn> number_columns();

struct SwitchColumn {
    std::string_view name;
    int32_t CycleInputs::Switches::*field;
};

std::span<const SwitchColumn> switch_columns();

}  // namespace panelhost::demo
