// Navigation display: compass roses, heading and course symbols, deviation
// and glideslope pointers, stations, waypoint, altitude arc, north arrow,
// aircraft symbol and wind arrow. All callbacks of one symbol share one
// visibility rule, so its channels agree within a cycle.
#include <math.h>

#include "qNavdsp.h"

namespace qNavdsp {
namespace {

// Stations use this as an exclusive bound on both sides, while the waypoint uses it as a clamp in
// both map modes. At the 10 range the factor is 2.0, so 44 units are 22 nm.
constexpr double MAP_LIMIT = 44.0;          // heading-up map: beyond it a symbol is gone, not pinned
constexpr double NORTH_UP_LIMIT = 50.0;     // north-up map: pinned here, the mask clips it
// Exclusive bound in the altitude arc's rule. An arc in view already lies between 0 and 41, so the
// clamp in altitude_arc_y does not move it.
constexpr double ARC_LIMIT = 41.0;
// In the unit of the altitude tokens, which pre_update divides by feet per mile. At a difference
// of exactly 200 the arc is still hidden.
constexpr double ALTITUDE_ARC_MARGIN = 200.0;
// Just below zero, so that a reading of 0 counts as present and a clearly negative one as missing.
constexpr double DME_PRESENT = -0.1;

// Angle from the nose, clockwise; one turn taken off is all the symbols need.
double rel(double angle) {
    // Adding 360 first keeps the difference from going negative for headings up to 360: angle 10
    // on heading 350 gives 20, and angle 350 on heading 10 gives 700, then 340. A result between
    // 359 and 360 becomes slightly negative, 359.5 turning into -0.5, which is the same direction.
    double r = angle + 360 - token_value(heading);
    if (r > 359) r -= 360;
    return r;
}

// Takes off one turn at most and leaves negative angles as they are, so callers must keep the sum
// below two turns.
double wrap_above_359(double angle) { return angle > 359 ? angle - 360 : angle; }

// A distance in map units; without a range factor the element's own value.
double scaled(double nm, double own) {
    // No entry exists while range_index is outside 1 to 6, for instance after first_draw has set
    // it to 0. At the 40 range the factor is 0.5, so 3 nm become 1.5 units.
    const RangeEntry* range = current_range();
    return range ? nm * range->factor : own;
}

// The rule is a template argument, so x, y and angle callbacks of a symbol can name the same
// function and cannot disagree on visibility. The element's token is read in either case; the rule
// only reaches show_channel as a flag.
template <bool (*Shown)(), typename E>
double own_x(E* element) {
    return show_channel(element, Shown(), token_value(element->source_var_x));
}
template <bool (*Shown)(), typename E>
double own_y(E* element) {
    return show_channel(element, Shown(), token_value(element->source_var_y));
}
template <bool (*Shown)()>
double own_angle(ELEMENT_SPRITE* element) {
    return show_channel(element, Shown(), token_value(element->source_var_0));
}

bool dme_present(const MODULE_VAR& dme) { return token_value(dme) > DME_PRESENT; }

// ---- visibility rules ---------------------------------------------------------

bool arc_or_map_shown() { return nav_valid() && (mode_is(MODE_ARC) || mode_is(MODE_MAP)); }
bool arc_course_shown() { return nav_valid() && mode_is(MODE_ARC); }
// Built on the course pointer's rule, so the bar cannot appear without the pointer it belongs to.
// Losing the NAV1 signal removes the bar alone.
bool arc_deviation_shown() { return arc_course_shown() && signal_usable(nav1_signal); }
bool rose_shown() { return nav_valid() && mode_is(MODE_ROSE); }
bool rose_deviation_shown() { return rose_shown() && signal_usable(nav1_signal); }
bool north_up_shown() { return nav_valid() && mode_is(MODE_NORTH_UP); }
bool arc_glideslope_shown() { return arc_course_shown() && glideslope_received(); }
bool rose_glideslope_shown() { return rose_shown() && glideslope_received(); }

// The distance is already in map units. Zero passes, which keeps a station directly below in view
// on the aircraft, and a distance that is not a number fails both comparisons and hides the
// symbol. During glideslope reception the distance keeps its last value, while signal and DME are
// still read fresh each cycle.
bool map_station_shown(const MODULE_VAR& signal, const MODULE_VAR& dme, double distance) {
    return powered() && mode_is(MODE_MAP) && navaid_state == 1 && signal_usable(signal) && dme_present(dme) &&
           irs_aligned() && heading_good() && distance > -MAP_LIMIT && distance < MAP_LIMIT;
}
bool map_nav2_shown() { return map_station_shown(nav2_signal, nav2_dme, dme2_scaled); }
bool map_nav1_shown() { return map_station_shown(nav1_signal, nav1_dme, dme1_scaled); }

// The distance does not hide a north-up station, but one that is not a
// number has no place to be drawn.
bool north_station_shown(const MODULE_VAR& signal, const MODULE_VAR& dme, double distance) {
    // No upper limit is tested, because the y callbacks pin the symbol. A station 30 nm away at
    // the 10 range is 60 units out: drawn at 50 here, hidden on the heading-up map.
    return north_up_shown() && navaid_state == 1 && dme_present(dme) && signal_usable(signal) && isfinite(distance);
}
bool north_nav2_shown() { return north_station_shown(nav2_signal, nav2_dme, dme2_scaled); }
bool north_nav1_shown() { return north_station_shown(nav1_signal, nav1_dme, dme1_scaled); }

double waypoint_offset(ELEMENT_SPRITE* element) { return scaled(xtrack_nm, token_value(element->source_var_x)); }

// Needs the element because the offset may fall back on that element's own token. A distance of 0,
// as first_draw leaves it, hides the waypoint. Infinity would pass the comparison with 0, hence
// the separate finite test.
bool waypoint_shown(ELEMENT_SPRITE* element, int32_t mode) {
    return nav_valid() && mode_is(mode) && wpt_dist_scaled > 0 && isfinite(wpt_dist_scaled) &&
           isfinite(waypoint_offset(element));
}

double altitude_arc_units(ELEMENT_SLIDER* element) { return scaled(alt_arc_nm, token_value(element->source_var_y)); }

// With 3000 ft to go at 1500 ft per minute and 240 knots, alt_arc_nm is 2 minutes times 4 nm, or 8
// nm, which is 16 units at the 10 range. Flying away from the selected altitude makes the value
// negative and hides the arc. A vertical speed truncated to 0 gives no finite value, which the two
// bounds on units also reject.
bool altitude_arc_shown(ELEMENT_SLIDER* element) {
    const double units = altitude_arc_units(element);
    return powered() && mode_is(MODE_MAP) &&
           fabs(token_value(selected_altitude) - token_value(altitude)) > ALTITUDE_ARC_MARGIN && units > 0 &&
           units < ARC_LIMIT;
}

// The && chain binds tighter than the conditional operator, so all five conditions must hold for
// state 1.
int32_t glideslope_scale(int32_t mode) {
    return powered() && mode_is(mode) && irs_aligned() && heading_good() && glideslope_received() ? 1 : 0;
}

}  // namespace

// ---- expanded arc ------------------------------------------------------------------

double arc_rose_x(ELEMENT_SPRITE* e) { return own_x<arc_or_map_shown>(e); }
double arc_rose_y(ELEMENT_SPRITE* e) { return own_y<arc_or_map_shown>(e); }
double arc_rose_angle(ELEMENT_SPRITE* e) { return own_angle<arc_or_map_shown>(e); }

double arc_heading_marker_x(ELEMENT_SPRITE* e) { return own_x<arc_or_map_shown>(e); }
double arc_heading_marker_y(ELEMENT_SPRITE* e) { return own_y<arc_or_map_shown>(e); }
double arc_heading_marker_angle(ELEMENT_SPRITE* e) {
    // Selected heading 20 on heading 350 gives 30, to the right of the nose.
    return show_channel(e, arc_or_map_shown(), rel(token_value(selected_heading)));
}

double arc_course_pointer_x(ELEMENT_SPRITE* e) { return own_x<arc_course_shown>(e); }
double arc_course_pointer_y(ELEMENT_SPRITE* e) { return own_y<arc_course_shown>(e); }
double arc_course_pointer_angle(ELEMENT_SPRITE* e) {
    return show_channel(e, arc_course_shown(), rel(token_value(selected_course)));
}

double arc_deviation_bar_x(ELEMENT_SPRITE* e) { return own_x<arc_deviation_shown>(e); }
double arc_deviation_bar_y(ELEMENT_SPRITE* e) { return own_y<arc_deviation_shown>(e); }
double arc_deviation_bar_angle(ELEMENT_SPRITE* e) {
    // Same angle as the course pointer, so the bar stays parallel to it as the aircraft turns.
    return show_channel(e, arc_deviation_shown(), rel(token_value(selected_course)));
}

// Where the wind blows to, seen from the nose; the needle takes care of
// values outside one turn.
double wind_arrow_value(ELEMENT_NEEDLE* e) {
    // Wind from 0 on heading 90 gives 90, blowing toward the right side. With both inputs within 0
    // to 360 the result runs from -180 to 540.
    return show_channel(e, wind_shown(), token_value(e->source_var) - token_value(heading) + 180);
}

double arc_glideslope_scale_state(ELEMENT_ICON* e) { return icon_state(e, glideslope_scale(MODE_ARC)); }
double arc_glideslope_pointer_x(ELEMENT_SLIDER* e) { return own_x<arc_glideslope_shown>(e); }
double arc_glideslope_pointer_y(ELEMENT_SLIDER* e) { return own_y<arc_glideslope_shown>(e); }

// ---- centred rose ------------------------------------------------------------------

double small_rose_x(ELEMENT_SPRITE* e) { return own_x<rose_shown>(e); }
double small_rose_y(ELEMENT_SPRITE* e) { return own_y<rose_shown>(e); }
double small_rose_angle(ELEMENT_SPRITE* e) { return own_angle<rose_shown>(e); }

double rose_glideslope_scale_state(ELEMENT_ICON* e) { return icon_state(e, glideslope_scale(MODE_ROSE)); }
double rose_glideslope_pointer_x(ELEMENT_SLIDER* e) { return own_x<rose_glideslope_shown>(e); }
double rose_glideslope_pointer_y(ELEMENT_SLIDER* e) { return own_y<rose_glideslope_shown>(e); }

double rose_heading_marker_x(ELEMENT_SPRITE* e) { return own_x<rose_shown>(e); }
double rose_heading_marker_y(ELEMENT_SPRITE* e) { return own_y<rose_shown>(e); }
double rose_heading_marker_angle(ELEMENT_SPRITE* e) {
    return show_channel(e, rose_shown(), rel(token_value(selected_heading)));
}

double rose_course_pointer_x(ELEMENT_SPRITE* e) { return own_x<rose_shown>(e); }
double rose_course_pointer_y(ELEMENT_SPRITE* e) { return own_y<rose_shown>(e); }
double rose_course_pointer_angle(ELEMENT_SPRITE* e) {
    return show_channel(e, rose_shown(), rel(token_value(selected_course)));
}

double rose_deviation_bar_x(ELEMENT_SPRITE* e) { return own_x<rose_deviation_shown>(e); }
double rose_deviation_bar_y(ELEMENT_SPRITE* e) { return own_y<rose_deviation_shown>(e); }
// The course pointer stays in view without a NAV1 signal; this bar does not.
double rose_deviation_bar_angle(ELEMENT_SPRITE* e) {
    return show_channel(e, rose_deviation_shown(), rel(token_value(selected_course)));
}

// ---- heading-up map ----------------------------------------------------------------

double map_nav2_x(ELEMENT_SPRITE* e) { return own_x<map_nav2_shown>(e); }
// The distance goes out unclamped, since the shared rule has already hidden anything at 44 units
// or beyond.
double map_nav2_y(ELEMENT_SPRITE* e) { return show_channel(e, map_nav2_shown(), dme2_scaled); }
double map_nav2_angle(ELEMENT_SPRITE* e) { return own_angle<map_nav2_shown>(e); }

double map_nav1_x(ELEMENT_SPRITE* e) { return own_x<map_nav1_shown>(e); }
double map_nav1_y(ELEMENT_SPRITE* e) { return show_channel(e, map_nav1_shown(), dme1_scaled); }
double map_nav1_angle(ELEMENT_SPRITE* e) { return own_angle<map_nav1_shown>(e); }

// Turned by the desired track the route line lies along the leg; the x
// offset moves the leg sideways by the cross-track distance.
double map_waypoint_x(ELEMENT_SPRITE* e) { return show_channel(e, waypoint_shown(e, MODE_MAP), waypoint_offset(e)); }
double map_waypoint_y(ELEMENT_SPRITE* e) {
    // A far waypoint stays at the edge, so its direction remains visible: 15 nm at the 5 range is
    // 60 units, drawn at 44.
    return show_channel(e, waypoint_shown(e, MODE_MAP), clamp_value(wpt_dist_scaled, -MAP_LIMIT, MAP_LIMIT));
}
double map_waypoint_angle(ELEMENT_SPRITE* e) {
    // Track 100 on heading 90 with a variation of 5 gives 365, wrapped to 5. The variation is in
    // whole degrees, converted from radians in pre_update.
    const double track = token_value(desired_track) + 360 - token_value(heading) - magvar_deg;
    return show_channel(e, waypoint_shown(e, MODE_MAP), wrap_above_359(track));
}

// Where the selected altitude will be reached at the present climb or descent.
double altitude_arc_x(ELEMENT_SLIDER* e) { return show_channel(e, altitude_arc_shown(e), token_value(e->source_var_x)); }
double altitude_arc_y(ELEMENT_SLIDER* e) {
    return show_channel(e, altitude_arc_shown(e), clamp_value(altitude_arc_units(e), 0, ARC_LIMIT));
}

// ---- north-up map ------------------------------------------------------------------

double north_rose_x(ELEMENT_SPRITE* e) { return own_x<north_up_shown>(e); }
double north_rose_y(ELEMENT_SPRITE* e) { return own_y<north_up_shown>(e); }
double north_rose_angle(ELEMENT_SPRITE* e) { return own_angle<north_up_shown>(e); }

double north_heading_marker_x(ELEMENT_SPRITE* e) { return own_x<north_up_shown>(e); }
double north_heading_marker_y(ELEMENT_SPRITE* e) { return own_y<north_up_shown>(e); }
double north_heading_marker_angle(ELEMENT_SPRITE* e) {
    return show_channel(e, north_up_shown(), rel(token_value(selected_heading)));
}

double north_arrow_x(ELEMENT_SLIDER* e) { return own_x<north_up_shown>(e); }
double north_arrow_y(ELEMENT_SLIDER* e) { return own_y<north_up_shown>(e); }

double north_nav2_x(ELEMENT_SPRITE* e) { return own_x<north_nav2_shown>(e); }
double north_nav2_y(ELEMENT_SPRITE* e) {
    return show_channel(e, north_nav2_shown(), clamp_value(dme2_scaled, -NORTH_UP_LIMIT, NORTH_UP_LIMIT));
}
double north_nav2_angle(ELEMENT_SPRITE* e) {
    // Relative bearing plus heading gives the bearing from north: 300 on heading 90 makes 390,
    // wrapped to 30.
    return show_channel(e, north_nav2_shown(), wrap_above_359(token_value(nav2_bearing) + token_value(heading)));
}

double north_nav1_x(ELEMENT_SPRITE* e) { return own_x<north_nav1_shown>(e); }
double north_nav1_y(ELEMENT_SPRITE* e) {
    return show_channel(e, north_nav1_shown(), clamp_value(dme1_scaled, -NORTH_UP_LIMIT, NORTH_UP_LIMIT));
}
double north_nav1_angle(ELEMENT_SPRITE* e) {
    double bearing = token_value(nav1_bearing) + token_value(heading);
    // A relative bearing may be negative: -100 on heading 40 gives -60, lifted to 300. The lift
    // comes before the wrap, so a sum between -1 and 0 ends up slightly negative again.
    if (bearing < 0) bearing += 360;
    return show_channel(e, north_nav1_shown(), wrap_above_359(bearing));
}

double aircraft_symbol_value(ELEMENT_NEEDLE* e) { return show_channel(e, north_up_shown(), token_value(e->source_var)); }

double north_waypoint_x(ELEMENT_SPRITE* e) {
    return show_channel(e, waypoint_shown(e, MODE_NORTH_UP), waypoint_offset(e));
}
double north_waypoint_y(ELEMENT_SPRITE* e) {
    return show_channel(e, waypoint_shown(e, MODE_NORTH_UP), clamp_value(wpt_dist_scaled, -MAP_LIMIT, MAP_LIMIT));
}
double north_waypoint_angle(ELEMENT_SPRITE* e) {
    // Heading is left out because north is up. Track 4 with a variation of 10 gives -6, passed on
    // unwrapped as the same direction as 354.
    return show_channel(e, waypoint_shown(e, MODE_NORTH_UP), wrap_above_359(token_value(desired_track) - magvar_deg));
}

}  // namespace qNavdsp
