// One panel cycle's worth of inputs: every token the five gauges read, the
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

struct PanelFrame {
    double utc_hour = 0;                  // 0x6
    double utc_minute = 0;                // 0x7
    int32_t nav1_frequency_bcd = 0;       // 0x18
    double nav1_dme_nm = -1;              // 0x1f
    double nav2_dme_nm = -1;              // 0x23
    double nav1_course_deviation = 0;     // 0x28
    double nav1_glideslope_deviation = 0; // 0x29
    double nav1_glideslope_flag = 0;      // 0x2c
    double nav1_signal = 0;               // 0x31
    double nav2_signal = 0;               // 0x3a
    double nav2_relative_bearing = 0;     // 0x3b
    double on_ground = 1;                 // 0x3c
    double indicated_kt = 0;              // 0x3d
    double mach_units = 0;                // 0x40, 1/20480 Mach
    double vertical_speed_units = 0;      // 0x41, 1/256 m/s
    double altitude_ft = 0;               // 0x4a, as the altimeter's setting makes it read
    double baro_mb = 0;                   // 0x4b
    double baro_inhg = 0;                 // 0x4c
    double heading_magnetic = 0;          // 0x51
    double selected_heading = 0;          // 0x6b
    double selected_altitude = 0;         // 0x6d
    double heading_failure = 0;           // 0x11a
    double fuel_right_gal = 0;            // 0x12f
    double fuel_left_gal = 0;             // 0x130
    double outside_air_c = 0;             // 0x155
    double wind_speed_kt = 0;             // 0x157
    double wind_direction = 0;            // 0x158, where it blows from, magnetic like the heading it is compared with
    double nav1_relative_bearing = 0;     // 0x226
    double crosswind_fps = 0;             // 0x228
    double engine1_running = 0;           // 0x271
    double engine1_ratio = 0;             // 0x276
    double engine2_running = 0;           // 0x284
    double engine2_ratio = 0;             // 0x289
    double altimeter_available = 0;       // 0x301
    double fuel_total_lb = 0;             // 0x317
    double magnetic_variation_rad = 0;    // 0x33e
    double ground_speed_mps = 0;          // 0x340
    double waypoint_distance_m = 0;       // 0x343
    double cross_track_m = 0;             // 0x345
    std::string waypoint_ident;           // 0x347
    double desired_track_true = 0;        // 0x34f
    double nav1_to_from = 1;              // 0x355
    double nav1_course = 0;               // 0x356

    // In the order of panel_switch_names().
    struct Switches {
        int32_t power = 0, stbypoweron = 0, vf = 0, groundspeed = 0, toga = 0, clb = 0, crz = 0, con = 0, rangeb = 0,
                mfd = 0, navaid = 0, irs = 0;
    } switches;

    std::vector<Click> clicks;
};

// A number the frame hands to one token column, with the decimals the trace
// keeps of it.
struct NumberColumn {
    int32_t token;
    int decimals;
    double PanelFrame::*field;
};

std::span<const NumberColumn> number_columns();

struct SwitchColumn {
    std::string_view name;
    int32_t PanelFrame::Switches::*field;
};

std::span<const SwitchColumn> switch_columns();

}  // namespace panelhost::demo
