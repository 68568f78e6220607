// Navigation display: the state the service callback keeps and the element
// callbacks read. The callbacks of the rose and map symbols and of the data
// fields live in their own files; the element chain in qNavdsp_elements.cpp.
#pragma once

#include "gauge_frame.h"

namespace qNavdsp {

// ---- named variables (bound at pre-initialize) ------------------------------

extern MODULE_VAR rangeb, mfd, navaid, stbypoweron, power, irs;

// ---- token variables refreshed at every pre-update --------------------------

extern MODULE_VAR heading_failure;     // 0 while heading data are good
extern MODULE_VAR selected_heading;
extern MODULE_VAR heading;             // magnetic
extern MODULE_VAR selected_course;     // NAV1
extern MODULE_VAR nav1_signal;
extern MODULE_VAR nav1_dme;            // slant NM, negative when there is none
extern MODULE_VAR wind_speed;          // knots
extern MODULE_VAR airspeed;            // knots
extern MODULE_VAR glideslope_flag;
extern MODULE_VAR to_from_flag;        // 1 TO, -1 FROM
extern MODULE_VAR vertical_speed;      // 1/256 m/s
extern MODULE_VAR selected_altitude;   // feet
extern MODULE_VAR altitude;            // feet
extern MODULE_VAR ground_speed_token;  // m/s
extern MODULE_VAR waypoint_distance;   // metres
extern MODULE_VAR nav2_dme;            // slant NM
extern MODULE_VAR cross_track;         // metres
extern MODULE_VAR nav2_signal;
extern MODULE_VAR desired_track;       // degrees true
extern MODULE_VAR utc_hour;
extern MODULE_VAR utc_minute;
extern MODULE_VAR nav1_bearing;        // relative to the heading
extern MODULE_VAR nav2_bearing;        // relative to the heading
extern MODULE_VAR magnetic_variation;  // radians

// ---- display state ------------------------------------------------------------

extern int32_t range_index;
extern int32_t display_mode;
extern int32_t navaid_state;
extern int32_t irs_state;
extern int32_t display_power;
extern int32_t nav_source;
extern int32_t vs_fpm;
extern float alt_arc_nm;
extern float wpt_dist_nm;
extern float wpt_dist_scaled;
extern int32_t ground_speed;
extern float xtrack_nm;
extern float wpt_minutes;
extern float alt_nm;
extern float dme1_horiz_nm;
extern float dme1_scaled;
extern float dme2_horiz_nm;
extern float dme2_scaled;
extern int32_t eta_minute;
extern int32_t eta_carry;
extern int32_t eta_hour;
extern int32_t magvar_deg;
extern int32_t first_draw_done;

enum : int32_t { MODE_ROSE = 0, MODE_ARC = 1, MODE_MAP = 2, MODE_NORTH_UP = 3 };

struct RangeEntry {
    int32_t label;   // nautical miles from the aircraft to the range ring
    double factor;   // map units per nautical mile
};

// The selected range, or null when the selector is outside its six positions:
// whatever would be scaled then keeps the value it had.
const RangeEntry* current_range();

void gauge_service(GAUGEHDR* gauge, int32_t service_id, uint32_t extra_data);

// ---- shared tests ---------------------------------------------------------------

inline bool powered() { return display_power == 1; }
inline bool irs_aligned() { return irs_state == 3; }
inline bool heading_good() { return token_value(heading_failure) == 0; }
inline bool nav_valid() { return powered() && irs_aligned() && heading_good(); }
inline bool mode_is(int32_t mode) { return display_mode == mode; }
inline bool rose_or_arc() { return mode_is(MODE_ROSE) || mode_is(MODE_ARC); }
inline bool map_mode() { return mode_is(MODE_MAP) || mode_is(MODE_NORTH_UP); }
inline bool glideslope_received() { return token_value(glideslope_flag) == 1.0; }
// A station's signal is worth showing above this strength.
constexpr double USABLE_SIGNAL = 20.0;
inline bool signal_usable(const MODULE_VAR& signal) { return token_value(signal) > USABLE_SIGNAL; }
// The wind arrow and the wind field go together, and only above taxi speeds.
inline bool wind_shown() {
    return powered() && irs_aligned() && token_value(wind_speed) > 0 && heading_good() && !mode_is(MODE_NORTH_UP) &&
           token_value(airspeed) > 60;
}

// Every callback of this gauge marks its element updated before it decides
// whether the element shows.
template <typename E>
double show_channel(E* element, bool visible, double value) {
    mark_updated(element->header);
    show_when(element->header, visible);
    return value;
}

// Icons are never hidden: they fall back to their empty state instead.
inline double icon_state(ELEMENT_ICON* element, int32_t state) {
    mark_updated(element->header);
    return state;
}

// ---- element callbacks: rose and map symbols -------------------------------------

double arc_rose_x(ELEMENT_SPRITE*);
double arc_rose_y(ELEMENT_SPRITE*);
double arc_rose_angle(ELEMENT_SPRITE*);
double arc_heading_marker_x(ELEMENT_SPRITE*);
double arc_heading_marker_y(ELEMENT_SPRITE*);
double arc_heading_marker_angle(ELEMENT_SPRITE*);
double arc_course_pointer_x(ELEMENT_SPRITE*);
double arc_course_pointer_y(ELEMENT_SPRITE*);
double arc_course_pointer_angle(ELEMENT_SPRITE*);
double arc_deviation_bar_x(ELEMENT_SPRITE*);
double arc_deviation_bar_y(ELEMENT_SPRITE*);
double arc_deviation_bar_angle(ELEMENT_SPRITE*);
double wind_arrow_value(ELEMENT_NEEDLE*);
double arc_glideslope_scale_state(ELEMENT_ICON*);
double arc_glideslope_pointer_x(ELEMENT_SLIDER*);
double arc_glideslope_pointer_y(ELEMENT_SLIDER*);
double small_rose_x(ELEMENT_SPRITE*);
double small_rose_y(ELEMENT_SPRITE*);
double small_rose_angle(ELEMENT_SPRITE*);
double rose_glideslope_scale_state(ELEMENT_ICON*);
double rose_glideslope_pointer_x(ELEMENT_SLIDER*);
double rose_glideslope_pointer_y(ELEMENT_SLIDER*);
double rose_heading_marker_x(ELEMENT_SPRITE*);
double rose_heading_marker_y(ELEMENT_SPRITE*);
double rose_heading_marker_angle(ELEMENT_SPRITE*);
double rose_course_pointer_x(ELEMENT_SPRITE*);
double rose_course_pointer_y(ELEMENT_SPRITE*);
double rose_course_pointer_angle(ELEMENT_SPRITE*);
double rose_deviation_bar_x(ELEMENT_SPRITE*);
double rose_deviation_bar_y(ELEMENT_SPRITE*);
double rose_deviation_bar_angle(ELEMENT_SPRITE*);
double map_nav2_x(ELEMENT_SPRITE*);
double map_nav2_y(ELEMENT_SPRITE*);
double map_nav2_angle(ELEMENT_SPRITE*);
double map_nav1_x(ELEMENT_SPRITE*);
double map_nav1_y(ELEMENT_SPRITE*);
double map_nav1_angle(ELEMENT_SPRITE*);
double map_waypoint_x(ELEMENT_SPRITE*);
double map_waypoint_y(ELEMENT_SPRITE*);
double map_waypoint_angle(ELEMENT_SPRITE*);
double altitude_arc_x(ELEMENT_SLIDER*);
double altitude_arc_y(ELEMENT_SLIDER*);
double north_rose_x(ELEMENT_SPRITE*);
double north_rose_y(ELEMENT_SPRITE*);
double north_rose_angle(ELEMENT_SPRITE*);
double north_heading_marker_x(ELEMENT_SPRITE*);
double north_heading_marker_y(ELEMENT_SPRITE*);
double north_heading_marker_angle(ELEMENT_SPRITE*);
double north_arrow_x(ELEMENT_SLIDER*);
double north_arrow_y(ELEMENT_SLIDER*);
double north_nav2_x(ELEMENT_SPRITE*);
double north_nav2_y(ELEMENT_SPRITE*);
double north_nav2_angle(ELEMENT_SPRITE*);
double north_nav1_x(ELEMENT_SPRITE*);
double north_nav1_y(ELEMENT_SPRITE*);
double north_nav1_angle(ELEMENT_SPRITE*);
double aircraft_symbol_value(ELEMENT_NEEDLE*);
double north_waypoint_x(ELEMENT_SPRITE*);
double north_waypoint_y(ELEMENT_SPRITE*);
double north_waypoint_angle(ELEMENT_SPRITE*);

// ---- element callbacks: data fields and annunciators -------------------------------

double heading_readout_cb(ELEMENT_STRING*);
double dme_legend_state(ELEMENT_ICON*);
double dme_distance_cb(ELEMENT_STRING*);
double dme_dashes_state(ELEMENT_ICON*);
double wind_speed_cb(ELEMENT_STRING*);
double vor_ils_legend_state(ELEMENT_ICON*);
double ils_frequency_cb(ELEMENT_STRING*);
double to_label_cb(ELEMENT_STRING*);
double from_label_cb(ELEMENT_STRING*);
double waypoint_distance_cb(ELEMENT_STRING*);
double waypoint_ident_cb(ELEMENT_STRING*);
double eta_hour_cb(ELEMENT_STRING*);
double eta_minutes_cb(ELEMENT_STRING*);
double range_label_cb(ELEMENT_STRING*);
double failure_overlay_state(ELEMENT_ICON*);

}  // namespace qNavdsp
