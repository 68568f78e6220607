// Drum altimeter: needle, altitude and barometric drums, NEG and OFF flags,
// the altitude alert lamp with its one-to-go callout, and the reference
// marker on its knob. The barometric knob only asks the simulator to step
// its setting; the drums pick the new setting up from the tokens.
#include "gauge_frame.h"

namespace {

// ---- bitmaps and geometry --------------------------------------------------

enum : int32_t {
    BMP_DIAL = 0x100,              // 259 x 259 face with the drum windows and the marker knob
    BMP_ALT_NEEDLE = 0x1100,       // 116 x 23, white, pointing right
    BMP_ALT_LAST_TWO = 0x1200,     // "00" "80" ... "00" strip, mask 0x1201
    BMP_ALT_HUNDREDS = 0x2400,     // 0 9 8 ... 1 0 strip, mask 0x2401
    BMP_ALT_THOUSANDS = 0x1600,    // 0 9 8 ... 1 0 strip, mask 0x1601
    BMP_ALT_TEN_THOUSANDS = 0x1800,// 9 ... 1 and the green zero flag, mask 0x1801
    BMP_BARO_DIGITS = 0x1400,      // 0 1 ... 9 strip shared by all eight barometric drums, mask 0x1401
    BMP_ALERT_LAMP = 0x2100,       // 0x2100 unlit, 0x2101 lit amber
    BMP_NEG_FLAG = 0x2000,         // 0x2000 empty, 0x2001 red NEG flag
    BMP_OFF_FLAG = 0x2300,         // 0x2300 red OFF flag, 0x2301 empty
    BMP_REF_MARKER = 0x2200,       // 133 x 23, orange triangle at the outer end
};

enum : int32_t {
    TOKEN_ON_GROUND = 0x3C,
    TOKEN_ALTITUDE = 0x4A,
    TOKEN_BARO_MB = 0x4B,
    TOKEN_BARO_INHG = 0x4C,
    TOKEN_SELECTED_ALTITUDE = 0x6D,
    TOKEN_ALTIMETER_AVAILABLE = 0x301,
};

constexpr PIXPOINT DIAL_PIVOT = {130, 130};
constexpr PIXPOINT NEEDLE_BITMAP_PIVOT = {10, 11};
constexpr PIXPOINT GAUGE_ORIGIN = {0, 0};
constexpr int32_t TWO_STATES = 2;

constexpr PIXPOINT ALT_LAST_TWO_POS = {156, 73};
constexpr PIXPOINT ALT_HUNDREDS_POS = {129, 73};
constexpr PIXPOINT ALT_THOUSANDS_POS = {87, 73};
constexpr PIXPOINT ALT_TEN_THOUSANDS_POS = {55, 73};
constexpr PIXPOINT INHG_UNITS_POS = {190, 168};
constexpr PIXPOINT INHG_TENS_POS = {173, 168};
constexpr PIXPOINT INHG_HUNDREDS_POS = {152, 168};
constexpr PIXPOINT INHG_THOUSANDS_POS = {135, 168};
constexpr PIXPOINT MB_UNITS_POS = {109, 168};
constexpr PIXPOINT MB_TENS_POS = {92, 168};
constexpr PIXPOINT MB_HUNDREDS_POS = {75, 168};
constexpr PIXPOINT MB_THOUSANDS_POS = {59, 168};

// Distances from the selected altitude, feet.
constexpr double ALERT_NEAR = 300.0;
constexpr double ALERT_FAR = 900.0;
constexpr double CALLOUT_RANGE = 1000.0;
constexpr double REARM_RANGE = 1500.0;

constexpr uint32_t KEY_BARO_UP = 65883;
constexpr uint32_t KEY_BARO_DOWN = 65884;

const char* const ONE_TO_GO_SOUND = "sound\\rw302onetogo.wav";

// ---- state -----------------------------------------------------------------

int32_t ref_marker_steps;
int32_t power_state;
int32_t alt_alert;
int32_t one_to_go_done;
int32_t first_draw_done;

// The service's own token records, refreshed every pre-update in this order.
// The empty record is refreshed with the others and never read.
MODULE_VAR unused_token = no_var();
MODULE_VAR altitude = token_var(TOKEN_ALTITUDE);
MODULE_VAR selected_altitude = token_var(TOKEN_SELECTED_ALTITUDE);
MODULE_VAR on_ground = token_var(TOKEN_ON_GROUND);
// The NEG flag has no element variable; it shows the altitude of the latest update.
MODULE_VAR neg_altitude = token_var(TOKEN_ALTITUDE);
MODULE_VAR* const token_vars[] = {&unused_token, &altitude, &selected_altitude, &on_ground, &neg_altitude};

MODULE_VAR power, vf;
const NAMED_VAR_BINDING bindings[] = {{&power, "power"}, {&vf, "vf"}};

// ---- service ---------------------------------------------------------------

bool strictly_between(double v, double lo, double hi) { return lo < v && v < hi; }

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
    play_callout(ONE_TO_GO_SOUND);
}

