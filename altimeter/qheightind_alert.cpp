// The altimeter's service cycle: the amber alert lamp between 300 and 900 ft
// from the selected altitude, the one-to-go callout, and the knobs. The
// barometric knob only asks the simulator to step its setting; the drums
// pick the new setting up from the tokens.
#include "qheightind.h"

namespace qheightind {

// ---- state -----------------------------------------------------------------

int32_t ref_marker_steps;
int32_t power_state;
int32_t alt_alert;

namespace {

int32_t one_to_go_done;
int32_t first_draw_done;

}  // namespace

// The service's own token records, refreshed every pre-update in this order.
// The empty record is refreshed with the others and never read.
MODULE_VAR neg_altitude = token_var("altitude");

namespace {

MODULE_VAR unused_token = no_var();
MODULE_VAR altitude = token_var("altitude");
MODULE_VAR selected_altitude = token_var("selected_altitude");
MODULE_VAR on_ground = token_var("on_ground");
MODULE_VAR* const token_vars[] = {&unused_token, &altitude, &selected_altitude, &on_ground, &neg_altitude};

MODULE_VAR power, vf;
const NamedVarBinding bindings[] = {{&power, "power"}, {&vf, "vf"}};

// Distances from the selected altitude, feet.
constexpr double ALERT_NEAR = 300.0;
constexpr double ALERT_FAR = 900.0;
constexpr double CALLOUT_RANGE = 1000.0;
constexpr double REARM_RANGE = 1500.0;

// ---- service ---------------------------------------------------------------

void update_alert(double alt, double sel) {
    const bool below = strictly_between(alt, sel - ALERT_FAR, sel - ALERT_NEAR);
    const bool above = strictly_between(alt, sel + ALERT_NEAR, sel + ALERT_FAR);
    alt_alert = (below || above) ? 1 : 0;
}

// Re-arming ignores "vf": with callouts off the one-shot still follows the flight.
void rearm_callout(double alt, double sel, bool grounded) {
    if (alt < sel - REARM_RANGE || alt > sel + REARM_RANGE || grounded) one_to_go_done = 0;
}

void sound_callout(double alt, double sel, bool airborne) {
    if (!named_flag(vf) || !airborne || one_to_go_done != 0) return;
    if (!strictly_between(alt, sel - CALLOUT_RANGE, sel + CALLOUT_RANGE)) return;
    one_to_go_done = 1;
    play_callout(CALLOUT_ONE_TO_GO);
}

void pre_initialize() { bind_named_vars(bindings); }

void pre_update() {
    refresh_tokens(token_vars);
    const double alt = token_value(altitude);
    const double sel = token_value(selected_altitude);
    const double ground = token_value(on_ground);
    power_state = named_value(power);
    update_alert(alt, sel);
    rearm_callout(alt, sel, ground == 1.0);
    // The sound starts last, once everything it depends on is settled.
    sound_callout(alt, sel, ground == 0.0);
}

void first_draw() {
    ref_marker_steps = 0;
    power_state = 0;
    alt_alert = 0;
    one_to_go_done = 0;
}

const GaugeServices services = {nullptr, pre_initialize, pre_update, first_draw, nullptr};

// ---- knobs -----------------------------------------------------------------

// One dial mark a click, wrapping as the hardware does after many turns.
void step_marker(int32_t marks) { ref_marker_steps = wrapping_add(ref_marker_steps, marks); }

}  // namespace

void gauge_service(GAUGEHDR*, int32_t service_id, uint32_t) { dispatch_service(services, first_draw_done, service_id); }

namespace {

// The two baro halves overlap in columns 24 to 30; the first one listed takes those clicks.
constexpr auto mouse_areas = mouse_table(
    //          what a click does            box                 cursor            action
    mouse_area("marker knob: step up",     {233, 210, 22, 43}, CURSOR_UPARROW,   click_action<step_marker, 1>),
    mouse_area("marker knob: step down",   {208, 210, 24, 43}, CURSOR_DOWNARROW, click_action<step_marker, -1>),
    mouse_area("baro knob: step up",       {24, 216, 29, 43},  CURSOR_UPARROW,   key_event<KEY_BARO_UP>),
    mouse_area("baro knob: step down",     {1, 214, 30, 43},   CURSOR_DOWNARROW, key_event<KEY_BARO_DOWN>));

}  // namespace

MouseRecords<MOUSE_AREAS> mouse = mouse_records(mouse_areas);

}  // namespace qheightind

GAUGE_MOUSE_LIST(qheightind::mouse_areas);
