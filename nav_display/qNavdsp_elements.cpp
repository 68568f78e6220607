// Navigation display qNavdsp: its declarations. The element chain below is in
// drawing order, each element over the ones before it.
#include "qNavdsp.h"

namespace navdsp {
namespace {

// ---- bitmaps ---------------------------------------------------------------

enum : int32_t {
    BMP_SCREEN = 0x1700,
    BMP_ARC_ROSE = 0x4300,
    BMP_ARC_HEADING_MARKER = 0x1400,
    BMP_ARC_COURSE_POINTER = 0x2000,
    BMP_ARC_DEVIATION_BAR = 0x4700,
    BMP_DME_LEGEND = 0x1800,
    BMP_DME_DASHES = 0x2300,
    BMP_WIND_ARROW = 0x2400,
    BMP_VOR_ILS_LEGEND = 0x2200,
    BMP_GLIDESLOPE_SCALE = 0x2700,
    BMP_GLIDESLOPE_POINTER = 0x2800,
    BMP_SMALL_ROSE = 0x4500,
    BMP_ROSE_HEADING_MARKER = 0x3500,
    BMP_ROSE_COURSE_POINTER = 0x3400,
    BMP_ROSE_DEVIATION_BAR = 0x3200,
    BMP_MAP_NAV2 = 0x3600,
    BMP_MAP_NAV1 = 0x4000,
    BMP_MAP_WAYPOINT = 0x1600,
    BMP_ALTITUDE_ARC = 0x4200,
    BMP_NORTH_ROSE = 0x3000,
    BMP_NORTH_HEADING_MARKER = 0x1200,
    BMP_NORTH_ARROW = 0x1300,
    BMP_NORTH_NAV2 = 0x3800,
    BMP_NORTH_NAV1 = 0x2600,
    BMP_AIRCRAFT_SYMBOL = 0x4400,
    BMP_NORTH_WAYPOINT = 0x4600,
    BMP_FAILURE_OVERLAY = 0x100,
};

// ---- geometry and scales -----------------------------------------------------

// A sprite turns about its centre; position and centre are both that point.
constexpr PIXPOINT ARC_CENTRE = {90, 171};
constexpr PIXPOINT ROSE_CENTRE = {90, 112};
constexpr PIXPOINT NORTH_UP_CENTRE = {90, 125};

constexpr double NO_SCALE = 0.0;
constexpr double TURN_WITH_VALUE = 1.0;    // the rose turns counterclockwise as the heading rises
constexpr double TURN_CLOCKWISE = -1.0;
constexpr double MAP_UNIT = 3.4375;        // pixels per map unit, 20 units to the range ring
constexpr double ALTITUDE_ARC_UNIT = -3.35;
constexpr double ARC_DEVIATION_SCALE = -32.5 / 127;
constexpr double ROSE_DEVIATION_SCALE = -32.0 / 127;
constexpr double GLIDESLOPE_SCALE = 34.0 / 127;

constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t GREEN = 0x40FF00;
constexpr uint32_t MAGENTA = 0xFF00FF;
constexpr uint32_t TRANSPARENT = 0x000000;
constexpr uint32_t COVER = 0x080808;   // near-black: the DME digits hide what lies under them

constexpr int32_t TWO_STATES = 2;
constexpr int32_t THREE_STATES = 3;
constexpr int32_t OVERLAY_STATES = 5;

// ---- calibration tables --------------------------------------------------------

// Value 0 straight up from the pivot, one clockwise turn over 359.
const NONLINEARITY wind_arrow_table[] = {calibration(19, 162, 0), calibration(18, 153, 359)};
const NONLINEARITY aircraft_symbol_table[] = {calibration(92, 43, 0), calibration(91, 43, 359)};

constexpr CHANNEL_SPRITE fixed(double scale, SPRITE_UPDATE_CALLBACK cb) { return CHANNEL_SPRITE{no_var(), scale, cb}; }
constexpr CHANNEL_SPRITE from_token(int32_t token, double scale, SPRITE_UPDATE_CALLBACK cb) {
    return CHANNEL_SPRITE{token_var(token), scale, cb};
}
constexpr CHANNEL_SLIDER fixed(double scale, SLIDER_UPDATE_CALLBACK cb) { return CHANNEL_SLIDER{no_var(), scale, cb}; }
constexpr CHANNEL_SLIDER from_token(int32_t token, double scale, SLIDER_UPDATE_CALLBACK cb) {
    return CHANNEL_SLIDER{token_var(token), scale, cb};
}

MOUSERECT mouse_rects[] = {mouse_parent(), mouse_end_parent(), mouse_end_table()};

extern ELEMENT_STATIC_IMAGE screen;
ELEMENT_HEADER* root_element = &screen.header;
GAUGEHDR gauge = gauge_header("qNavdsp", &root_element, mouse_rects, gauge_service);

extern ELEMENT_SPRITE arc_rose, arc_heading_marker, arc_course_pointer, arc_deviation_bar;
extern ELEMENT_STRING heading_readout;
extern ELEMENT_ICON dme_legend;
extern ELEMENT_STRING dme_distance;
extern ELEMENT_ICON dme_dashes;
extern ELEMENT_NEEDLE wind_arrow;
extern ELEMENT_STRING wind_speed_field;
extern ELEMENT_ICON vor_ils_legend, arc_glideslope_scale;
extern ELEMENT_SLIDER arc_glideslope_pointer;
extern ELEMENT_STRING ils_frequency, to_label, from_label;
extern ELEMENT_SPRITE small_rose;
extern ELEMENT_ICON rose_glideslope_scale;
extern ELEMENT_SLIDER rose_glideslope_pointer;
extern ELEMENT_SPRITE rose_heading_marker, rose_course_pointer, rose_deviation_bar;
extern ELEMENT_SPRITE map_nav2, map_nav1, map_waypoint;
extern ELEMENT_STRING waypoint_distance_field, waypoint_ident, eta_hour_field, eta_minutes_field, range_label;
extern ELEMENT_SLIDER altitude_arc;
extern ELEMENT_SPRITE north_rose, north_heading_marker;
extern ELEMENT_SLIDER north_arrow;
extern ELEMENT_SPRITE north_nav2, north_nav1;
extern ELEMENT_NEEDLE aircraft_symbol;
extern ELEMENT_SPRITE north_waypoint;
extern ELEMENT_ICON failure_overlay;

ELEMENT_HEADER* after_screen[] = {&arc_rose.header, nullptr};
ELEMENT_HEADER* after_arc_rose[] = {&arc_heading_marker.header, nullptr};
ELEMENT_HEADER* after_arc_heading_marker[] = {&arc_course_pointer.header, nullptr};
ELEMENT_HEADER* after_arc_course_pointer[] = {&arc_deviation_bar.header, nullptr};
ELEMENT_HEADER* after_arc_deviation_bar[] = {&heading_readout.header, nullptr};
ELEMENT_HEADER* after_heading_readout[] = {&dme_legend.header, nullptr};
ELEMENT_HEADER* after_dme_legend[] = {&dme_distance.header, nullptr};
ELEMENT_HEADER* after_dme_distance[] = {&dme_dashes.header, nullptr};
ELEMENT_HEADER* after_dme_dashes[] = {&wind_arrow.header, nullptr};
ELEMENT_HEADER* after_wind_arrow[] = {&wind_speed_field.header, nullptr};
ELEMENT_HEADER* after_wind_speed_field[] = {&vor_ils_legend.header, nullptr};
ELEMENT_HEADER* after_vor_ils_legend[] = {&arc_glideslope_scale.header, nullptr};
ELEMENT_HEADER* after_arc_glideslope_scale[] = {&arc_glideslope_pointer.header, nullptr};
ELEMENT_HEADER* after_arc_glideslope_pointer[] = {&ils_frequency.header, nullptr};
ELEMENT_HEADER* after_ils_frequency[] = {&to_label.header, nullptr};
ELEMENT_HEADER* after_to_label[] = {&from_label.header, nullptr};
ELEMENT_HEADER* after_from_label[] = {&small_rose.header, nullptr};
ELEMENT_HEADER* after_small_rose[] = {&rose_glideslope_scale.header, nullptr};
ELEMENT_HEADER* after_rose_glideslope_scale[] = {&rose_glideslope_pointer.header, nullptr};
ELEMENT_HEADER* after_rose_glideslope_pointer[] = {&rose_heading_marker.header, nullptr};
ELEMENT_HEADER* after_rose_heading_marker[] = {&rose_course_pointer.header, nullptr};
ELEMENT_HEADER* after_rose_course_pointer[] = {&rose_deviation_bar.header, nullptr};
ELEMENT_HEADER* after_rose_deviation_bar[] = {&map_nav2.header, nullptr};
ELEMENT_HEADER* after_map_nav2[] = {&map_nav1.header, nullptr};
ELEMENT_HEADER* after_map_nav1[] = {&map_waypoint.header, nullptr};
ELEMENT_HEADER* after_map_waypoint[] = {&waypoint_distance_field.header, nullptr};
ELEMENT_HEADER* after_waypoint_distance_field[] = {&waypoint_ident.header, nullptr};
ELEMENT_HEADER* after_waypoint_ident[] = {&eta_hour_field.header, nullptr};
ELEMENT_HEADER* after_eta_hour_field[] = {&eta_minutes_field.header, nullptr};
ELEMENT_HEADER* after_eta_minutes_field[] = {&range_label.header, nullptr};
ELEMENT_HEADER* after_range_label[] = {&altitude_arc.header, nullptr};
ELEMENT_HEADER* after_altitude_arc[] = {&north_rose.header, nullptr};
ELEMENT_HEADER* after_north_rose[] = {&north_heading_marker.header, nullptr};
ELEMENT_HEADER* after_north_heading_marker[] = {&north_arrow.header, nullptr};
ELEMENT_HEADER* after_north_arrow[] = {&north_nav2.header, nullptr};
ELEMENT_HEADER* after_north_nav2[] = {&north_nav1.header, nullptr};
ELEMENT_HEADER* after_north_nav1[] = {&aircraft_symbol.header, nullptr};
ELEMENT_HEADER* after_aircraft_symbol[] = {&north_waypoint.header, nullptr};
ELEMENT_HEADER* after_north_waypoint[] = {&failure_overlay.header, nullptr};

}  // namespace
}  // namespace navdsp

