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

// ---- line values -----------------------------------------------------------

// Token and float values are shown at 32-bit float precision; integers exactly.
double own_token(const ELEMENT_STRING& line) { return line.source_var[0].var_value.n; }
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
double fuel_used_value(const ELEMENT_STRING&) { return fuel_used; }
double fuel_used_l_value(const ELEMENT_STRING&) { return fuel_used_l; }
double fuel_used_r_value(const ELEMENT_STRING&) { return fuel_used_r; }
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

struct DISPLAY_LINE {
    PIXPOINT position;
    int32_t width;
    uint32_t colour;
    int32_t token;       // the line's own source variable; 0 for none
    PageSet pages;
    bool needs_power;    // shown only while the display has power as well
    const char* format;
    double (*value)(const ELEMENT_STRING& line);
};

// One row per display line, in line order.
constexpr DISPLAY_LINE display_lines[] = {
    // 1: FUEL
    {{62, 85}, 250, PERF_GREEN, TOKEN_FUEL_WEIGHT, on(PERF_INIT), false, "%4.1f", own_fuel},
    // 2: ZFW
    {{54, 110}, 258, PERF_GREEN, 0, on(PERF_INIT), false, "%.1f", zfw_value},
    // 3: GROSS WT
    {{54, 60}, 258, PERF_GREEN, TOKEN_FUEL_WEIGHT, on(PERF_INIT, APPROACH_REF), false, "%.1f", own_gross_weight},
    // 4: RESERVES
    {{70, 135}, 242, PERF_GREEN, 0, on(PERF_INIT), false, "%.1f", reserves_value},
    // 5: COST INDEX
    {{62, 160}, 250, PERF_GREEN, 0, on(PERF_INIT), false, "%.0f", cost_index_value},
    // 6: CRZ ALT
    {{217, 60}, 95, SCREEN_GREEN, 0, on(PERF_INIT), false, "%5.0f", crz_alt_value},
    // 7: CRZ ALT
    {{54, 60}, 258, SCREEN_GREEN, 0, on(ECON_CLB, ECON_CRZ), false, "%5.0f", crz_alt_value},
    // 8: WIND, direction
    {{123, 60}, 189, SCREEN_GREEN, TOKEN_WIND_DIRECTION, on(PROGRESS), false, "%03.0f", own_value},
    // 9: WIND, speed
    {{165, 60}, 147, SCREEN_GREEN, TOKEN_WIND_SPEED, on(PROGRESS), false, "%02.0f", own_value},
    // 10: SAT
    {{222, 110}, 90, SCREEN_GREEN, TOKEN_OUTSIDE_TEMP, on(PROGRESS), false, "%3.0f", own_value},
    // 11: TAS
    {{54, 110}, 258, SCREEN_GREEN, 0, on(PROGRESS), false, "%3.0f", tas_value},
    // 12: FUEL QTY TOTALIZER
    {{54, 185}, 258, SCREEN_GREEN, TOKEN_FUEL_WEIGHT, on(PROGRESS), false, "%4.1f", own_fuel},
    // 13: FUEL QTY CALCULATED
    {{230, 185}, 82, SCREEN_GREEN, TOKEN_FUEL_WEIGHT, on(PROGRESS), false, "%4.1f", own_fuel_calculated},
    // 14: FUEL USED TOT
    {{147, 135}, 165, SCREEN_GREEN, 0, on(PROGRESS), false, "%4.1f", fuel_used_value},
    // 15: FUEL USED L
    {{62, 135}, 250, SCREEN_GREEN, 0, on(PROGRESS), false, "%4.1f", fuel_used_l_value},
    // 16: FUEL USED R
    {{225, 135}, 87, SCREEN_GREEN, 0, on(PROGRESS), false, "%4.1f", fuel_used_r_value},
    // 17: GW
    {{127, 135}, 185, SCREEN_GREEN, TOKEN_FUEL_WEIGHT, on(TAKEOFF_REF), false, "%5.1f", own_gross_weight},
    // 18: FLAPS
    {{142, 85}, 170, SCREEN_GREEN, 0, on(TAKEOFF_REF), false, "%2.0f", flaps_value},
    // 19: ACTUAL WIND, direction
    {{192, 110}, 120, SCREEN_GREEN, TOKEN_WIND_DIRECTION, on(ECON_CRZ), false, "%03.0f", own_value},
    // 20: ACTUAL WIND, speed
    {{234, 110}, 78, SCREEN_GREEN, TOKEN_WIND_SPEED, on(ECON_CRZ), false, "%02.0f", own_value},
    // 21: GMT, hour
    {{54, 160}, 258, SCREEN_GREEN, TOKEN_GMT_HOUR, on(POS_INIT), false, "%02.0f:", own_value},
    // 22: GMT, minute
    {{77, 160}, 235, SCREEN_GREEN, TOKEN_GMT_MINUTE, on(POS_INIT), false, "%02.0f", own_value},
    // 23: ECON SPD
    {{62, 85}, 250, SCREEN_GREEN, 0, on(ECON_CLB, ECON_DES), false, "290/.%03.0f", econ_thousandths},
    // 24: ECON SPD
    {{62, 85}, 250, SCREEN_GREEN, 0, on(ECON_CRZ), false, ".%.0f", econ_thousandths},
    // 25: V1
    {{215, 85}, 97, SCREEN_GREEN, 0, on(TAKEOFF_REF), false, "%3.0f", takeoff_v1},
    // 26: VR
    {{215, 110}, 97, SCREEN_GREEN, 0, on(TAKEOFF_REF), false, "%3.0f", takeoff_vr},
    // 27: V2
    {{215, 135}, 97, SCREEN_GREEN, 0, on(TAKEOFF_REF), false, "%3.0f", takeoff_v2},
    // 28: VREF flaps 20
    {{215, 60}, 97, SCREEN_GREEN, 0, on(APPROACH_REF), false, "%3.0f", vref20_value},
    // 29: VREF flaps 25
    {{215, 85}, 97, SCREEN_GREEN, 0, on(APPROACH_REF), false, "%3.0f", vref25_value},
    // 30: VREF flaps 30
    {{215, 110}, 97, SCREEN_GREEN, 0, on(APPROACH_REF), false, "%3.0f", vref30_value},
    // 31: H/WIND or T/WIND
    {{62, 60}, 250, SCREEN_GREEN, 0, on(PROGRESS), false, "%3.0f", wind_comp_value},
    // 32: X/WIND
    {{222, 60}, 90, SCREEN_GREEN, 0, on(PROGRESS), false, "%3.0f", xwind_less_ten},
    // 33: MAX EPR
    {{217, 60}, 95, SCREEN_GREEN, 0, on(TAKEOFF_REF), true, "%.2f", max_epr_value},
};

