// The unit's state and its service cycle: gross weight, table speeds, economy
// Mach, true airspeed, wind components, fuel used and the takeoff callouts.
#include "qcdu.h"

namespace qcdu {

// ---- state -----------------------------------------------------------------

Page page;
int32_t zfw;
int32_t crz_alt;
int32_t flap_sel;
int32_t gross_wt;
float econ_mach;
int32_t sound_speed;
float fuel_ref, fuel_ref_l, fuel_ref_r;
float fuel_used, fuel_used_l, fuel_used_r;
// Copy of the power variable taken at each pre-update. Display lines that need power test it for
// exactly 1.
int32_t power_state;
int32_t wind_comp;
int32_t headwind;
int32_t xwind;
int32_t call_80_done, call_v1_done, call_vr_done;
int32_t first_draw_done;

int32_t v1, vr, v2, vref20, vref25, vref30, tas, to, app, fmcflaps, fmcvr, fmcv1, fmcv2;

MODULE_VAR power, groundspeed, vf;

// The service's own token records, refreshed every pre-update in this order.
// The empty record and the GMT hour are refreshed with the others and never read here.
MODULE_VAR fuel_total = token_var("fuel_weight");
MODULE_VAR fuel_left_gal = token_var("fuel_left");
MODULE_VAR fuel_right_gal = token_var("fuel_right");

namespace {

MODULE_VAR unused_token = no_var();
MODULE_VAR gmt_hour = token_var("gmt_hour");
MODULE_VAR altitude = token_var("altitude");
MODULE_VAR outside_temp = token_var("outside_air_temperature");
MODULE_VAR mach_number = token_var("mach");
MODULE_VAR crosswind = token_var("crosswind");
MODULE_VAR airspeed = token_var("ias");
MODULE_VAR on_ground = token_var("on_ground");

// The helpers below read these cached records, so a token the service starts to use must be listed
// here too.
MODULE_VAR* const token_vars[] = {&unused_token, &fuel_total, &fuel_left_gal, &fuel_right_gal, &gmt_hour,
                                  &altitude,     &outside_temp, &mach_number, &crosswind,      &airspeed,
                                  &on_ground};

const NamedVarBinding bindings[] = {{&power, "power"}, {&groundspeed, "groundspeed"}, {&vf, "vf"}};

const PublishedVar published[] = {
    {&v1, "v1"},         {&vr, "vr"},     {&v2, "v2"},   {&vref20, "vref20"},     {&vref25, "vref25"},
    {&vref30, "vref30"}, {&tas, "tas"},   {&to, "to"},   {&app, "app"},           {&fmcflaps, "fmcflaps"},
    {&fmcvr, "fmcvr"},   {&fmcv1, "fmcv1"}, {&fmcv2, "fmcv2"},
};

constexpr double POUNDS_PER_GALLON = 6.7;
// Divisor that turns the mach token into a Mach number: a reading of 15360 gives 0.75.
constexpr double MACH_UNITS = 20480.0;
// The crosswind token is in feet per second.
constexpr double SECONDS_PER_HOUR = 3600.0;
constexpr double FEET_PER_MILE = 5280.0;

constexpr double CALLOUT_80_ABOVE = 78.0;
constexpr double CALLOUT_80_BELOW = 82.0;
constexpr double CALLOUT_WINDOW = 1.0;   // knots either side of V1 and VR
constexpr double REARM_BELOW = 20.0;

// Ground speed and crosswind come from elsewhere on the panel and may be
// anything: the differences and magnitudes wrap as the hardware does.
int32_t wrapping_sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
// Negating in unsigned arithmetic avoids signed overflow. The most negative integer comes back
// unchanged, so the result can still be negative in that one case.
int32_t wrapping_magnitude(int32_t v) { return v < 0 ? int32_t(0u - uint32_t(v)) : v; }

double thousands(double pounds) { return pounds / 1000.0; }
double gallons_in_thousands_of_pounds(double gallons) { return gallons * POUNDS_PER_GALLON / 1000.0; }

// Copies the band's speeds as they stand. The flap correction is added later by the takeoff
// display lines, which put the result in fmcv1, fmcvr and fmcv2.
void publish_speeds(const WeightBand& band) {
    v1 = band.v1;
    vr = band.vr;
    v2 = band.v2;
    vref20 = band.vref20;
    vref25 = band.vref25;
    vref30 = band.vref30;
}

// Reference minus present quantity, in thousands of pounds: a reference of 100.0 and a totalizer
// at 96500 pounds give 3.5. Fuel added since the reset makes the result negative.
void update_fuel_used() {
    fuel_used = round_to_float(fuel_ref - thousands(token_value(fuel_total)));
    fuel_used_l = round_to_float(fuel_ref_l - gallons_in_thousands_of_pounds(token_value(fuel_left_gal)));
    fuel_used_r = round_to_float(fuel_ref_r - gallons_in_thousands_of_pounds(token_value(fuel_right_gal)));
}

void update_speeds() {
    if (const float* mach = econ_mach_for(token_value(altitude))) econ_mach = *mach;
    // With 50600 pounds of fuel and a zfw of 170 the sum is 220.6, truncated to 220 before the
    // band is looked up.
    gross_wt = truncate_to_int(thousands(token_value(fuel_total)) + zfw);
    publish_speeds(weight_band_for(gross_wt));
    if (const int32_t* knots = sound_speed_for(token_value(outside_temp))) sound_speed = *knots;
    // Needs the sound speed settled just above: 600 knots at Mach 0.75 gives 450.
    tas = truncate_to_int(sound_speed * (token_value(mach_number) / MACH_UNITS));
}

void update_wind() {
    // Uses the tas of this same update, so update_speeds has to run first. A ground speed of 420
    // against a tas of 450 gives d = -30: component 30, headwind 1. Equal speeds give 0 and
    // headwind 0.
    const int32_t d = wrapping_sub(named_value(groundspeed), tas);
    wind_comp = wrapping_magnitude(d);
    headwind = d < 0 ? 1 : 0;
    xwind = wrapping_magnitude(truncate_to_int(token_value(crosswind) * SECONDS_PER_HOUR / FEET_PER_MILE));
}

// Plays once, then stays quiet until its flag re-arms.
void call_once(int32_t& done, bool due, const char* sound) {
    if (done != 0 || !due) return;
    play_callout(sound);
    done = 1;
}

// Each call needs an update that finds the airspeed inside its window while vf is set and the
// aircraft is on the ground. With v1 at 130 the window runs from 129 to 131.
void takeoff_callouts() {
    const double a = token_value(airspeed);
    const bool rolling = named_flag(vf) && token_value(on_ground) == 1.0;
    call_once(call_80_done, rolling && strictly_between(a, CALLOUT_80_ABOVE, CALLOUT_80_BELOW), CALLOUT_80_KNOTS);
    // Leaving the ground re-arms this call at once, whereas the V1 and VR flags wait until the
    // airspeed drops below 20.
    if (token_value(on_ground) == 0.0 || a < REARM_BELOW) call_80_done = 0;
    call_once(call_v1_done, rolling && strictly_between(a, v1 - CALLOUT_WINDOW, v1 + CALLOUT_WINDOW), CALLOUT_V1);
    call_once(call_vr_done, rolling && strictly_between(a, vr - CALLOUT_WINDOW, vr + CALLOUT_WINDOW), CALLOUT_VR);
    if (a < REARM_BELOW) {
        call_v1_done = 0;
        call_vr_done = 0;
    }
}

// ---- service ---------------------------------------------------------------

void pre_install() { publish_vars(published); }

void pre_initialize() { bind_named_vars(bindings); }

void pre_update() {
    // Must come first: the steps below work from the values cached here.
    refresh_tokens(token_vars);
    app = page == APPROACH_REF ? 1 : 0;
    to = page == TAKEOFF_REF ? 1 : 0;
    power_state = named_value(power);
    update_fuel_used();
    update_speeds();
    update_wind();
    takeoff_callouts();
    fmcflaps = flap_sel;
}

// Sets the starting entries and clears the results. The lightest band's speeds stand in until a
// pre-update works out the real weight; fmcflaps, to and app also wait for that update.
void first_draw() {
    page = INIT_REF_INDEX;
    power_state = 0;
    zfw = 170;
    crz_alt = 35000;
    fuel_used = fuel_used_l = fuel_used_r = 0.0f;
    flap_sel = 15;
    econ_mach = 0.0f;
    gross_wt = 0;
    publish_speeds(lightest_weight_band());
    capture_fuel_refs();
    sound_speed = tas = wind_comp = headwind = xwind = 0;
    call_80_done = call_v1_done = call_vr_done = 0;
    fmcvr = fmcv1 = fmcv2 = 0;
}

void pre_kill() { withdraw_vars(published); }

// Filled by position, so the order must match the members of GaugeServices.
const GaugeServices services = {pre_install, pre_initialize, pre_update, first_draw, pre_kill};

}  // namespace

// Uses the same conversions as update_fuel_used, so both sides of its subtraction share one unit.
// The fuel used figures themselves change only at the next pre-update.
void capture_fuel_refs() {
    fuel_ref = round_to_float(thousands(token_value(fuel_total)));
    fuel_ref_l = round_to_float(gallons_in_thousands_of_pounds(token_value(fuel_left_gal)));
    fuel_ref_r = round_to_float(gallons_in_thousands_of_pounds(token_value(fuel_right_gal)));
}

void gauge_service(GAUGEHDR*, int32_t service_id, uint32_t) { dispatch_service(services, first_draw_done, service_id); }

}  // namespace qcdu
