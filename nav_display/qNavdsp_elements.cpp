// Navigation display qNavdsp: its declarations. The element chain below is in
// drawing order, each element over the ones before it.
#include "qNavdsp.h"

namespace qNavdsp {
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

constexpr SpriteChannel fixed(double scale, SPRITE_UPDATE_CALLBACK cb) { return SpriteChannel{no_var(), scale, cb}; }
consteval SpriteChannel from_token(std::string_view token, double scale, SPRITE_UPDATE_CALLBACK cb) {
    return SpriteChannel{token_var(token), scale, cb};
}
constexpr SliderChannel fixed(double scale, SLIDER_UPDATE_CALLBACK cb) { return SliderChannel{no_var(), scale, cb}; }
consteval SliderChannel from_token(std::string_view token, double scale, SLIDER_UPDATE_CALLBACK cb) {
    return SliderChannel{token_var(token), scale, cb};
}

constexpr auto mouse_areas = mouse_table();   // it takes no clicks
MouseRecords<mouse_areas.COUNT> mouse = mouse_records(mouse_areas);

// In drawing order, each over the ones before it.
constexpr auto chain = element_chain(
    // bezel around the black screen, 180 x 212
    element("screen", static_image(BMP_SCREEN, {0, 0})),
    // large rose, expanded arc and heading-up map
    element("arc_rose", sprite(BMP_ARC_ROSE, ARC_CENTRE, ARC_CENTRE, fixed(NO_SCALE, arc_rose_x),
                               fixed(NO_SCALE, arc_rose_y), from_token("heading", TURN_WITH_VALUE, arc_rose_angle))),
    // selected-heading marker with its dashed line, expanded arc and heading-up map
    element("arc_heading_marker",
            sprite(BMP_ARC_HEADING_MARKER, ARC_CENTRE, ARC_CENTRE, fixed(NO_SCALE, arc_heading_marker_x),
                   fixed(NO_SCALE, arc_heading_marker_y), fixed(TURN_CLOCKWISE, arc_heading_marker_angle))),
    // course pointer with deviation dots, expanded arc
    element("arc_course_pointer",
            sprite(BMP_ARC_COURSE_POINTER, ARC_CENTRE, ARC_CENTRE, fixed(NO_SCALE, arc_course_pointer_x),
                   fixed(NO_SCALE, arc_course_pointer_y), fixed(TURN_CLOCKWISE, arc_course_pointer_angle))),
    // course deviation bar, expanded arc
    element("arc_deviation_bar",
            sprite(BMP_ARC_DEVIATION_BAR, ARC_CENTRE, ARC_CENTRE,
                   from_token("nav1_course_deviation", ARC_DEVIATION_SCALE, arc_deviation_bar_x),
                   fixed(NO_SCALE, arc_deviation_bar_y), fixed(TURN_CLOCKWISE, arc_deviation_bar_angle))),
    // magnetic heading readout in the heading box
    element("heading_readout",
            string_box({80, 14}, {102, 16}, WHITE, TRANSPARENT, ARIAL_STYLE, token_var("heading"), heading_readout_cb)),
    // DME legend
    element("dme_legend", icon(BMP_DME_LEGEND, {10, 20}, no_var(), dme_legend_state, TWO_STATES)),
    // DME distance
    element("dme_distance",
            string_box({30, 17}, {152, 12}, WHITE, COVER, ARIAL_STYLE, token_var("nav1_dme"), dme_distance_cb)),
    // dashes where the DME digits stand
    element("dme_dashes", icon(BMP_DME_DASHES, {10, 20}, no_var(), dme_dashes_state, TWO_STATES)),
    // wind arrow
    element("wind_arrow",
            needle(BMP_WIND_ARROW, {19, 173}, {9, 3}, token_var("wind_direction"), wind_arrow_value, wind_arrow_table)),
    // wind speed
    element("wind_speed_field",
            string_box({14, 182}, {168, 12}, WHITE, TRANSPARENT, ARIAL_STYLE, token_var("wind_speed"), wind_speed_cb)),
    // VOR L / ILS legend
    element("vor_ils_legend", icon(BMP_VOR_ILS_LEGEND, {25, 195}, no_var(), vor_ils_legend_state, THREE_STATES)),
    // glideslope scale, expanded arc
    element("arc_glideslope_scale",
            icon(BMP_GLIDESLOPE_SCALE, {158, 130}, no_var(), arc_glideslope_scale_state, TWO_STATES)),
    // glideslope pointer, expanded arc
    element("arc_glideslope_pointer",
            slider(BMP_GLIDESLOPE_POINTER, {158, 160}, fixed(NO_SCALE, arc_glideslope_pointer_x),
                   from_token("nav1_glideslope_deviation", GLIDESLOPE_SCALE, arc_glideslope_pointer_y))),
    // ILS frequency
    element("ils_frequency", string_box({128, 195}, {54, 12}, GREEN, TRANSPARENT, ARIAL_STYLE,
                                        token_var("nav1_frequency"), ils_frequency_cb)),
    // TO label
    element("to_label", string_box({128, 195}, {54, 10}, WHITE, TRANSPARENT, ARIAL_STYLE, no_var(), to_label_cb)),
    // FROM label
    element("from_label", string_box({128, 195}, {54, 10}, WHITE, TRANSPARENT, ARIAL_STYLE, no_var(), from_label_cb)),
    // small rose, centred rose
    element("small_rose",
            sprite(BMP_SMALL_ROSE, ROSE_CENTRE, ROSE_CENTRE, fixed(NO_SCALE, small_rose_x),
                   fixed(NO_SCALE, small_rose_y), from_token("heading", TURN_WITH_VALUE, small_rose_angle))),
    // glideslope scale, centred rose
    element("rose_glideslope_scale",
            icon(BMP_GLIDESLOPE_SCALE, {158, 80}, no_var(), rose_glideslope_scale_state, TWO_STATES)),
    // glideslope pointer, centred rose
    element("rose_glideslope_pointer",
            slider(BMP_GLIDESLOPE_POINTER, {158, 110}, fixed(NO_SCALE, rose_glideslope_pointer_x),
                   from_token("nav1_glideslope_deviation", GLIDESLOPE_SCALE, rose_glideslope_pointer_y))),
    // selected-heading marker, centred rose
    element("rose_heading_marker",
            sprite(BMP_ROSE_HEADING_MARKER, ROSE_CENTRE, ROSE_CENTRE, fixed(NO_SCALE, rose_heading_marker_x),
                   fixed(NO_SCALE, rose_heading_marker_y), fixed(TURN_CLOCKWISE, rose_heading_marker_angle))),
    // course pointer with deviation dots, centred rose
    element("rose_course_pointer",
            sprite(BMP_ROSE_COURSE_POINTER, ROSE_CENTRE, ROSE_CENTRE, fixed(NO_SCALE, rose_course_pointer_x),
                   fixed(NO_SCALE, rose_course_pointer_y), fixed(TURN_CLOCKWISE, rose_course_pointer_angle))),
    // course deviation bar, centred rose
    element("rose_deviation_bar",
            sprite(BMP_ROSE_DEVIATION_BAR, ROSE_CENTRE, ROSE_CENTRE,
                   from_token("nav1_course_deviation", ROSE_DEVIATION_SCALE, rose_deviation_bar_x),
                   fixed(NO_SCALE, rose_deviation_bar_y), fixed(TURN_CLOCKWISE, rose_deviation_bar_angle))),
    // NAV2 station, heading-up map
    element("map_nav2",
            sprite(BMP_MAP_NAV2, ARC_CENTRE, ARC_CENTRE, fixed(NO_SCALE, map_nav2_x), fixed(MAP_UNIT, map_nav2_y),
                   from_token("nav2_relative_bearing", TURN_CLOCKWISE, map_nav2_angle))),
    // NAV1 station, heading-up map
    element("map_nav1",
            sprite(BMP_MAP_NAV1, ARC_CENTRE, ARC_CENTRE, fixed(NO_SCALE, map_nav1_x), fixed(MAP_UNIT, map_nav1_y),
                   from_token("nav1_relative_bearing", TURN_CLOCKWISE, map_nav1_angle))),
    // active waypoint with its route line, heading-up map
    element("map_waypoint", sprite(BMP_MAP_WAYPOINT, ARC_CENTRE, ARC_CENTRE, fixed(-MAP_UNIT, map_waypoint_x),
                                   fixed(MAP_UNIT, map_waypoint_y), fixed(TURN_CLOCKWISE, map_waypoint_angle))),
    // distance to the active waypoint
    element("waypoint_distance_field",
            string_box({10, 17}, {172, 12}, WHITE, TRANSPARENT, ARIAL_STYLE, no_var(), waypoint_distance_cb)),
    // active waypoint identifier
    element("waypoint_ident", string_box({128, 195}, {54, 12}, MAGENTA, TRANSPARENT, ARIAL_STYLE,
                                         token_var("waypoint_id"), waypoint_ident_cb)),
    // ETA hour
    element("eta_hour_field", string_box({143, 17}, {39, 12}, WHITE, TRANSPARENT, ARIAL_STYLE, no_var(), eta_hour_cb)),
    // ETA minutes with the Z
    element("eta_minutes_field",
            string_box({153, 17}, {29, 12}, WHITE, TRANSPARENT, ARIAL_STYLE, no_var(), eta_minutes_cb)),
    // range label on the range ring
    element("range_label", string_box({73, 97}, {109, 12}, WHITE, TRANSPARENT, ARIAL_STYLE, no_var(), range_label_cb)),
    // green altitude arc, heading-up map
    element("altitude_arc", slider(BMP_ALTITUDE_ARC, {65, 168}, fixed(NO_SCALE, altitude_arc_x),
                                   fixed(ALTITUDE_ARC_UNIT, altitude_arc_y))),
    // large rose, north-up map
    element("north_rose",
            sprite(BMP_NORTH_ROSE, ARC_CENTRE, ARC_CENTRE, fixed(NO_SCALE, north_rose_x), fixed(NO_SCALE, north_rose_y),
                   from_token("heading", TURN_WITH_VALUE, north_rose_angle))),
    // selected-heading marker, north-up map
    element("north_heading_marker",
            sprite(BMP_NORTH_HEADING_MARKER, ARC_CENTRE, ARC_CENTRE, fixed(NO_SCALE, north_heading_marker_x),
                   fixed(NO_SCALE, north_heading_marker_y), fixed(TURN_CLOCKWISE, north_heading_marker_angle))),
    // north arrow
    element("north_arrow",
            slider(BMP_NORTH_ARROW, {141, 148}, fixed(NO_SCALE, north_arrow_x), fixed(NO_SCALE, north_arrow_y))),
    // NAV2 station, north-up map
    element("north_nav2", sprite(BMP_NORTH_NAV2, NORTH_UP_CENTRE, NORTH_UP_CENTRE, fixed(NO_SCALE, north_nav2_x),
                                 fixed(MAP_UNIT, north_nav2_y), fixed(TURN_CLOCKWISE, north_nav2_angle))),
    // NAV1 station, north-up map
    element("north_nav1", sprite(BMP_NORTH_NAV1, NORTH_UP_CENTRE, NORTH_UP_CENTRE, fixed(NO_SCALE, north_nav1_x),
                                 fixed(MAP_UNIT, north_nav1_y), fixed(TURN_CLOCKWISE, north_nav1_angle))),
    // aircraft symbol turning with the heading, north-up map
    element("aircraft_symbol", needle(BMP_AIRCRAFT_SYMBOL, NORTH_UP_CENTRE, {7, 6}, token_var("heading"),
                                      aircraft_symbol_value, aircraft_symbol_table)),
    // active waypoint with its route line, north-up map
    element("north_waypoint",
            sprite(BMP_NORTH_WAYPOINT, NORTH_UP_CENTRE, NORTH_UP_CENTRE, fixed(-MAP_UNIT, north_waypoint_x),
                   fixed(MAP_UNIT, north_waypoint_y), fixed(TURN_CLOCKWISE, north_waypoint_angle))),
    // failure overlay: frame artwork or HDG and MAP flags while heading data are lost
    element("failure_overlay", icon(BMP_FAILURE_OVERLAY, {0, 0}, no_var(), failure_overlay_state, OVERLAY_STATES)));

constinit GaugeDeclaration<decltype(chain)> gauge =
    declare_gauge(&gauge, "qNavdsp", chain, mouse.rects, gauge_service);

}  // namespace
}  // namespace qNavdsp

GAUGE_MOUSE_LIST(qNavdsp::mouse_areas);
GAUGE_MODULE(qNavdsp::gauge.header, qNavdsp::chain);
