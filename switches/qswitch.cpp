// The switch panel: the power, callout and navaid toggles, the four thrust
// rating buttons, the display's mode and range knobs and the IRS selector.
// It publishes the twelve names the other gauges of the panel bind: the
// switches and the ground speed in knots. Everything is off at load, as in a cold
// cockpit; nothing is reset at the first pre-draw, so a click before it
// counts.
#include "gauge_frame.h"
#include "qswitch.h"

namespace qswitch {
namespace {

// ---- published state ---------------------------------------------------------

int32_t power;
int32_t stbypoweron;
int32_t vf;
int32_t groundspeed;
int32_t toga;
int32_t clb;
int32_t crz;
int32_t con;
int32_t rangeb;
int32_t mfd;
int32_t navaid;
int32_t irs;

const PublishedVar published[] = {
    {&power, "power"}, {&stbypoweron, "stbypoweron"}, {&vf, "vf"},   {&groundspeed, "groundspeed"},
    {&toga, "toga"},   {&clb, "clb"},                 {&crz, "crz"}, {&con, "con"},
    {&rangeb, "rangeb"}, {&mfd, "mfd"},               {&navaid, "navaid"}, {&irs, "irs"},
};

// ---- module state ----------------------------------------------------------

enum : int32_t { IRS_OFF = 0, IRS_ALIGN = 1, IRS_NAV = 2 };
enum : int32_t { IRS_SHOWS_ALIGN = 1, IRS_SHOWS_ALIGNING = 2, IRS_SHOWS_ALIGNED = 3 };

// Panel cycles of power the inertial reference needs to align: 12 s at 18 Hz.
constexpr int32_t ALIGNMENT_CYCLES = 216;

int32_t irs_selector;     // IRS_OFF, IRS_ALIGN or IRS_NAV
int32_t align_cycles;     // powered cycles out of OFF since the last restart
int32_t align_lamp;       // 1 while aligning

MODULE_VAR ground_speed = token_var("ground_speed");
MODULE_VAR* const token_vars[] = {&ground_speed};

int32_t* const rating_flags[RATING_COUNT] = {&toga, &clb, &crz, &con};

// ---- service ---------------------------------------------------------------

constexpr double SECONDS_PER_HOUR = 3600.0;
constexpr double METRES_PER_NAUTICAL_MILE = 1852.0;

bool powered() { return power == 1 || stbypoweron == 1; }

// Alignment runs in ALIGN and NAV while either power is on; OFF or the loss
// of both powers starts it again from the beginning.
void update_irs() {
    if (irs_selector == IRS_OFF || !powered()) align_cycles = 0;
    const bool aligned = align_cycles >= ALIGNMENT_CYCLES;
    const bool aligning = irs_selector != IRS_OFF && powered() && !aligned;
    if (irs_selector == IRS_OFF)
        irs = 0;
    else if (irs_selector == IRS_ALIGN)
        irs = IRS_SHOWS_ALIGN;
    else
        irs = aligned ? IRS_SHOWS_ALIGNED : IRS_SHOWS_ALIGNING;
    align_lamp = aligning ? 1 : 0;
    if (aligning) ++align_cycles;
}

void pre_install() { publish_vars(published); }

void pre_update() {
    refresh_tokens(token_vars);
    groundspeed = truncate_to_int(token_value(ground_speed) * SECONDS_PER_HOUR / METRES_PER_NAUTICAL_MILE);
    update_irs();
}

void pre_kill() { withdraw_vars(published); }

const GaugeServices services = {pre_install, nullptr, pre_update, nullptr, pre_kill};

int32_t first_draw_done;

void gauge_service(GAUGEHDR*, int32_t service_id, uint32_t) { dispatch_service(services, first_draw_done, service_id); }

// ---- controls --------------------------------------------------------------

void toggle(int32_t* state) { *state = *state == 1 ? 0 : 1; }

// A press selects its rating; the others go out.
void select_rating(int32_t index) {
    for (int32_t i = 0; i < RATING_COUNT; ++i) *rating_flags[i] = i == index ? 1 : 0;
}

// One step a click, held at both ends.
void step_selector(int32_t* position, int32_t positions, int32_t step) {
    const int32_t next = *position + step;
    if (next >= 0 && next < positions) *position = next;
}

// ---- element callbacks -----------------------------------------------------

template <int32_t* STATE>
double state_cb(ELEMENT_ICON*) { return *STATE; }

// ---- declarations ----------------------------------------------------------

constexpr PIXPOINT at(const Box& box) { return {box.x, box.y}; }
constexpr PIXBOX area(const Box& box) { return {box.x, box.y, box.w, box.h}; }
constexpr PIXBOX left_half(const Box& box) { return {box.x, box.y, box.w / 2, box.h}; }
constexpr PIXBOX right_half(const Box& box) { return {box.x + box.w / 2, box.y, box.w - box.w / 2, box.h}; }

constexpr int32_t TWO_STATES = 2;
constexpr int32_t rating_bitmap(int32_t index) { return BMP_RATING_BUTTON + index * RATING_BUTTON_STEP; }

constexpr auto mouse_areas = mouse_table(
    //          what a click does               box                       cursor            action
    mouse_area("POWER switch",                 area(POWER_TOGGLE),       CURSOR_HAND,      click_action<toggle, &power>),
    mouse_area("STBY POWER switch",            area(STBY_TOGGLE),        CURSOR_HAND,      click_action<toggle, &stbypoweron>),
    mouse_area("CALLOUTS switch",              area(CALLOUTS_TOGGLE),    CURSOR_HAND,      click_action<toggle, &vf>),
    mouse_area("TO/GA button",                 area(RATING_BUTTONS[0]),  CURSOR_HAND,      click_action<select_rating, 0>),
    mouse_area("CLB button",                   area(RATING_BUTTONS[1]),  CURSOR_HAND,      click_action<select_rating, 1>),
    mouse_area("CRZ button",                   area(RATING_BUTTONS[2]),  CURSOR_HAND,      click_action<select_rating, 2>),
    mouse_area("CON button",                   area(RATING_BUTTONS[3]),  CURSOR_HAND,      click_action<select_rating, 3>),
    mouse_area("ND MODE knob: anticlockwise",  left_half(MODE_KNOB),    CURSOR_DOWNARROW, click_action<step_selector, &mfd, MODE_POSITIONS, -1>),
    mouse_area("ND MODE knob: clockwise",      right_half(MODE_KNOB),   CURSOR_UPARROW,   click_action<step_selector, &mfd, MODE_POSITIONS, 1>),
    mouse_area("ND RANGE knob: anticlockwise", left_half(RANGE_KNOB),   CURSOR_DOWNARROW, click_action<step_selector, &rangeb, RANGE_POSITIONS, -1>),
    mouse_area("ND RANGE knob: clockwise",     right_half(RANGE_KNOB),  CURSOR_UPARROW,   click_action<step_selector, &rangeb, RANGE_POSITIONS, 1>),
    mouse_area("NAVAID switch",                area(NAVAID_TOGGLE),      CURSOR_HAND,      click_action<toggle, &navaid>),
    mouse_area("IRS selector: anticlockwise",  left_half(IRS_KNOB),     CURSOR_DOWNARROW, click_action<step_selector, &irs_selector, IRS_POSITIONS, -1>),
    mouse_area("IRS selector: clockwise",      right_half(IRS_KNOB),    CURSOR_UPARROW,   click_action<step_selector, &irs_selector, IRS_POSITIONS, 1>));

MouseRecords<mouse_areas.COUNT> mouse = mouse_records(mouse_areas);

// In drawing order, each over the plate.
constexpr auto chain = element_chain(
    // the plate with its legends
    element("plate", static_image(BMP_PANEL, {0, 0})),
    // the three toggles of the top row, up while on
    element("power_toggle", icon(BMP_TOGGLE, at(POWER_TOGGLE), no_var(), state_cb<&power>, TWO_STATES)),
    element("stby_toggle", icon(BMP_TOGGLE, at(STBY_TOGGLE), no_var(), state_cb<&stbypoweron>, TWO_STATES)),
    element("callouts_toggle", icon(BMP_TOGGLE, at(CALLOUTS_TOGGLE), no_var(), state_cb<&vf>, TWO_STATES)),
    // the thrust rating buttons, lit while selected
    element("toga_button", icon(rating_bitmap(0), at(RATING_BUTTONS[0]), no_var(), state_cb<&toga>, TWO_STATES)),
    element("clb_button", icon(rating_bitmap(1), at(RATING_BUTTONS[1]), no_var(), state_cb<&clb>, TWO_STATES)),
    element("crz_button", icon(rating_bitmap(2), at(RATING_BUTTONS[2]), no_var(), state_cb<&crz>, TWO_STATES)),
    element("con_button", icon(rating_bitmap(3), at(RATING_BUTTONS[3]), no_var(), state_cb<&con>, TWO_STATES)),
    // the display's mode and range knobs
    element("mode_knob", icon(BMP_MODE_KNOB, at(MODE_KNOB), no_var(), state_cb<&mfd>, MODE_POSITIONS)),
    element("range_knob", icon(BMP_RANGE_KNOB, at(RANGE_KNOB), no_var(), state_cb<&rangeb>, RANGE_POSITIONS)),
    element("navaid_toggle", icon(BMP_TOGGLE, at(NAVAID_TOGGLE), no_var(), state_cb<&navaid>, TWO_STATES)),
    // the IRS selector and its ALIGN lamp
    element("irs_knob", icon(BMP_IRS_KNOB, at(IRS_KNOB), no_var(), state_cb<&irs_selector>, IRS_POSITIONS)),
    element("align_lamp", icon(BMP_ALIGN_LAMP, at(ALIGN_LAMP), no_var(), state_cb<&align_lamp>, TWO_STATES)));

constinit GaugeDeclaration<decltype(chain)> gauge = declare_gauge(&gauge, "qswitch", chain, mouse.rects, gauge_service);

}  // namespace
}  // namespace qswitch

GAUGE_MOUSE_LIST(qswitch::mouse_areas);
GAUGE_MODULE(qswitch::gauge.header, qswitch::chain);
