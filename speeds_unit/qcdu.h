// Flight management and speeds unit: the state the service callback keeps,
// the keys change and the display lines show. The speed tables, the cycle,
// the display chain and the keys each live in their own file.
#pragma once

#include "gauge_frame.h"

namespace qcdu {

// ---- pages -------------------------------------------------------------------

// Zero is no page at all: nothing is shown until the first draw picks the index.
// Each page's image and title are a row of page_images (qcdu_display.cpp).
enum Page : int32_t {
    NO_PAGE = 0,
    INIT_REF_INDEX,
    IDENT,
    POS_INIT,
    PERF_INIT,
    TAKEOFF_REF,
    APPROACH_REF,
    PROGRESS,
    ECON_CLB,
    ECON_CRZ,
    ECON_DES,
    PAGE_AFTER_LAST
};
constexpr int PAGE_COUNT = PAGE_AFTER_LAST - INIT_REF_INDEX;

// A set of pages, one bit each.
using PageSet = uint32_t;
constexpr PageSet on(Page p) { return PageSet(1) << p; }
constexpr PageSet on(Page a, Page b) { return on(a) | on(b); }
constexpr PageSet ANY_PAGE = ~PageSet(0);

// ---- state ---------------------------------------------------------------------

extern Page page;
extern int32_t zfw;          // thousands of pounds
extern int32_t crz_alt;      // feet; shown only
extern int32_t flap_sel;     // 5, 15 or 20
extern int32_t gross_wt;     // thousands of pounds, truncated
extern float econ_mach;
extern int32_t sound_speed;  // knots
extern float fuel_ref, fuel_ref_l, fuel_ref_r;     // thousands of pounds at the last reset
extern float fuel_used, fuel_used_l, fuel_used_r;  // thousands of pounds since then
extern int32_t power_state;
extern int32_t wind_comp;    // knots
extern int32_t headwind;     // 1 while ground speed is below the true airspeed
extern int32_t xwind;        // knots
extern int32_t call_80_done, call_v1_done, call_vr_done;
extern int32_t first_draw_done;

inline bool page_in(PageSet pages) { return (pages & on(page)) != 0; }

// Published to the rest of the panel.
extern int32_t v1, vr, v2, vref20, vref25, vref30, tas, to, app, fmcflaps, fmcvr, fmcv1, fmcv2;

// ---- variables -----------------------------------------------------------------

extern MODULE_VAR power, groundspeed, vf;
extern MODULE_VAR fuel_total;      // pounds
extern MODULE_VAR fuel_left_gal;   // US gallons
extern MODULE_VAR fuel_right_gal;  // US gallons

// ---- speed tables ----------------------------------------------------------------

struct WeightBand {
    int32_t up_to;  // heaviest gross weight of the band, thousands of pounds
    int32_t v1, vr, v2, vref20, vref25, vref30;
};
const WeightBand& weight_band_for(int32_t gross_weight);
const WeightBand& lightest_weight_band();

// Null on a band boundary (or for no altitude at all): the target stays.
const float* econ_mach_for(double altitude_ft);

// Null when no band holds the temperature (NaN): the speed of sound stays.
const int32_t* sound_speed_for(double temperature_c);

// Null for a flap setting the table does not know.
const int32_t* flap_correction_for(int32_t flaps);

// ---- cycle and keys --------------------------------------------------------------

void gauge_service(GAUGEHDR* gauge, int32_t service_id, uint32_t extra_data);

// Fuel references from the latest token refresh: fuel used starts again from 0.
void capture_fuel_refs();

inline constexpr size_t MOUSE_AREAS = 21;
extern MouseRecords<MOUSE_AREAS> mouse;

}  // namespace qcdu