double update_line(const DISPLAY_LINE& line, ELEMENT_STRING* element) {
    const double value = line.value(*element);
    show_when(element->header, page_in(line.pages) && (!line.needs_power || power_state == 1));
    print_text(element, line.format, value);
    return value;
}

template <int N>
double line_cb(ELEMENT_STRING* element) {
    static_assert(N >= 1 && N <= GAUGE_COUNT_OF(display_lines));
    return update_line(display_lines[N - 1], element);
}

// ---- icons -----------------------------------------------------------------

template <Page P>
double page_icon_cb(ELEMENT_ICON*) { return page == P ? 1.0 : 0.0; }

// State 0 puts the T over the H: the wind is behind or calm.
double t_patch_cb(ELEMENT_ICON*) { return page == PROGRESS ? headwind : 1; }

// Read live at draw time, not the copy the update took.
double screen_cover_cb(ELEMENT_ICON*) { return named_value(power); }

// ---- declarations ----------------------------------------------------------

extern ELEMENT_STATIC_IMAGE bezel;
ELEMENT_HEADER* root_element = &bezel.header;
GAUGEHDR gauge = gauge_header("qcdu", &root_element, mouse_rects, gauge_service);

template <int N>
constexpr ELEMENT_STRING display_line(ELEMENT_HEADER** next) {
    const DISPLAY_LINE& line = display_lines[N - 1];
    return string_box(line.position, {line.width, LINE_HEIGHT}, line.colour, NO_BACKGROUND, COURIER_STYLE,
                      token_var(line.token), line_cb<N>, &gauge, next);
}

