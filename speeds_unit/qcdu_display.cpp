// What the unit draws: the bezel, one page image, the live display lines over
// it, the T patch of the PROGRESS page and the screen cover. Each line hides
// itself unless its page is shown; hidden lines still print and, for the
// takeoff speeds, still publish, so other gauges follow them on every page.
#include "qcdu.h"

namespace qcdu {
namespace {

// ---- bitmaps and geometry --------------------------------------------------

enum : int32_t {
    BMP_BEZEL = 0x100,                // 310 x 288
    BMP_PAGE_INIT_REF_INDEX = 0x3900, // each page: state 0 transparent, state 1 the page, 203 x 160
    BMP_PAGE_APPROACH_REF = 0x4000,
    BMP_PAGE_TAKEOFF_REF = 0x4100,
    BMP_PAGE_PERF_INIT = 0x4200,
    BMP_PAGE_POS_INIT = 0x4300,
    BMP_PAGE_PROGRESS = 0x4400,
    BMP_PAGE_IDENT = 0x4500,
    BMP_PAGE_ECON_CLB = 0x4600,
    BMP_PAGE_ECON_CRZ = 0x4700,
    BMP_PAGE_ECON_DES = 0x4800,
    BMP_T_PATCH = 0x4901,             // state 0 the T, state 1 has no bitmap and draws nothing
    BMP_SCREEN_COVER = 0x5000,        // 0x5000 dark screen, 0x5001 transparent
};

constexpr PIXPOINT GAUGE_ORIGIN = {0, 0};
constexpr PIXPOINT SCREEN_ORIGIN = {54, 38};
constexpr int32_t TWO_STATES = 2;
constexpr int32_t LINE_HEIGHT = 18;
constexpr uint32_t PERF_GREEN = 0x31FF14;   // the five PERF INIT entries
constexpr uint32_t SCREEN_GREEN = 0x31FF28;
constexpr uint32_t NO_BACKGROUND = 0;

constexpr float RESERVES = 4.8f;
constexpr float COST_INDEX = 20.0f;
constexpr float MAX_EPR = 1.46f;
constexpr double CALCULATED_FUEL_MARGIN = 0.2;  // thousands of pounds over the totalizer

// The lines' own source variables.
constexpr MODULE_VAR NONE = no_var();
constexpr MODULE_VAR FUEL_WEIGHT = token_var("fuel_weight");
constexpr MODULE_VAR WIND_DIRECTION = token_var("wind_direction");
constexpr MODULE_VAR WIND_SPEED = token_var("wind_speed");
constexpr MODULE_VAR OUTSIDE_TEMP = token_var("outside_air_temperature");
constexpr MODULE_VAR GMT_HOUR = token_var("gmt_hour");
constexpr MODULE_VAR GMT_MINUTE = token_var("gmt_minute");

// ---- line values -----------------------------------------------------------

// Token and float values are shown at 32-bit float precision; integers exactly.
double own_token(const ELEMENT_STRING& line) { return token_value(line.source_var[0]); }
double own_value(const ELEMENT_STRING& line) { return round_to_float(own_token(line)); }
double own_fuel(const ELEMENT_STRING& line) { return round_to_float(own_token(line) / 1000.0); }
double own_fuel_calculated(const ELEMENT_STRING& line) {
    return round_to_float(own_token(line) / 1000.0 + CALCULATED_FUEL_MARGIN);
}
// One decimal of the fuel shows here, unlike the truncated weight the bands use.
double own_gross_weight(const ELEMENT_STRING& line) { return round_to_float(own_token(line) / 1000.0 + zfw); }

double zfw_value(const ELEMENT_STRING&) { return zfw; }
double reserves_value(const ELEMENT_STRING&) { return RESERVES; }
double cost_index_value(const ELEMENT_STRING&) { return COST_INDEX; }
double crz_alt_value(const ELEMENT_STRING&) { return crz_alt; }
double tas_value(const ELEMENT_STRING&) { return tas; }
// The references are floats and the tank readings doubles, so an unchanged
// tank leaves a difference of a few millionths of either sign. One that
// would print as -0.0 shows 0.0; from -0.05 down (fuel added) the sign stays.
constexpr double HALF_SHOWN_DECIMAL = 0.05;
double shown_fuel_used(float used) { return used <= 0 && used > -HALF_SHOWN_DECIMAL ? 0.0 : used; }
double fuel_used_value(const ELEMENT_STRING&) { return shown_fuel_used(fuel_used); }
double fuel_used_l_value(const ELEMENT_STRING&) { return shown_fuel_used(fuel_used_l); }
double fuel_used_r_value(const ELEMENT_STRING&) { return shown_fuel_used(fuel_used_r); }
double flaps_value(const ELEMENT_STRING&) { return flap_sel; }
double econ_thousandths(const ELEMENT_STRING&) { return round_to_float(econ_mach * 1000.0); }
double vref20_value(const ELEMENT_STRING&) { return vref20; }
double vref25_value(const ELEMENT_STRING&) { return vref25; }
double vref30_value(const ELEMENT_STRING&) { return vref30; }
double wind_comp_value(const ELEMENT_STRING&) { return wind_comp; }
// 32-bit arithmetic, as the crosswind is held: a crosswind past the integer
// range (which holds the most negative integer) wraps round to the top.
double xwind_less_ten(const ELEMENT_STRING&) { return double(wrapping_add(xwind, -10)); }
double max_epr_value(const ELEMENT_STRING&) { return MAX_EPR; }

// The shown speed is what other gauges get as well. Before the first draw no
// flap setting is known and the line falls back on its own (empty) source.
double takeoff_speed(int32_t table_speed, int32_t& shown, const ELEMENT_STRING& line) {
    const int32_t* correction = flap_correction_for(flap_sel);
    const double value = correction ? double(table_speed + *correction) : own_value(line);
    shown = truncate_to_int(value);
    return value;
}
double takeoff_v1(const ELEMENT_STRING& line) { return takeoff_speed(v1, fmcv1, line); }
double takeoff_vr(const ELEMENT_STRING& line) { return takeoff_speed(vr, fmcvr, line); }
double takeoff_v2(const ELEMENT_STRING& line) { return takeoff_speed(v2, fmcv2, line); }

// ---- display lines ---------------------------------------------------------

struct DisplayLine {
    const char* name;    // the line's element name
    PIXPOINT position;
    int32_t width;
    uint32_t colour;
    MODULE_VAR source;   // the line's own source variable
    PageSet pages;
    bool needs_power;    // shown only while the display has power as well
    const char* format;
    double (*value)(const ELEMENT_STRING& line);
};

// One row per display line, in line order. The lines up to the wind
// component are drawn under the T patch, the rest over it.
constexpr DisplayLine display_lines[] = {
    // FUEL
    {"fuel", {62, 85}, 250, PERF_GREEN, FUEL_WEIGHT, on(PERF_INIT), false, "%4.1f", own_fuel},
    // ZFW
    {"zfw", {54, 110}, 258, PERF_GREEN, NONE, on(PERF_INIT), false, "%.1f", zfw_value},
    // GROSS WT
    {"gross_wt", {54, 60}, 258, PERF_GREEN, FUEL_WEIGHT, on(PERF_INIT, APPROACH_REF), false, "%.1f", own_gross_weight},
    // RESERVES
    {"reserves", {70, 135}, 242, PERF_GREEN, NONE, on(PERF_INIT), false, "%.1f", reserves_value},
    // COST INDEX
    {"cost_index", {62, 160}, 250, PERF_GREEN, NONE, on(PERF_INIT), false, "%.0f", cost_index_value},
    // CRZ ALT
    {"perf_crz_alt", {217, 60}, 95, SCREEN_GREEN, NONE, on(PERF_INIT), false, "%5.0f", crz_alt_value},
    // CRZ ALT
    {"econ_crz_alt", {54, 60}, 258, SCREEN_GREEN, NONE, on(ECON_CLB, ECON_CRZ), false, "%5.0f", crz_alt_value},
    // WIND, direction
    {"wind_direction", {123, 60}, 189, SCREEN_GREEN, WIND_DIRECTION, on(PROGRESS), false, "%03.0f", own_value},
    // WIND, speed
    {"wind_speed", {165, 60}, 147, SCREEN_GREEN, WIND_SPEED, on(PROGRESS), false, "%02.0f", own_value},
    // SAT
    {"sat", {222, 110}, 90, SCREEN_GREEN, OUTSIDE_TEMP, on(PROGRESS), false, "%3.0f", own_value},
    // TAS
    {"tas", {54, 110}, 258, SCREEN_GREEN, NONE, on(PROGRESS), false, "%3.0f", tas_value},
    // FUEL QTY TOTALIZER
    {"fuel_totalizer", {54, 185}, 258, SCREEN_GREEN, FUEL_WEIGHT, on(PROGRESS), false, "%4.1f", own_fuel},
    // FUEL QTY CALCULATED
    {"fuel_calculated", {230, 185}, 82, SCREEN_GREEN, FUEL_WEIGHT, on(PROGRESS), false, "%4.1f", own_fuel_calculated},
    // FUEL USED TOT
    {"fuel_used", {147, 135}, 165, SCREEN_GREEN, NONE, on(PROGRESS), false, "%4.1f", fuel_used_value},
    // FUEL USED L
    {"fuel_used_l", {62, 135}, 250, SCREEN_GREEN, NONE, on(PROGRESS), false, "%4.1f", fuel_used_l_value},
    // FUEL USED R
    {"fuel_used_r", {225, 135}, 87, SCREEN_GREEN, NONE, on(PROGRESS), false, "%4.1f", fuel_used_r_value},
    // GW
    {"takeoff_gw", {127, 135}, 185, SCREEN_GREEN, FUEL_WEIGHT, on(TAKEOFF_REF), false, "%5.1f", own_gross_weight},
    // FLAPS
    {"flaps", {142, 85}, 170, SCREEN_GREEN, NONE, on(TAKEOFF_REF), false, "%2.0f", flaps_value},
    // ACTUAL WIND, direction
    {"actual_wind_direction", {192, 110}, 120, SCREEN_GREEN, WIND_DIRECTION, on(ECON_CRZ), false, "%03.0f", own_value},
    // ACTUAL WIND, speed
    {"actual_wind_speed", {234, 110}, 78, SCREEN_GREEN, WIND_SPEED, on(ECON_CRZ), false, "%02.0f", own_value},
    // GMT, hour
    {"gmt_hour", {54, 160}, 258, SCREEN_GREEN, GMT_HOUR, on(POS_INIT), false, "%02.0f:", own_value},
    // GMT, minute
    {"gmt_minute", {77, 160}, 235, SCREEN_GREEN, GMT_MINUTE, on(POS_INIT), false, "%02.0f", own_value},
    // ECON SPD
    {"econ_spd", {62, 85}, 250, SCREEN_GREEN, NONE, on(ECON_CLB, ECON_DES), false, "290/.%03.0f", econ_thousandths},
    // ECON SPD
    {"econ_crz_spd", {62, 85}, 250, SCREEN_GREEN, NONE, on(ECON_CRZ), false, ".%.0f", econ_thousandths},
    // V1
    {"v1", {215, 85}, 97, SCREEN_GREEN, NONE, on(TAKEOFF_REF), false, "%3.0f", takeoff_v1},
    // VR
    {"vr", {215, 110}, 97, SCREEN_GREEN, NONE, on(TAKEOFF_REF), false, "%3.0f", takeoff_vr},
    // V2
    {"v2", {215, 135}, 97, SCREEN_GREEN, NONE, on(TAKEOFF_REF), false, "%3.0f", takeoff_v2},
    // VREF flaps 20
    {"vref20", {215, 60}, 97, SCREEN_GREEN, NONE, on(APPROACH_REF), false, "%3.0f", vref20_value},
    // VREF flaps 25
    {"vref25", {215, 85}, 97, SCREEN_GREEN, NONE, on(APPROACH_REF), false, "%3.0f", vref25_value},
    // VREF flaps 30
    {"vref30", {215, 110}, 97, SCREEN_GREEN, NONE, on(APPROACH_REF), false, "%3.0f", vref30_value},
    // H/WIND or T/WIND
    {"wind_component", {62, 60}, 250, SCREEN_GREEN, NONE, on(PROGRESS), false, "%3.0f", wind_comp_value},
    // X/WIND
    {"crosswind", {222, 60}, 90, SCREEN_GREEN, NONE, on(PROGRESS), false, "%3.0f", xwind_less_ten},
    // MAX EPR
    {"max_epr", {217, 60}, 95, SCREEN_GREEN, NONE, on(TAKEOFF_REF), true, "%.2f", max_epr_value},
};

constexpr int LINE_COUNT = GAUGE_COUNT_OF(display_lines);
constexpr int LINES_UNDER_T_PATCH = 31;

double update_line(const DisplayLine& line, ELEMENT_STRING* element) {
    const double value = line.value(*element);
    show_when(element->header, page_in(line.pages) && (!line.needs_power || power_state == 1));
    print_text(element, line.format, value);
    return value;
}

template <int N>
double line_cb(ELEMENT_STRING* element) {
    static_assert(N >= 1 && N <= LINE_COUNT);
    return update_line(display_lines[N - 1], element);
}

// ---- page images -----------------------------------------------------------

struct PageImage {
    Page page;
    int32_t bitmap;
    const char* name;    // the image's element name
    const char* title;   // the page's title as its heading reads; the host names the page shown by it
};

// One row per page, in the order the images are drawn.
constexpr PageImage page_images[] = {
    {INIT_REF_INDEX, BMP_PAGE_INIT_REF_INDEX, "page_init_ref_index", "INIT/REF INDEX"},
    {APPROACH_REF, BMP_PAGE_APPROACH_REF, "page_approach_ref", "APPROACH REF"},
    {TAKEOFF_REF, BMP_PAGE_TAKEOFF_REF, "page_takeoff_ref", "TAKEOFF REF"},
    {PERF_INIT, BMP_PAGE_PERF_INIT, "page_perf_init", "PERF INIT"},
    {POS_INIT, BMP_PAGE_POS_INIT, "page_pos_init", "POS INIT"},
    {PROGRESS, BMP_PAGE_PROGRESS, "page_progress", "PROGRESS"},
    {IDENT, BMP_PAGE_IDENT, "page_ident", "IDENT"},
    {ECON_CLB, BMP_PAGE_ECON_CLB, "page_econ_clb", "ECON CLB"},
    {ECON_CRZ, BMP_PAGE_ECON_CRZ, "page_econ_crz", "ECON CRZ"},
    {ECON_DES, BMP_PAGE_ECON_DES, "page_econ_des", "ECON DES"},
};
static_assert(GAUGE_COUNT_OF(page_images) == PAGE_COUNT, "every page has its image");

// ---- icons -----------------------------------------------------------------

template <Page P>
double page_icon_cb(ELEMENT_ICON*) { return page == P ? 1.0 : 0.0; }

// State 0 puts the T over the H: the wind is behind or calm.
double t_patch_cb(ELEMENT_ICON*) { return page == PROGRESS ? headwind : 1; }

// Read live at draw time, not the copy the update took.
double screen_cover_cb(ELEMENT_ICON*) { return named_value(power); }

// ---- declarations ----------------------------------------------------------

constexpr ELEMENT_ICON page_image(int32_t resource, ICON_UPDATE_CALLBACK cb) {
    return icon(resource, SCREEN_ORIGIN, no_var(), cb, TWO_STATES);
}

constexpr auto page_image_rows() {
    return element_run<0, GAUGE_COUNT_OF(page_images)>([](auto n) {
        const PageImage& p = page_images[n];
        return element(p.name, p.title, page_image(p.bitmap, page_icon_cb<page_images[n].page>));
    });
}

// Display lines FIRST to LAST (1-based), in line order, as rows of the chain.
template <int FIRST, int LAST>
constexpr auto display_line_rows() {
    static_assert(FIRST >= 1 && LAST <= LINE_COUNT);
    return element_run<FIRST, LAST - FIRST + 1>([](auto n) {
        const DisplayLine& line = display_lines[n - 1];
        return element(line.name, string_box(line.position, {line.width, LINE_HEIGHT}, line.colour, NO_BACKGROUND,
                                             COURIER_STYLE, line.source, line_cb<n>));
    });
}

// In drawing order, each over the ones before it.
constexpr auto chain = element_chain(
    // the bezel with the screen frame and the keys
    element("bezel", static_image(BMP_BEZEL, GAUGE_ORIGIN)),
    // one page image each, shown while its page is
    page_image_rows(),
    display_line_rows<1, LINES_UNDER_T_PATCH>(),
    // T over the H of H/WIND while the wind is behind
    element("t_patch", page_image(BMP_T_PATCH, t_patch_cb)),
    display_line_rows<LINES_UNDER_T_PATCH + 1, LINE_COUNT>(),
    // dark screen while the display has no power
    element("screen_cover", icon(BMP_SCREEN_COVER, GAUGE_ORIGIN, no_var(), screen_cover_cb, TWO_STATES)));

constinit GaugeDeclaration<decltype(chain)> gauge = declare_gauge(&gauge, "qcdu", chain, mouse.rects, gauge_service);

}  // namespace
}  // namespace qcdu

GAUGE_MODULE(qcdu::gauge.header, qcdu::chain);
