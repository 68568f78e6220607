/*
 * Ties the fields of one cycle's inputs to the trace's token columns and to the named panel
 * switches, so code that walks the tables can read a CycleInputs without naming its fields. A row
 * holds a pointer to member, which the caller applies to whichever inputs it has at hand. Both
 * tables are built on the first call and live as long as the program, so the returned spans stay
 * valid.
 */
#include "cycle_inputs.h"

#include "token_catalogue.h"

namespace panelhost::demo {

// A row can point to a double member and nothing else, so the integer nav1_frequency_bcd and the
// string waypoint_ident cannot be listed here. A new double field needs its own row to be reached
// through this table.
std::span<const NumberColumn> number_columns() {
    using F = CycleInputs;
    // The decimals go with the field's unit. Mach is already counted in 1/20480, so Mach 0.5 is
    // 10240 and needs no decimals, while the variation is in radians, where six places are steps
    // of about 0.00006 degrees.
    static const NumberColumn columns[] = {
        {token_number("gmt_hour"), 0, &F::utc_hour},
        {token_number("gmt_minute"), 0, &F::utc_minute},
        {token_number("nav1_dme"), 3, &F::nav1_dme_nm},
        {token_number("nav2_dme"), 3, &F::nav2_dme_nm},
        {token_number("nav1_course_deviation"), 2, &F::nav1_course_deviation},
        {token_number("nav1_glideslope_deviation"), 2, &F::nav1_glideslope_deviation},
        {token_number("nav1_glideslope_flag"), 0, &F::nav1_glideslope_flag},
        {token_number("nav1_signal"), 0, &F::nav1_signal},
        {token_number("nav2_signal"), 0, &F::nav2_signal},
        {token_number("nav2_relative_bearing"), 2, &F::nav2_relative_bearing},
        {token_number("on_ground"), 0, &F::on_ground},
        {token_number("ias"), 3, &F::indicated_kt},
        {token_number("mach"), 0, &F::mach_units},
        {token_number("vertical_speed"), 1, &F::vertical_speed_units},
        {token_number("altitude"), 2, &F::altitude_ft},
        {token_number("baro_mb"), 2, &F::baro_mb},
        {token_number("baro_inhg"), 4, &F::baro_inhg},
        {token_number("heading"), 3, &F::heading_magnetic},
        {token_number("selected_heading"), 0, &F::selected_heading},
        {token_number("selected_altitude"), 0, &F::selected_altitude},
        {token_number("heading_failure"), 0, &F::heading_failure},
        {token_number("fuel_right"), 3, &F::fuel_right_gal},
        {token_number("fuel_left"), 3, &F::fuel_left_gal},
        {token_number("outside_air_temperature"), 2, &F::outside_air_c},
        {token_number("wind_speed"), 1, &F::wind_speed_kt},
        {token_number("wind_direction"), 1, &F::wind_direction},
        {token_number("nav1_relative_bearing"), 2, &F::nav1_relative_bearing},
        {token_number("crosswind"), 3, &F::crosswind_fps},
        {token_number("eng1_running"), 2, &F::engine1_running},
        {token_number("eng1_epr"), 4, &F::engine1_ratio},
        {token_number("eng2_running"), 2, &F::engine2_running},
        {token_number("eng2_epr"), 4, &F::engine2_ratio},
        {token_number("altimeter_available"), 0, &F::altimeter_available},
        {token_number("fuel_weight"), 2, &F::fuel_total_lb},
        {token_number("magnetic_variation"), 6, &F::magnetic_variation_rad},
        {token_number("ground_speed"), 3, &F::ground_speed_mps},
        {token_number("waypoint_distance"), 1, &F::waypoint_distance_m},
        {token_number("cross_track"), 1, &F::cross_track_m},
        {token_number("desired_track"), 2, &F::desired_track_true},
        {token_number("nav1_to_from"), 0, &F::nav1_to_from},
        {token_number("nav1_course"), 0, &F::nav1_course},
    };
    return columns;
}

std::span<const SwitchColumn> switch_columns() {
    using S = CycleInputs::Switches;
    // Rows stand in the order in which Switches declares its members; keep the two in step when a
    // switch is added.
    static const SwitchColumn columns[] = {
        {"power", &S::power},   {"stbypoweron", &S::stbypoweron}, {"vf", &S::vf},         {"groundspeed", &S::groundspeed},
        {"toga", &S::toga},     {"clb", &S::clb},                 {"crz", &S::crz},       {"con", &S::con},
        {"rangeb", &S::rangeb}, {"mfd", &S::mfd},                 {"navaid", &S::navaid}, {"irs", &S::irs},
    };
    return columns;
}

}  // namespace panelhost::demo