GAUGE_NO_FAILURES;

namespace navdsp {
namespace {

// 1: bezel around the black screen, 180 x 212
ELEMENT_STATIC_IMAGE screen = static_image(BMP_SCREEN, {0, 0}, &gauge, after_screen);

// 2: large rose, expanded arc and heading-up map
ELEMENT_SPRITE arc_rose =
    sprite(BMP_ARC_ROSE, ARC_CENTRE, ARC_CENTRE, fixed(NO_SCALE, arc_rose_x), fixed(NO_SCALE, arc_rose_y),
           from_token(0x51, TURN_WITH_VALUE, arc_rose_angle), &gauge, after_arc_rose);
// 3: selected-heading marker with its dashed line, expanded arc and heading-up map
ELEMENT_SPRITE arc_heading_marker =
    sprite(BMP_ARC_HEADING_MARKER, ARC_CENTRE, ARC_CENTRE, fixed(NO_SCALE, arc_heading_marker_x),
           fixed(NO_SCALE, arc_heading_marker_y), fixed(TURN_CLOCKWISE, arc_heading_marker_angle), &gauge,
           after_arc_heading_marker);
// 4: course pointer with deviation dots, expanded arc
ELEMENT_SPRITE arc_course_pointer =
    sprite(BMP_ARC_COURSE_POINTER, ARC_CENTRE, ARC_CENTRE, fixed(NO_SCALE, arc_course_pointer_x),
           fixed(NO_SCALE, arc_course_pointer_y), fixed(TURN_CLOCKWISE, arc_course_pointer_angle), &gauge,
           after_arc_course_pointer);
// 5: course deviation bar, expanded arc
ELEMENT_SPRITE arc_deviation_bar =
    sprite(BMP_ARC_DEVIATION_BAR, ARC_CENTRE, ARC_CENTRE, from_token(0x28, ARC_DEVIATION_SCALE, arc_deviation_bar_x),
           fixed(NO_SCALE, arc_deviation_bar_y), fixed(TURN_CLOCKWISE, arc_deviation_bar_angle), &gauge,
           after_arc_deviation_bar);
// 6: magnetic heading readout in the heading box
ELEMENT_STRING heading_readout = string_box({80, 14}, {102, 16}, WHITE, TRANSPARENT, ARIAL_STYLE, token_var(0x51),
                                            heading_readout_cb, &gauge, after_heading_readout);
// 7: DME legend
ELEMENT_ICON dme_legend =
    icon(BMP_DME_LEGEND, {10, 20}, no_var(), dme_legend_state, TWO_STATES, &gauge, after_dme_legend);
// 8: DME distance
ELEMENT_STRING dme_distance = string_box({30, 17}, {152, 12}, WHITE, COVER, ARIAL_STYLE, token_var(0x1f),
                                         dme_distance_cb, &gauge, after_dme_distance);
// 9: dashes where the DME digits stand
ELEMENT_ICON dme_dashes =
    icon(BMP_DME_DASHES, {10, 20}, no_var(), dme_dashes_state, TWO_STATES, &gauge, after_dme_dashes);
// 10: wind arrow
ELEMENT_NEEDLE wind_arrow = needle(BMP_WIND_ARROW, {19, 173}, {9, 3}, token_var(0x158), wind_arrow_value,
                                   wind_arrow_table, &gauge, after_wind_arrow);
// 11: wind speed
ELEMENT_STRING wind_speed_field = string_box({14, 182}, {168, 12}, WHITE, TRANSPARENT, ARIAL_STYLE,
                                             token_var(0x157), wind_speed_cb, &gauge, after_wind_speed_field);
// 12: VOR L / ILS legend
ELEMENT_ICON vor_ils_legend =
    icon(BMP_VOR_ILS_LEGEND, {25, 195}, no_var(), vor_ils_legend_state, THREE_STATES, &gauge, after_vor_ils_legend);
// 13: glideslope scale, expanded arc
ELEMENT_ICON arc_glideslope_scale = icon(BMP_GLIDESLOPE_SCALE, {158, 130}, no_var(), arc_glideslope_scale_state,
                                         TWO_STATES, &gauge, after_arc_glideslope_scale);
// 14: glideslope pointer, expanded arc
ELEMENT_SLIDER arc_glideslope_pointer =
    slider(BMP_GLIDESLOPE_POINTER, {158, 160}, fixed(NO_SCALE, arc_glideslope_pointer_x),
           from_token(0x29, GLIDESLOPE_SCALE, arc_glideslope_pointer_y), &gauge, after_arc_glideslope_pointer);
// 15: ILS frequency
ELEMENT_STRING ils_frequency = string_box({128, 195}, {54, 12}, GREEN, TRANSPARENT, ARIAL_STYLE, token_var(0x18),
                                          ils_frequency_cb, &gauge, after_ils_frequency);
// 16: TO label
ELEMENT_STRING to_label = string_box({128, 195}, {54, 10}, WHITE, TRANSPARENT, ARIAL_STYLE, no_var(), to_label_cb,
                                     &gauge, after_to_label);
// 17: FROM label
ELEMENT_STRING from_label = string_box({128, 195}, {54, 10}, WHITE, TRANSPARENT, ARIAL_STYLE, no_var(),
                                       from_label_cb, &gauge, after_from_label);
// 18: small rose, centred rose
ELEMENT_SPRITE small_rose =
    sprite(BMP_SMALL_ROSE, ROSE_CENTRE, ROSE_CENTRE, fixed(NO_SCALE, small_rose_x), fixed(NO_SCALE, small_rose_y),
           from_token(0x51, TURN_WITH_VALUE, small_rose_angle), &gauge, after_small_rose);
// 19: glideslope scale, centred rose
ELEMENT_ICON rose_glideslope_scale = icon(BMP_GLIDESLOPE_SCALE, {158, 80}, no_var(), rose_glideslope_scale_state,
                                          TWO_STATES, &gauge, after_rose_glideslope_scale);
// 20: glideslope pointer, centred rose
ELEMENT_SLIDER rose_glideslope_pointer =
    slider(BMP_GLIDESLOPE_POINTER, {158, 110}, fixed(NO_SCALE, rose_glideslope_pointer_x),
           from_token(0x29, GLIDESLOPE_SCALE, rose_glideslope_pointer_y), &gauge, after_rose_glideslope_pointer);
// 21: selected-heading marker, centred rose
ELEMENT_SPRITE rose_heading_marker =
    sprite(BMP_ROSE_HEADING_MARKER, ROSE_CENTRE, ROSE_CENTRE, fixed(NO_SCALE, rose_heading_marker_x),
           fixed(NO_SCALE, rose_heading_marker_y), fixed(TURN_CLOCKWISE, rose_heading_marker_angle), &gauge,
           after_rose_heading_marker);
// 22: course pointer with deviation dots, centred rose
ELEMENT_SPRITE rose_course_pointer =
    sprite(BMP_ROSE_COURSE_POINTER, ROSE_CENTRE, ROSE_CENTRE, fixed(NO_SCALE, rose_course_pointer_x),
           fixed(NO_SCALE, rose_course_pointer_y), fixed(TURN_CLOCKWISE, rose_course_pointer_angle), &gauge,
           after_rose_course_pointer);
// 23: course deviation bar, centred rose
ELEMENT_SPRITE rose_deviation_bar =
    sprite(BMP_ROSE_DEVIATION_BAR, ROSE_CENTRE, ROSE_CENTRE,
           from_token(0x28, ROSE_DEVIATION_SCALE, rose_deviation_bar_x), fixed(NO_SCALE, rose_deviation_bar_y),
           fixed(TURN_CLOCKWISE, rose_deviation_bar_angle), &gauge, after_rose_deviation_bar);
// 24: NAV2 station, heading-up map
ELEMENT_SPRITE map_nav2 = sprite(BMP_MAP_NAV2, ARC_CENTRE, ARC_CENTRE, fixed(NO_SCALE, map_nav2_x),
                                 fixed(MAP_UNIT, map_nav2_y), from_token(0x3b, TURN_CLOCKWISE, map_nav2_angle), &gauge,
                                 after_map_nav2);
// 25: NAV1 station, heading-up map
ELEMENT_SPRITE map_nav1 = sprite(BMP_MAP_NAV1, ARC_CENTRE, ARC_CENTRE, fixed(NO_SCALE, map_nav1_x),
                                 fixed(MAP_UNIT, map_nav1_y), from_token(0x226, TURN_CLOCKWISE, map_nav1_angle),
                                 &gauge, after_map_nav1);
// 26: active waypoint with its route line, heading-up map
ELEMENT_SPRITE map_waypoint =
    sprite(BMP_MAP_WAYPOINT, ARC_CENTRE, ARC_CENTRE, fixed(-MAP_UNIT, map_waypoint_x), fixed(MAP_UNIT, map_waypoint_y),
           fixed(TURN_CLOCKWISE, map_waypoint_angle), &gauge, after_map_waypoint);
// 27: distance to the active waypoint
ELEMENT_STRING waypoint_distance_field = string_box({10, 17}, {172, 12}, WHITE, TRANSPARENT, ARIAL_STYLE, no_var(),
                                                    waypoint_distance_cb, &gauge, after_waypoint_distance_field);
// 28: active waypoint identifier
ELEMENT_STRING waypoint_ident = string_box({128, 195}, {54, 12}, MAGENTA, TRANSPARENT, ARIAL_STYLE,
                                           token_var(0x347), waypoint_ident_cb, &gauge, after_waypoint_ident);
// 29: ETA hour
ELEMENT_STRING eta_hour_field = string_box({143, 17}, {39, 12}, WHITE, TRANSPARENT, ARIAL_STYLE, no_var(),
                                           eta_hour_cb, &gauge, after_eta_hour_field);
// 30: ETA minutes with the Z
ELEMENT_STRING eta_minutes_field = string_box({153, 17}, {29, 12}, WHITE, TRANSPARENT, ARIAL_STYLE, no_var(),
                                              eta_minutes_cb, &gauge, after_eta_minutes_field);
// 31: range label on the range ring
ELEMENT_STRING range_label = string_box({73, 97}, {109, 12}, WHITE, TRANSPARENT, ARIAL_STYLE, no_var(),
                                        range_label_cb, &gauge, after_range_label);
// 32: green altitude arc, heading-up map
ELEMENT_SLIDER altitude_arc = slider(BMP_ALTITUDE_ARC, {65, 168}, fixed(NO_SCALE, altitude_arc_x),
                                     fixed(ALTITUDE_ARC_UNIT, altitude_arc_y), &gauge, after_altitude_arc);
// 33: large rose, north-up map
ELEMENT_SPRITE north_rose =
    sprite(BMP_NORTH_ROSE, ARC_CENTRE, ARC_CENTRE, fixed(NO_SCALE, north_rose_x), fixed(NO_SCALE, north_rose_y),
           from_token(0x51, TURN_WITH_VALUE, north_rose_angle), &gauge, after_north_rose);
// 34: selected-heading marker, north-up map
ELEMENT_SPRITE north_heading_marker =
    sprite(BMP_NORTH_HEADING_MARKER, ARC_CENTRE, ARC_CENTRE, fixed(NO_SCALE, north_heading_marker_x),
           fixed(NO_SCALE, north_heading_marker_y), fixed(TURN_CLOCKWISE, north_heading_marker_angle), &gauge,
           after_north_heading_marker);
// 35: north arrow
ELEMENT_SLIDER north_arrow = slider(BMP_NORTH_ARROW, {141, 148}, fixed(NO_SCALE, north_arrow_x),
                                    fixed(NO_SCALE, north_arrow_y), &gauge, after_north_arrow);
// 36: NAV2 station, north-up map
ELEMENT_SPRITE north_nav2 =
    sprite(BMP_NORTH_NAV2, NORTH_UP_CENTRE, NORTH_UP_CENTRE, fixed(NO_SCALE, north_nav2_x),
           fixed(MAP_UNIT, north_nav2_y), fixed(TURN_CLOCKWISE, north_nav2_angle), &gauge, after_north_nav2);
// 37: NAV1 station, north-up map
ELEMENT_SPRITE north_nav1 =
    sprite(BMP_NORTH_NAV1, NORTH_UP_CENTRE, NORTH_UP_CENTRE, fixed(NO_SCALE, north_nav1_x),
           fixed(MAP_UNIT, north_nav1_y), fixed(TURN_CLOCKWISE, north_nav1_angle), &gauge, after_north_nav1);
// 38: aircraft symbol turning with the heading, north-up map
ELEMENT_NEEDLE aircraft_symbol = needle(BMP_AIRCRAFT_SYMBOL, NORTH_UP_CENTRE, {7, 6}, token_var(0x51),
                                        aircraft_symbol_value, aircraft_symbol_table, &gauge, after_aircraft_symbol);
// 39: active waypoint with its route line, north-up map
ELEMENT_SPRITE north_waypoint =
    sprite(BMP_NORTH_WAYPOINT, NORTH_UP_CENTRE, NORTH_UP_CENTRE, fixed(-MAP_UNIT, north_waypoint_x),
           fixed(MAP_UNIT, north_waypoint_y), fixed(TURN_CLOCKWISE, north_waypoint_angle), &gauge,
           after_north_waypoint);
// 40: failure overlay: frame artwork or HDG and MAP flags while heading data are lost
ELEMENT_ICON failure_overlay = icon(BMP_FAILURE_OVERLAY, {0, 0}, no_var(), failure_overlay_state, OVERLAY_STATES,
                                    &gauge, nullptr);

}  // namespace
}  // namespace navdsp

GAUGE_MODULE(navdsp::gauge);
