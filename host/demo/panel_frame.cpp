/*
 * Two tables tie trace columns to PanelFrame fields through member pointers, so that the trace
 * code can loop over them without naming fields. Their row order is the column order of the file,
 * and the same rows serve for headers, writing and reading back.
 */
#include "panel_frame.h"

namespace panelhost::demo {

std::span<const NumberColumn> number_columns() {
    using F = PanelFrame;
    // Static storage keeps the returned span valid. The decimals also decide what counts as a
    // change, since cells are compared as text: 3 degrees of variation is 0.052360 radians, and
    // two decimals would leave only 0.05. The frequency and the waypoint identifier are not
    // doubles, so DemoTrace places them itself after these rows.
    static const NumberColumn columns[] = {
        {0x6, 0, &F::utc_hour},
        {0x7, 0, &F::utc_minute},
        {0x1f, 3, &F::nav1_dme_nm},
        {0x23, 3, &F::nav2_dme_nm},
        {0x28, 2, &F::nav1_course_deviation},
        {0x29, 2, &F::nav1_glideslope_deviation},
        {0x2c, 0, &F::nav1_glideslope_flag},
        {0x31, 0, &F::nav1_signal},
        {0x3a, 0, &F::nav2_signal},
        {0x3b, 2, &F::nav2_relative_bearing},
        {0x3c, 0, &F::on_ground},
        {0x3d, 3, &F::indicated_kt},
        {0x40, 0, &F::mach_units},
        {0x41, 1, &F::vertical_speed_units},
        {0x4a, 2, &F::altitude_ft},
        {0x4b, 2, &F::baro_mb},
        {0x4c, 4, &F::baro_inhg},
        {0x51, 3, &F::heading_magnetic},
        {0x6b, 0, &F::selected_heading},
        {0x6d, 0, &F::selected_altitude},
        {0x11a, 0, &F::heading_failure},
        {0x12f, 3, &F::fuel_right_gal},
        {0x130, 3, &F::fuel_left_gal},
        {0x155, 2, &F::outside_air_c},
        {0x157, 1, &F::wind_speed_kt},
        {0x158, 1, &F::wind_direction},
        {0x226, 2, &F::nav1_relative_bearing},
        {0x228, 3, &F::crosswind_fps},
        {0x271, 2, &F::engine1_running},
        {0x276, 4, &F::engine1_ratio},
        {0x284, 2, &F::engine2_running},
        {0x289, 4, &F::engine2_ratio},
        {0x301, 0, &F::altimeter_available},
        {0x317, 2, &F::fuel_total_lb},
        {0x33e, 6, &F::magnetic_variation_rad},
        {0x340, 3, &F::ground_speed_mps},
        {0x343, 1, &F::waypoint_distance_m},
        {0x345, 1, &F::cross_track_m},
        {0x34f, 2, &F::desired_track_true},
        {0x355, 0, &F::nav1_to_from},
        {0x356, 0, &F::nav1_course},
    };
    return columns;
}

std::span<const SwitchColumn> switch_columns() {
    using S = PanelFrame::Switches;
    // A name serves both as the column header and as the key given to the panel's set_switch, so
    // renaming one changes both. The pointers lead into the nested Switches struct and are applied
    // to the frame's switches member.
    static const SwitchColumn columns[] = {
        {"power", &S::power},   {"stbypoweron", &S::stbypoweron}, {"vf", &S::vf},         {"groundspeed", &S::groundspeed},
        {"toga", &S::toga},     {"clb", &S::clb},                 {"crz", &S::crz},       {"con", &S::con},
        {"rangeb", &S::rangeb}, {"mfd", &S::mfd},                 {"navaid", &S::navaid}, {"irs", &S::irs},
    };
    return columns;
}

}  // namespace panelhost::demo
