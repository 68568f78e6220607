// The bezel's mouse areas. Every key acts whether or not the screen has
// power, so entries made in the dark show when it returns.
#include "qcdu.h"

namespace qcdu {
namespace {

// The line-select keys that lead back to the index: only the pages whose
// artwork carries an INDEX prompt.
constexpr PageSet INDEX_PROMPT_PAGES = on(APPROACH_REF) | on(IDENT) | on(PERF_INIT) | on(POS_INIT) | on(TAKEOFF_REF);
constexpr PageSet ECON_CRZ_ALT_PAGES = on(ECON_CLB, ECON_CRZ);

constexpr int32_t ZFW_STEP = 1;         // thousand pounds
constexpr int32_t CRZ_ALT_STEP = 1000;  // feet

void turn_page(PageSet from, Page to_page) {
    if (page_in(from)) page = to_page;
}

void step_entry(PageSet pages, int32_t& entry, int32_t step) {
    if (page_in(pages)) entry = wrapping_add(entry, step);
}

// One click makes both checks in order; the second sees the first's result,
// and the order is what keeps a click to a single step.
struct FLAP_STEP {
    int32_t from;
    int32_t to;
};
const FLAP_STEP flaps_up_steps[] = {{15, 20}, {5, 15}};
const FLAP_STEP flaps_down_steps[] = {{15, 5}, {20, 15}};

template <int N>
void step_flaps(const FLAP_STEP (&steps)[N]) {
    if (page != TAKEOFF_REF) return;
    for (const FLAP_STEP& step : steps)
        if (flap_sel == step.from) flap_sel = step.to;
}

int32_t prog_key(PIXPOINT*, uint32_t) { turn_page(ANY_PAGE, PROGRESS); return 0; }
int32_t menu_key(PIXPOINT*, uint32_t) { turn_page(ANY_PAGE, INIT_REF_INDEX); return 0; }
int32_t lsk_6l(PIXPOINT*, uint32_t) { turn_page(INDEX_PROMPT_PAGES, INIT_REF_INDEX); return 0; }
int32_t lsk_2l(PIXPOINT*, uint32_t) { turn_page(on(INIT_REF_INDEX), POS_INIT); return 0; }
int32_t lsk_3l(PIXPOINT*, uint32_t) { turn_page(on(INIT_REF_INDEX), PERF_INIT); return 0; }
int32_t lsk_4l(PIXPOINT*, uint32_t) { turn_page(on(INIT_REF_INDEX), TAKEOFF_REF); return 0; }
int32_t lsk_5l(PIXPOINT*, uint32_t) { turn_page(on(INIT_REF_INDEX), APPROACH_REF); return 0; }

int32_t lsk_6r(PIXPOINT*, uint32_t) {
    turn_page(on(IDENT), POS_INIT);
    turn_page(on(PERF_INIT), TAKEOFF_REF);
    return 0;
}

int32_t zfw_down(PIXPOINT*, uint32_t) { step_entry(on(PERF_INIT), zfw, -ZFW_STEP); return 0; }
int32_t zfw_up(PIXPOINT*, uint32_t) { step_entry(on(PERF_INIT), zfw, ZFW_STEP); return 0; }
int32_t perf_crz_alt_down(PIXPOINT*, uint32_t) { step_entry(on(PERF_INIT), crz_alt, -CRZ_ALT_STEP); return 0; }
int32_t perf_crz_alt_up(PIXPOINT*, uint32_t) { step_entry(on(PERF_INIT), crz_alt, CRZ_ALT_STEP); return 0; }
int32_t econ_crz_alt_down(PIXPOINT*, uint32_t) { step_entry(ECON_CRZ_ALT_PAGES, crz_alt, -CRZ_ALT_STEP); return 0; }
int32_t econ_crz_alt_up(PIXPOINT*, uint32_t) { step_entry(ECON_CRZ_ALT_PAGES, crz_alt, CRZ_ALT_STEP); return 0; }

int32_t lsk_1l(PIXPOINT*, uint32_t) { turn_page(on(INIT_REF_INDEX), IDENT); return 0; }
int32_t clb_key(PIXPOINT*, uint32_t) { turn_page(ANY_PAGE, ECON_CLB); return 0; }
int32_t crz_key(PIXPOINT*, uint32_t) { turn_page(ANY_PAGE, ECON_CRZ); return 0; }
int32_t des_key(PIXPOINT*, uint32_t) { turn_page(ANY_PAGE, ECON_DES); return 0; }

int32_t fuel_used_reset(PIXPOINT*, uint32_t) {
    if (page == PROGRESS) capture_fuel_refs();
    return 0;
}

int32_t flaps_up(PIXPOINT*, uint32_t) { step_flaps(flaps_up_steps); return 0; }
int32_t flaps_down(PIXPOINT*, uint32_t) { step_flaps(flaps_down_steps); return 0; }

}  // namespace

// In the bezel's order. The CRZ ALT and FLAPS arrow pairs share a pixel column
// where their boxes touch.
MOUSERECT mouse_rects[] = {
    mouse_parent(),
    mouse_child({192, 262, 35, 22}, CURSOR_HAND, prog_key),
    mouse_child({37, 232, 34, 23}, CURSOR_HAND, menu_key),
    mouse_child({5, 180, 17, 16}, CURSOR_HAND, lsk_6l),
    mouse_child({4, 84, 18, 14}, CURSOR_HAND, lsk_2l),
    mouse_child({5, 108, 17, 15}, CURSOR_HAND, lsk_3l),
    mouse_child({5, 133, 17, 14}, CURSOR_HAND, lsk_4l),
    mouse_child({5, 156, 17, 16}, CURSOR_HAND, lsk_5l),
    mouse_child({288, 182, 19, 15}, CURSOR_HAND, lsk_6r),
    mouse_child({54, 113, 23, 13}, CURSOR_DOWNARROW, zfw_down),
    mouse_child({78, 113, 22, 13}, CURSOR_UPARROW, zfw_up),
    mouse_child({215, 61, 27, 14}, CURSOR_DOWNARROW, perf_crz_alt_down),
    mouse_child({241, 59, 23, 18}, CURSOR_UPARROW, perf_crz_alt_up),
    mouse_child({54, 61, 21, 14}, CURSOR_DOWNARROW, econ_crz_alt_down),
    mouse_child({76, 61, 25, 15}, CURSOR_UPARROW, econ_crz_alt_up),
    mouse_child({4, 58, 18, 15}, CURSOR_HAND, lsk_1l),
    mouse_child({116, 234, 30, 20}, CURSOR_HAND, clb_key),
    mouse_child({155, 233, 31, 20}, CURSOR_HAND, crz_key),
    mouse_child({194, 233, 31, 21}, CURSOR_HAND, des_key),
    mouse_child({123, 129, 77, 8}, CURSOR_NONE, fuel_used_reset),  // the FUEL USED label
    mouse_child({150, 78, 24, 22}, CURSOR_UPARROW, flaps_up),
    mouse_child({132, 77, 20, 23}, CURSOR_DOWNARROW, flaps_down),
    mouse_end_parent(),
    mouse_end_table(),
};

}  // namespace qcdu