template <Page P>
constexpr ELEMENT_ICON page_icon(int32_t resource, ELEMENT_HEADER** next) {
    return icon(resource, SCREEN_ORIGIN, no_var(), page_icon_cb<P>, TWO_STATES, &gauge, next);
}

extern ELEMENT_ICON page_init_ref_index, page_approach_ref, page_takeoff_ref, page_perf_init, page_pos_init,
                    page_progress, page_ident, page_econ_clb, page_econ_crz, page_econ_des, t_patch, screen_cover;
extern ELEMENT_STRING line_1, line_2, line_3, line_4, line_5, line_6, line_7, line_8, line_9, line_10, line_11,
                      line_12, line_13, line_14, line_15, line_16, line_17, line_18, line_19, line_20, line_21,
                      line_22, line_23, line_24, line_25, line_26, line_27, line_28, line_29, line_30, line_31,
                      line_32, line_33;

ELEMENT_HEADER* after_bezel[] = {&page_init_ref_index.header, nullptr};
ELEMENT_HEADER* after_page_init_ref_index[] = {&page_approach_ref.header, nullptr};
ELEMENT_HEADER* after_page_approach_ref[] = {&page_takeoff_ref.header, nullptr};
ELEMENT_HEADER* after_page_takeoff_ref[] = {&page_perf_init.header, nullptr};
ELEMENT_HEADER* after_page_perf_init[] = {&page_pos_init.header, nullptr};
ELEMENT_HEADER* after_page_pos_init[] = {&page_progress.header, nullptr};
ELEMENT_HEADER* after_page_progress[] = {&page_ident.header, nullptr};
ELEMENT_HEADER* after_page_ident[] = {&page_econ_clb.header, nullptr};
ELEMENT_HEADER* after_page_econ_clb[] = {&page_econ_crz.header, nullptr};
ELEMENT_HEADER* after_page_econ_crz[] = {&page_econ_des.header, nullptr};
ELEMENT_HEADER* after_page_econ_des[] = {&line_1.header, nullptr};
ELEMENT_HEADER* after_line_1[] = {&line_2.header, nullptr};
ELEMENT_HEADER* after_line_2[] = {&line_3.header, nullptr};
ELEMENT_HEADER* after_line_3[] = {&line_4.header, nullptr};
ELEMENT_HEADER* after_line_4[] = {&line_5.header, nullptr};
ELEMENT_HEADER* after_line_5[] = {&line_6.header, nullptr};
ELEMENT_HEADER* after_line_6[] = {&line_7.header, nullptr};
ELEMENT_HEADER* after_line_7[] = {&line_8.header, nullptr};
ELEMENT_HEADER* after_line_8[] = {&line_9.header, nullptr};
ELEMENT_HEADER* after_line_9[] = {&line_10.header, nullptr};
ELEMENT_HEADER* after_line_10[] = {&line_11.header, nullptr};
ELEMENT_HEADER* after_line_11[] = {&line_12.header, nullptr};
ELEMENT_HEADER* after_line_12[] = {&line_13.header, nullptr};
ELEMENT_HEADER* after_line_13[] = {&line_14.header, nullptr};
ELEMENT_HEADER* after_line_14[] = {&line_15.header, nullptr};
ELEMENT_HEADER* after_line_15[] = {&line_16.header, nullptr};
ELEMENT_HEADER* after_line_16[] = {&line_17.header, nullptr};
ELEMENT_HEADER* after_line_17[] = {&line_18.header, nullptr};
ELEMENT_HEADER* after_line_18[] = {&line_19.header, nullptr};
ELEMENT_HEADER* after_line_19[] = {&line_20.header, nullptr};
ELEMENT_HEADER* after_line_20[] = {&line_21.header, nullptr};
ELEMENT_HEADER* after_line_21[] = {&line_22.header, nullptr};
ELEMENT_HEADER* after_line_22[] = {&line_23.header, nullptr};
ELEMENT_HEADER* after_line_23[] = {&line_24.header, nullptr};
ELEMENT_HEADER* after_line_24[] = {&line_25.header, nullptr};
ELEMENT_HEADER* after_line_25[] = {&line_26.header, nullptr};
ELEMENT_HEADER* after_line_26[] = {&line_27.header, nullptr};
ELEMENT_HEADER* after_line_27[] = {&line_28.header, nullptr};
ELEMENT_HEADER* after_line_28[] = {&line_29.header, nullptr};
ELEMENT_HEADER* after_line_29[] = {&line_30.header, nullptr};
ELEMENT_HEADER* after_line_30[] = {&line_31.header, nullptr};
ELEMENT_HEADER* after_line_31[] = {&t_patch.header, nullptr};
ELEMENT_HEADER* after_t_patch[] = {&line_32.header, nullptr};
ELEMENT_HEADER* after_line_32[] = {&line_33.header, nullptr};
ELEMENT_HEADER* after_line_33[] = {&screen_cover.header, nullptr};

}  // namespace
}  // namespace qcdu