void pre_initialize() { bind_named_vars(bindings); }

void pre_update() {
    refresh_tokens(token_vars);
    const double alt = altitude.var_value.n;
    const double sel = selected_altitude.var_value.n;
    const double ground = on_ground.var_value.n;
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

const GAUGE_SERVICES services = {nullptr, pre_initialize, pre_update, first_draw, nullptr};

void gauge_service(GAUGEHDR*, int32_t service_id, uint32_t) { dispatch_service(services, first_draw_done, service_id); }

// ---- element callbacks -----------------------------------------------------

// Every drum moves only vertically; the horizontal channel stays where its
// variable puts it.
double drum_x_cb(ELEMENT_MOVING_IMAGE* element) { return element->source_var_x.var_value.n; }

double drum_token(const ELEMENT_MOVING_IMAGE* element) { return element->source_var_y.var_value.n; }

// The inches drums count hundredths of an inch.
double inhg_hundredths(const ELEMENT_MOVING_IMAGE* element) { return drum_token(element) * 100.0; }

// The lowest drum of a counter rolls with the remainder; the others jump
// from whole digit to whole digit.
template <int MODULUS>
double rolling_drum_cb(ELEMENT_MOVING_IMAGE* element) {
    return fmod(drum_token(element), MODULUS);
}

template <int PLACE>
double digit_drum_cb(ELEMENT_MOVING_IMAGE* element) {
    return place_digit(drum_token(element), PLACE);
}

double inhg_units_cb(ELEMENT_MOVING_IMAGE* element) { return fmod(inhg_hundredths(element), 10); }

template <int PLACE>
double inhg_digit_cb(ELEMENT_MOVING_IMAGE* element) {
    return place_digit(inhg_hundredths(element), PLACE);
}

double alert_lamp_cb(ELEMENT_ICON*) { return power_state == 1 ? alt_alert : 0; }

double neg_flag_cb(ELEMENT_ICON*) { return neg_altitude.var_value.n < 0.0 ? 1 : 0; }

double off_flag_cb(ELEMENT_ICON* element) { return element->source_var.var_value.n; }

// The two dial points give a little more than a turn per 1000 ft, so the
// needle gets the altitude within one turn and never drifts from the drums;
// a negative remainder keeps its sign and the panel's continued rate puts it
// below the top (-50 ft reads 950).
double altitude_needle_cb(ELEMENT_NEEDLE* element) { return fmod(element->source_var.var_value.n, 1000.0); }

// Fifty steps are one turn of the rim, but the two dial points give a little
// more than that: the marker gets its steps within one turn so that fifty
// clicks put it exactly back at the top. The steps themselves keep counting.
double ref_marker_cb(ELEMENT_NEEDLE*) { return fmod(double(ref_marker_steps), 50.0); }

// ---- mouse handlers --------------------------------------------------------

int32_t marker_up(PIXPOINT*, uint32_t) {
    ref_marker_steps = wrapping_add(ref_marker_steps, 1);
    return 0;
}

int32_t marker_down(PIXPOINT*, uint32_t) {
    ref_marker_steps = wrapping_add(ref_marker_steps, -1);
    return 0;
}

int32_t baro_up(PIXPOINT*, uint32_t) {
    trigger_key_event(KEY_BARO_UP, 0);
    return 0;
}

int32_t baro_down(PIXPOINT*, uint32_t) {
    trigger_key_event(KEY_BARO_DOWN, 0);
    return 0;
}

// ---- declarations ----------------------------------------------------------

constexpr CHANNEL_MOVING drum_x = {no_var(), 0.0, 0.0, drum_x_cb};

constexpr CHANNEL_MOVING drum_y(int32_t token, double first, double second, MOVING_IMAGE_UPDATE_CALLBACK cb) {
    return CHANNEL_MOVING{token_var(token), first, second, cb};
}

// Altitude strips read downwards towards 0; the barometric strip reads 0 to 9 downwards.
constexpr CHANNEL_MOVING altitude_drum(MOVING_IMAGE_UPDATE_CALLBACK cb) {
    return drum_y(TOKEN_ALTITUDE, 9.9, 0.0, cb);
}
constexpr CHANNEL_MOVING baro_drum(int32_t token, MOVING_IMAGE_UPDATE_CALLBACK cb) {
    return drum_y(token, 0.0, 9.0, cb);
}

const NONLINEARITY altitude_needle_table[] = {
    calibration(128, 22, 0.0),
    calibration(65, 40, 900.0),
};

// One step per dial mark: 25 steps take the marker from the top to the bottom.
const NONLINEARITY ref_marker_table[] = {
    calibration(128, 22, 0.0),
    calibration(128, 243, 25.0),
};

MOUSERECT mouse_rects[] = {
    mouse_parent(),
    mouse_child({233, 210, 22, 43}, CURSOR_UPARROW, marker_up),    // right half of the marker knob
    mouse_child({208, 210, 24, 43}, CURSOR_DOWNARROW, marker_down),// left half of the marker knob
    // The two baro halves overlap in columns 24 to 30; the first one listed takes those clicks.
    mouse_child({24, 216, 29, 43}, CURSOR_UPARROW, baro_up),
    mouse_child({1, 214, 30, 43}, CURSOR_DOWNARROW, baro_down),
    mouse_end_parent(),
    mouse_end_table(),
};

extern ELEMENT_STATIC_IMAGE dial;
ELEMENT_HEADER* root_element = &dial.header;
GAUGEHDR gauge = gauge_header("qheightind", &root_element, mouse_rects, gauge_service);

extern ELEMENT_MOVING_IMAGE alt_last_two, alt_hundreds, alt_thousands, alt_ten_thousands;
extern ELEMENT_MOVING_IMAGE inhg_units, inhg_tens, inhg_hundreds, inhg_thousands;
extern ELEMENT_MOVING_IMAGE mb_units, mb_tens, mb_hundreds, mb_thousands;
extern ELEMENT_ICON alert_lamp, neg_flag, off_flag;
extern ELEMENT_NEEDLE altitude_needle, ref_marker;

ELEMENT_HEADER* after_dial[] = {&alt_last_two.header, nullptr};
ELEMENT_HEADER* after_alt_last_two[] = {&alt_hundreds.header, nullptr};
ELEMENT_HEADER* after_alt_hundreds[] = {&alt_thousands.header, nullptr};
ELEMENT_HEADER* after_alt_thousands[] = {&alt_ten_thousands.header, nullptr};
ELEMENT_HEADER* after_alt_ten_thousands[] = {&inhg_units.header, nullptr};
ELEMENT_HEADER* after_inhg_units[] = {&inhg_tens.header, nullptr};
ELEMENT_HEADER* after_inhg_tens[] = {&inhg_hundreds.header, nullptr};
ELEMENT_HEADER* after_inhg_hundreds[] = {&inhg_thousands.header, nullptr};
ELEMENT_HEADER* after_inhg_thousands[] = {&mb_units.header, nullptr};
ELEMENT_HEADER* after_mb_units[] = {&mb_tens.header, nullptr};
ELEMENT_HEADER* after_mb_tens[] = {&mb_hundreds.header, nullptr};
ELEMENT_HEADER* after_mb_hundreds[] = {&mb_thousands.header, nullptr};
ELEMENT_HEADER* after_mb_thousands[] = {&alert_lamp.header, nullptr};
ELEMENT_HEADER* after_alert_lamp[] = {&neg_flag.header, nullptr};
ELEMENT_HEADER* after_neg_flag[] = {&off_flag.header, nullptr};
ELEMENT_HEADER* after_off_flag[] = {&altitude_needle.header, nullptr};
ELEMENT_HEADER* after_altitude_needle[] = {&ref_marker.header, nullptr};

}  // namespace

