// Navigation display: named and token variables, the display state and the
// service callback that recomputes it once per cycle.
#include <math.h>

#include "qNavdsp.h"

namespace qNavdsp {

// ---- variables -------------------------------------------------------------

MODULE_VAR rangeb, mfd, navaid, stbypoweron, power, irs;

namespace {
const NamedVarBinding bindings[] = {{&rangeb, "rangeb"},           {&mfd, "mfd"},     {&navaid, "navaid"},
                                      {&stbypoweron, "stbypoweron"}, {&power, "power"}, {&irs, "irs"}};
}  // namespace

MODULE_VAR heading_failure = token_var("heading_failure");
MODULE_VAR selected_heading = token_var("selected_heading");
MODULE_VAR heading = token_var("heading");
MODULE_VAR selected_course = token_var("nav1_course");
MODULE_VAR nav1_signal = token_var("nav1_signal");
MODULE_VAR nav1_dme = token_var("nav1_dme");
MODULE_VAR wind_speed = token_var("wind_speed");
MODULE_VAR airspeed = token_var("ias");
MODULE_VAR glideslope_flag = token_var("nav1_glideslope_flag");
MODULE_VAR to_from_flag = token_var("nav1_to_from");
MODULE_VAR vertical_speed = token_var("vertical_speed");
MODULE_VAR selected_altitude = token_var("selected_altitude");
MODULE_VAR altitude = token_var("altitude");
MODULE_VAR ground_speed_token = token_var("ground_speed");
MODULE_VAR waypoint_distance = token_var("waypoint_distance");
MODULE_VAR nav2_dme = token_var("nav2_dme");
MODULE_VAR cross_track = token_var("cross_track");
MODULE_VAR nav2_signal = token_var("nav2_signal");
MODULE_VAR desired_track = token_var("desired_track");
MODULE_VAR utc_hour = token_var("gmt_hour");
MODULE_VAR utc_minute = token_var("gmt_minute");
MODULE_VAR nav1_bearing = token_var("nav1_relative_bearing");
MODULE_VAR nav2_bearing = token_var("nav2_relative_bearing");
MODULE_VAR magnetic_variation = token_var("magnetic_variation");

namespace {
MODULE_VAR* const token_vars[] = {
    &heading_failure, &selected_heading,   &heading,           &selected_course, &nav1_signal,
    &nav1_dme,        &wind_speed,         &airspeed,          &glideslope_flag, &to_from_flag,
    &vertical_speed,  &selected_altitude,  &altitude,          &ground_speed_token, &waypoint_distance,
    &nav2_dme,        &cross_track,        &nav2_signal,       &desired_track,   &utc_hour,
    &utc_minute,      &nav1_bearing,       &nav2_bearing,      &magnetic_variation,
};
}  // namespace

// ---- display state -----------------------------------------------------------

int32_t range_index;
int32_t display_mode;
int32_t navaid_state;
int32_t irs_state;
int32_t display_power;
int32_t nav_source;
int32_t vs_fpm;
float alt_arc_nm;
float wpt_dist_nm;
float wpt_dist_scaled;
int32_t ground_speed;
float xtrack_nm;
float wpt_minutes;
float alt_nm;
float dme1_horiz_nm;
float dme1_scaled;
float dme2_horiz_nm;
float dme2_scaled;
int32_t eta_minute;
int32_t eta_carry;
int32_t eta_hour;
int32_t magvar_deg;
int32_t first_draw_done;

namespace {

enum : int32_t { NAV_SOURCE_VOR = 1, NAV_SOURCE_ILS = 2 };

// 20 map units to the range ring at every range.
const RangeEntry range_table[] = {{5, 4.0}, {10, 2.0}, {20, 1.0}, {40, 0.5}, {80, 0.25}, {160, 0.125}};

constexpr double METRES_PER_NM = 1850.0;
constexpr double FEET_PER_NM = 6192.0;

}  // namespace

const RangeEntry* current_range() {
    if (range_index < 1 || range_index > GAUGE_COUNT_OF(range_table)) return nullptr;
    return &range_table[range_index - 1];
}

namespace {

// Over the station the slant distance is shorter than the height, and a
// missing DME reads negative: the symbol then sits on the aircraft rather
// than at an undefined offset.
float horizontal_distance(double slant_token, float height_nm) {
    const double slant = round_to_float(slant_token);
    const double radicand = slant * slant - double(height_nm) * height_nm;
    if (radicand < 0) return 0.0f;
    return round_to_float(sqrt(radicand));
}

// Waypoint, altitude-arc and DME values, worked out only while flying a VOR.
void compute_vor_navigation() {
    const double speed_a = token_value(ground_speed_token) * 3600 / 1600;
    vs_fpm = truncate_to_int(token_value(vertical_speed) * 0.00390625 * 3.3 * 60);
    alt_arc_nm = round_to_float(((token_value(selected_altitude) - token_value(altitude)) / vs_fpm) * (speed_a / 60));
    wpt_dist_nm = round_to_float(token_value(waypoint_distance) / METRES_PER_NM);
    ground_speed = truncate_to_int(speed_a);
    xtrack_nm = round_to_float(token_value(cross_track) / METRES_PER_NM);
    // Whole units per minute: below 60 the divisor is 0 and the time to go is
    // not finite, which hides the ETA.
    wpt_minutes = round_to_float(double(wpt_dist_nm) / double(ground_speed / 60));
    alt_nm = round_to_float(token_value(altitude) / FEET_PER_NM);
    dme1_horiz_nm = horizontal_distance(token_value(nav1_dme), alt_nm);
    dme2_horiz_nm = horizontal_distance(token_value(nav2_dme), alt_nm);
    if (const RangeEntry* range = current_range()) {
        dme1_scaled = round_to_float(dme1_horiz_nm * range->factor);
        wpt_dist_scaled = round_to_float(wpt_dist_nm * range->factor);
        dme2_scaled = round_to_float(dme2_horiz_nm * range->factor);
    }
}

void pre_initialize() { bind_named_vars(bindings); }

void pre_update() {
    refresh_tokens(token_vars);
    range_index = wrapping_add(named_value(rangeb), 1);
    display_mode = named_value(mfd);
    navaid_state = named_value(navaid);
    irs_state = named_value(irs);
    display_power = (named_flag(stbypoweron) || named_flag(power)) ? 1 : 0;
    // On the glideslope the map values stand still.
    if (glideslope_received()) {
        nav_source = NAV_SOURCE_ILS;
    } else {
        nav_source = NAV_SOURCE_VOR;
        compute_vor_navigation();
    }
    eta_minute = truncate_to_int(token_value(utc_minute) + wpt_minutes);
    // The carry is the one the minutes field left when it last printed.
    eta_hour = truncate_to_int(eta_carry + token_value(utc_hour));
    magvar_deg = truncate_to_int(token_value(magnetic_variation) * 180 / 3.14);
}

void first_draw() {
    range_index = 0;
    display_mode = 0;
    navaid_state = 0;
    irs_state = 0;
    display_power = 0;
    nav_source = 0;
    vs_fpm = 0;
    alt_arc_nm = 0.0f;
    wpt_dist_nm = 0.0f;
    wpt_dist_scaled = 0.0f;
    ground_speed = 0;
    xtrack_nm = 0.0f;
    wpt_minutes = 0.0f;
    alt_nm = 0.0f;
    dme1_horiz_nm = 0.0f;
    dme1_scaled = 0.0f;
    dme2_horiz_nm = 0.0f;
    dme2_scaled = 0.0f;
    eta_minute = 0;
    eta_carry = 0;
    eta_hour = 0;
    magvar_deg = 0;
}

const GaugeServices services = {nullptr, pre_initialize, pre_update, first_draw, nullptr};

}  // namespace

void gauge_service(GAUGEHDR*, int32_t service_id, uint32_t) { dispatch_service(services, first_draw_done, service_id); }

}  // namespace qNavdsp
