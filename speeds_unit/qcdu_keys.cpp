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

// In the bezel's order. The CRZ ALT and FLAPS arrow pairs share a pixel column
// where their boxes touch.
constexpr auto mouse_areas = mouse_table(
    //          what a click does         box                 cursor            action
    mouse_area("PROG key",               {192, 262, 35, 22}, CURSOR_HAND,      page_key<ANY_PAGE, PROGRESS>),
    mouse_area("MENU key",               {37, 232, 34, 23},  CURSOR_HAND,      page_key<ANY_PAGE, INIT_REF_INDEX>),
    mouse_area("6L key: INDEX",          {5, 180, 17, 16},   CURSOR_HAND,      page_key<INDEX_PROMPT_PAGES, INIT_REF_INDEX>),
    mouse_area("2L key: POS INIT",       {4, 84, 18, 14},    CURSOR_HAND,      page_key<on(INIT_REF_INDEX), POS_INIT>),
    mouse_area("3L key: PERF INIT",      {5, 108, 17, 15},   CURSOR_HAND,      page_key<on(INIT_REF_INDEX), PERF_INIT>),
    mouse_area("4L key: TAKEOFF REF",    {5, 133, 17, 14},   CURSOR_HAND,      page_key<on(INIT_REF_INDEX), TAKEOFF_REF>),
    mouse_area("5L key: APPROACH REF",   {5, 156, 17, 16},   CURSOR_HAND,      page_key<on(INIT_REF_INDEX), APPROACH_REF>),
    mouse_area("6R key: next page",      {288, 182, 19, 15}, CURSOR_HAND,      click_action<next_page_prompt>),
    mouse_area("ZFW: step down",         {54, 113, 23, 13},  CURSOR_DOWNARROW, step_key<on(PERF_INIT), &zfw, -ZFW_STEP>),
    mouse_area("ZFW: step up",           {78, 113, 22, 13},  CURSOR_UPARROW,   step_key<on(PERF_INIT), &zfw, ZFW_STEP>),
    mouse_area("CRZ ALT: step down",     {215, 61, 27, 14},  CURSOR_DOWNARROW, step_key<on(PERF_INIT), &crz_alt, -CRZ_ALT_STEP>),
    mouse_area("CRZ ALT: step up",       {241, 59, 23, 18},  CURSOR_UPARROW,   step_key<on(PERF_INIT), &crz_alt, CRZ_ALT_STEP>),
    mouse_area("ECON CRZ ALT: step down", {54, 61, 21, 14},  CURSOR_DOWNARROW, step_key<ECON_PAGES, &crz_alt, -CRZ_ALT_STEP>),
    mouse_area("ECON CRZ ALT: step up",  {76, 61, 25, 15},   CURSOR_UPARROW,   step_key<ECON_PAGES, &crz_alt, CRZ_ALT_STEP>),
    mouse_area("1L key: IDENT",          {4, 58, 18, 15},    CURSOR_HAND,      page_key<on(INIT_REF_INDEX), IDENT>),
    mouse_area("CLB key",                {116, 234, 30, 20}, CURSOR_HAND,      page_key<ANY_PAGE, ECON_CLB>),
    mouse_area("CRZ key",                {155, 233, 31, 20}, CURSOR_HAND,      page_key<ANY_PAGE, ECON_CRZ>),
    mouse_area("DES key",                {194, 233, 31, 21}, CURSOR_HAND,      page_key<ANY_PAGE, ECON_DES>),
    mouse_area("FUEL USED: reset",       {123, 129, 77, 8},  CURSOR_NONE,      click_action<reset_fuel_used>),
    mouse_area("FLAPS: step up",         {150, 78, 24, 22},  CURSOR_UPARROW,   click_action<step_flaps, FLAPS_UP>),
    mouse_area("FLAPS: step down",       {132, 77, 20, 23},  CURSOR_DOWNARROW, click_action<step_flaps, FLAPS_DOWN>));

}  // namespace

MouseRecords<MOUSE_AREAS> mouse = mouse_records(mouse_areas);

}  // namespace qcdu

GAUGE_MOUSE_LIST(qcdu::mouse_areas);