GAUGE_NO_FAILURES;

namespace {

// 1: the dial face with its windows, marks and knob
ELEMENT_STATIC_IMAGE dial = static_image(BMP_DIAL, GAUGE_ORIGIN, &gauge, after_dial);
// 2: last two digits of the altitude, rolling
ELEMENT_MOVING_IMAGE alt_last_two = moving_image(BMP_ALT_LAST_TWO, ALT_LAST_TWO_POS, drum_x,
                                                 drum_y(TOKEN_ALTITUDE, 99.0, 0.0, rolling_drum_cb<100>), &gauge,
                                                 after_alt_last_two);
// 3: altitude hundreds
ELEMENT_MOVING_IMAGE alt_hundreds = moving_image(BMP_ALT_HUNDREDS, ALT_HUNDREDS_POS, drum_x,
                                                 altitude_drum(digit_drum_cb<100>), &gauge, after_alt_hundreds);
// 4: altitude thousands
ELEMENT_MOVING_IMAGE alt_thousands = moving_image(BMP_ALT_THOUSANDS, ALT_THOUSANDS_POS, drum_x,
                                                  altitude_drum(digit_drum_cb<1000>), &gauge, after_alt_thousands);
// 5: altitude ten-thousands, the green flag standing for zero
ELEMENT_MOVING_IMAGE alt_ten_thousands = moving_image(BMP_ALT_TEN_THOUSANDS, ALT_TEN_THOUSANDS_POS, drum_x,
                                                      altitude_drum(digit_drum_cb<10000>), &gauge,
                                                      after_alt_ten_thousands);
// 6: inches, hundredths, rolling; the strip is its neighbours', so is the range: at 9.9 every
// digit would stand low in the window and read one hundredth less
ELEMENT_MOVING_IMAGE inhg_units = moving_image(BMP_BARO_DIGITS, INHG_UNITS_POS, drum_x,
                                               baro_drum(TOKEN_BARO_INHG, inhg_units_cb), &gauge, after_inhg_units);
// 7: inches, tenths
ELEMENT_MOVING_IMAGE inhg_tens = moving_image(BMP_BARO_DIGITS, INHG_TENS_POS, drum_x,
                                              baro_drum(TOKEN_BARO_INHG, inhg_digit_cb<10>), &gauge, after_inhg_tens);
// 8: inches, units
ELEMENT_MOVING_IMAGE inhg_hundreds = moving_image(BMP_BARO_DIGITS, INHG_HUNDREDS_POS, drum_x,
                                                  baro_drum(TOKEN_BARO_INHG, inhg_digit_cb<100>), &gauge,
                                                  after_inhg_hundreds);
// 9: inches, tens
ELEMENT_MOVING_IMAGE inhg_thousands = moving_image(BMP_BARO_DIGITS, INHG_THOUSANDS_POS, drum_x,
                                                   baro_drum(TOKEN_BARO_INHG, inhg_digit_cb<1000>), &gauge,
                                                   after_inhg_thousands);
// 10: millibar units, rolling
ELEMENT_MOVING_IMAGE mb_units = moving_image(BMP_BARO_DIGITS, MB_UNITS_POS, drum_x,
                                             baro_drum(TOKEN_BARO_MB, rolling_drum_cb<10>), &gauge, after_mb_units);
// 11: millibar tens
ELEMENT_MOVING_IMAGE mb_tens = moving_image(BMP_BARO_DIGITS, MB_TENS_POS, drum_x,
                                            baro_drum(TOKEN_BARO_MB, digit_drum_cb<10>), &gauge, after_mb_tens);
// 12: millibar hundreds
ELEMENT_MOVING_IMAGE mb_hundreds = moving_image(BMP_BARO_DIGITS, MB_HUNDREDS_POS, drum_x,
                                                baro_drum(TOKEN_BARO_MB, digit_drum_cb<100>), &gauge,
                                                after_mb_hundreds);
// 13: millibar thousands
ELEMENT_MOVING_IMAGE mb_thousands = moving_image(BMP_BARO_DIGITS, MB_THOUSANDS_POS, drum_x,
                                                 baro_drum(TOKEN_BARO_MB, digit_drum_cb<1000>), &gauge,
                                                 after_mb_thousands);
// 14: amber ALT lamp, lit only with panel power
ELEMENT_ICON alert_lamp = icon(BMP_ALERT_LAMP, GAUGE_ORIGIN, no_var(), alert_lamp_cb, TWO_STATES, &gauge,
                               after_alert_lamp);
// 15: NEG flag over the left of the altitude window
ELEMENT_ICON neg_flag = icon(BMP_NEG_FLAG, GAUGE_ORIGIN, no_var(), neg_flag_cb, TWO_STATES, &gauge, after_neg_flag);
// 16: OFF flag across the altitude window while the instrument is unavailable
ELEMENT_ICON off_flag = icon(BMP_OFF_FLAG, GAUGE_ORIGIN, token_var(TOKEN_ALTIMETER_AVAILABLE), off_flag_cb,
                             TWO_STATES, &gauge, after_off_flag);
// 17: altitude needle, one turn per 1000 ft
ELEMENT_NEEDLE altitude_needle = needle(BMP_ALT_NEEDLE, DIAL_PIVOT, NEEDLE_BITMAP_PIVOT, token_var(TOKEN_ALTITUDE),
                                        altitude_needle_cb, altitude_needle_table, &gauge, after_altitude_needle);
// 18: pilot's reference marker on the rim
ELEMENT_NEEDLE ref_marker = needle(BMP_REF_MARKER, DIAL_PIVOT, NEEDLE_BITMAP_PIVOT, no_var(), ref_marker_cb,
                                   ref_marker_table, &gauge, nullptr);

}  // namespace

GAUGE_MODULE(gauge);
