// The bezel's mouse areas. Every key acts whether or not the screen has
// power, so entries made in the dark show when it returns.
#include "qcdu.h"

namespace qcdu {
namespace {

// The line-select keys that lead back to the index: only the pages whose
// artwork carries an INDEX prompt.
constexpr PageSet INDEX_PROMPT_PAGES = on(APPROACH_REF) | on(IDENT) | on(PERF_INIT) | on(POS_INIT) | on(TAKEOFF_REF);
// The ECON pages that show the cruise altitude.
constexpr PageSet ECON_PAGES = on(ECON_CLB, ECON_CRZ);

constexpr int32_t ZFW_STEP = 1;         // thousand pounds
constexpr int32_t CRZ_ALT_STEP = 1000;  // feet

void turn_page(PageSet from, Page to_page) {
    if (page_in(from)) page = to_page;
}

void step_entry(PageSet pages, int32_t* entry, int32_t step) {
    if (page_in(pages)) *entry = wrapping_add(*entry, step);
}

// The prompts of IDENT (to POS INIT) and of PERF INIT (to TAKEOFF REF) sit
// on one key.
void next_page_prompt() {
    turn_page(on(IDENT), POS_INIT);
    turn_page(on(PERF_INIT), TAKEOFF_REF);
}

// One click makes both checks in order; the second sees the first's result,
// and the order is what keeps a click to a single step.
struct FlapStep {
    int32_t from;
    int32_t to;
};
struct FlapSteps {
    FlapStep first, second;
};
constexpr FlapSteps FLAPS_UP = {{15, 20}, {5, 15}};
constexpr FlapSteps FLAPS_DOWN = {{15, 5}, {20, 15}};

void step_flaps(FlapSteps steps) {
    if (page != TAKEOFF_REF) return;
    for (const FlapStep& step : {steps.first, steps.second})
        if (flap_sel == step.from) flap_sel = step.to;
}

void reset_fuel_used() {
    if (page == PROGRESS) capture_fuel_refs();
}

// The key kinds of the bezel: a page key turns to its page from the pages
// it acts on; a step key steps an entry while one of its pages shows.
template <PageSet FROM, Page TO>
constexpr MOUSE_FUNCTION page_key = click_action<turn_page, FROM, TO>;

template <PageSet ON, int32_t* ENTRY, int32_t STEP>
constexpr MOUSE_FUNCTION step_key = click_action<step_entry, ON, ENTRY, STEP>;

}  // namespace

// In the bezel's order. The CRZ ALT and FLAPS arrow pairs share a pixel column
// where their boxes touch.
MOUSERECT mouse_rects[] = {
    mouse_parent(),
    //           box                 cursor            action
    mouse_child({192, 262, 35, 22}, CURSOR_HAND,      page_key<ANY_PAGE, PROGRESS>),                      // PROG
    mouse_child({37, 232, 34, 23},  CURSOR_HAND,      page_key<ANY_PAGE, INIT_REF_INDEX>),                // MENU
    mouse_child({5, 180, 17, 16},   CURSOR_HAND,      page_key<INDEX_PROMPT_PAGES, INIT_REF_INDEX>),      // 6L
    mouse_child({4, 84, 18, 14},    CURSOR_HAND,      page_key<on(INIT_REF_INDEX), POS_INIT>),            // 2L
    mouse_child({5, 108, 17, 15},   CURSOR_HAND,      page_key<on(INIT_REF_INDEX), PERF_INIT>),           // 3L
    mouse_child({5, 133, 17, 14},   CURSOR_HAND,      page_key<on(INIT_REF_INDEX), TAKEOFF_REF>),         // 4L
    mouse_child({5, 156, 17, 16},   CURSOR_HAND,      page_key<on(INIT_REF_INDEX), APPROACH_REF>),        // 5L
    mouse_child({288, 182, 19, 15}, CURSOR_HAND,      click_action<next_page_prompt>),                    // 6R
    mouse_child({54, 113, 23, 13},  CURSOR_DOWNARROW, step_key<on(PERF_INIT), &zfw, -ZFW_STEP>),          // ZFW
    mouse_child({78, 113, 22, 13},  CURSOR_UPARROW,   step_key<on(PERF_INIT), &zfw, ZFW_STEP>),           // ZFW
    mouse_child({215, 61, 27, 14},  CURSOR_DOWNARROW, step_key<on(PERF_INIT), &crz_alt, -CRZ_ALT_STEP>),  // CRZ ALT
    mouse_child({241, 59, 23, 18},  CURSOR_UPARROW,   step_key<on(PERF_INIT), &crz_alt, CRZ_ALT_STEP>),   // CRZ ALT
    mouse_child({54, 61, 21, 14},   CURSOR_DOWNARROW, step_key<ECON_PAGES, &crz_alt, -CRZ_ALT_STEP>),     // CRZ ALT
    mouse_child({76, 61, 25, 15},   CURSOR_UPARROW,   step_key<ECON_PAGES, &crz_alt, CRZ_ALT_STEP>),      // CRZ ALT
    mouse_child({4, 58, 18, 15},    CURSOR_HAND,      page_key<on(INIT_REF_INDEX), IDENT>),               // 1L
    mouse_child({116, 234, 30, 20}, CURSOR_HAND,      page_key<ANY_PAGE, ECON_CLB>),                      // CLB
    mouse_child({155, 233, 31, 20}, CURSOR_HAND,      page_key<ANY_PAGE, ECON_CRZ>),                      // CRZ
    mouse_child({194, 233, 31, 21}, CURSOR_HAND,      page_key<ANY_PAGE, ECON_DES>),                      // DES
    mouse_child({123, 129, 77, 8},  CURSOR_NONE,      click_action<reset_fuel_used>),                     // FUEL USED
    mouse_child({150, 78, 24, 22},  CURSOR_UPARROW,   click_action<step_flaps, FLAPS_UP>),                // FLAPS
    mouse_child({132, 77, 20, 23},  CURSOR_DOWNARROW, click_action<step_flaps, FLAPS_DOWN>),              // FLAPS
    mouse_end_parent(),
    mouse_end_table(),
};

}  // namespace qcdu