GAUGE_NO_FAILURES;

namespace qcdu {
namespace {

// 1: the bezel with the screen frame and the keys
ELEMENT_STATIC_IMAGE bezel = static_image(BMP_BEZEL, GAUGE_ORIGIN, &gauge, after_bezel);
// 2: INIT/REF INDEX page image
ELEMENT_ICON page_init_ref_index = page_icon<INIT_REF_INDEX>(BMP_PAGE_INIT_REF_INDEX, after_page_init_ref_index);
// 3: APPROACH REF page image
ELEMENT_ICON page_approach_ref = page_icon<APPROACH_REF>(BMP_PAGE_APPROACH_REF, after_page_approach_ref);
// 4: TAKEOFF REF page image
ELEMENT_ICON page_takeoff_ref = page_icon<TAKEOFF_REF>(BMP_PAGE_TAKEOFF_REF, after_page_takeoff_ref);
// 5: PERF INIT page image
ELEMENT_ICON page_perf_init = page_icon<PERF_INIT>(BMP_PAGE_PERF_INIT, after_page_perf_init);
// 6: POS INIT page image
ELEMENT_ICON page_pos_init = page_icon<POS_INIT>(BMP_PAGE_POS_INIT, after_page_pos_init);
// 7: PROGRESS page image
ELEMENT_ICON page_progress = page_icon<PROGRESS>(BMP_PAGE_PROGRESS, after_page_progress);
// 8: IDENT page image
ELEMENT_ICON page_ident = page_icon<IDENT>(BMP_PAGE_IDENT, after_page_ident);
// 9: ECON CLB page image
ELEMENT_ICON page_econ_clb = page_icon<ECON_CLB>(BMP_PAGE_ECON_CLB, after_page_econ_clb);
// 10: ECON CRZ page image
ELEMENT_ICON page_econ_crz = page_icon<ECON_CRZ>(BMP_PAGE_ECON_CRZ, after_page_econ_crz);
// 11: ECON DES page image
ELEMENT_ICON page_econ_des = page_icon<ECON_DES>(BMP_PAGE_ECON_DES, after_page_econ_des);
// 12: line 1, FUEL
ELEMENT_STRING line_1 = display_line<1>(after_line_1);
// 13: line 2, ZFW
ELEMENT_STRING line_2 = display_line<2>(after_line_2);
// 14: line 3, GROSS WT
ELEMENT_STRING line_3 = display_line<3>(after_line_3);
// 15: line 4, RESERVES
ELEMENT_STRING line_4 = display_line<4>(after_line_4);
// 16: line 5, COST INDEX
ELEMENT_STRING line_5 = display_line<5>(after_line_5);
// 17: line 6, CRZ ALT (PERF INIT)
ELEMENT_STRING line_6 = display_line<6>(after_line_6);
// 18: line 7, CRZ ALT (ECON CLB, ECON CRZ)
ELEMENT_STRING line_7 = display_line<7>(after_line_7);
// 19: line 8, WIND direction
ELEMENT_STRING line_8 = display_line<8>(after_line_8);
// 20: line 9, WIND speed
ELEMENT_STRING line_9 = display_line<9>(after_line_9);
// 21: line 10, SAT
ELEMENT_STRING line_10 = display_line<10>(after_line_10);
// 22: line 11, TAS
ELEMENT_STRING line_11 = display_line<11>(after_line_11);
// 23: line 12, FUEL QTY TOTALIZER
ELEMENT_STRING line_12 = display_line<12>(after_line_12);
// 24: line 13, FUEL QTY CALCULATED
ELEMENT_STRING line_13 = display_line<13>(after_line_13);
// 25: line 14, FUEL USED TOT
ELEMENT_STRING line_14 = display_line<14>(after_line_14);
// 26: line 15, FUEL USED L
ELEMENT_STRING line_15 = display_line<15>(after_line_15);
// 27: line 16, FUEL USED R
ELEMENT_STRING line_16 = display_line<16>(after_line_16);
// 28: line 17, GW (TAKEOFF REF)
ELEMENT_STRING line_17 = display_line<17>(after_line_17);
// 29: line 18, FLAPS
ELEMENT_STRING line_18 = display_line<18>(after_line_18);
// 30: line 19, ACTUAL WIND direction
ELEMENT_STRING line_19 = display_line<19>(after_line_19);
// 31: line 20, ACTUAL WIND speed
ELEMENT_STRING line_20 = display_line<20>(after_line_20);
// 32: line 21, GMT hour
ELEMENT_STRING line_21 = display_line<21>(after_line_21);
// 33: line 22, GMT minute
ELEMENT_STRING line_22 = display_line<22>(after_line_22);
// 34: line 23, ECON SPD (ECON CLB, ECON DES)
ELEMENT_STRING line_23 = display_line<23>(after_line_23);
// 35: line 24, ECON SPD (ECON CRZ)
ELEMENT_STRING line_24 = display_line<24>(after_line_24);
// 36: line 25, V1
ELEMENT_STRING line_25 = display_line<25>(after_line_25);
// 37: line 26, VR
ELEMENT_STRING line_26 = display_line<26>(after_line_26);
// 38: line 27, V2
ELEMENT_STRING line_27 = display_line<27>(after_line_27);
// 39: line 28, VREF 20
ELEMENT_STRING line_28 = display_line<28>(after_line_28);
// 40: line 29, VREF 25
ELEMENT_STRING line_29 = display_line<29>(after_line_29);
// 41: line 30, VREF 30
ELEMENT_STRING line_30 = display_line<30>(after_line_30);
// 42: line 31, H/WIND or T/WIND
ELEMENT_STRING line_31 = display_line<31>(after_line_31);
// 43: T over the H of H/WIND while the wind is behind
ELEMENT_ICON t_patch = icon(BMP_T_PATCH, SCREEN_ORIGIN, no_var(), t_patch_cb, TWO_STATES, &gauge, after_t_patch);
// 44: line 32, X/WIND
ELEMENT_STRING line_32 = display_line<32>(after_line_32);
// 45: line 33, MAX EPR
ELEMENT_STRING line_33 = display_line<33>(after_line_33);
// 46: dark screen while the display has no power
ELEMENT_ICON screen_cover =
    icon(BMP_SCREEN_COVER, GAUGE_ORIGIN, no_var(), screen_cover_cb, TWO_STATES, &gauge, nullptr);

}  // namespace
}  // namespace qcdu

GAUGE_MODULE(qcdu::gauge);
