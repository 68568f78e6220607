// Drum altimeter: needle, altitude and barometric drums, NEG and OFF flags,
// the alert lamp and the reference marker on its knob, as the panel draws
// them.
#include "qheightind.h"

namespace qheightind {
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

// ---- element callbacks -----------------------------------------------------

// Every drum moves only vertically; the horizontal channel stays where its
// variable puts it.
double drum_x_cb(ELEMENT_MOVING_IMAGE* element) { return token_value(element->source_var_x); }

double drum_token(const ELEMENT_MOVING_IMAGE* element) { return token_value(element->source_var_y); }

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

double neg_flag_cb(ELEMENT_ICON*) { return token_value(neg_altitude) < 0.0 ? 1 : 0; }

double off_flag_cb(ELEMENT_ICON* element) { return token_value(element->source_var); }

// The dial turns once per 1000 ft; the panel carries the rate past 900.
// The two dial points give a little more than a turn per 1000 ft, so the
// needle gets the altitude within one turn and never drifts from the drums;
// a negative remainder keeps its sign and the panel's continued rate puts it
// below the top (-50 ft reads 950).
double altitude_needle_cb(ELEMENT_NEEDLE* element) { return fmod(token_value(element->source_var), 1000.0); }

// Fifty steps are one turn of the rim, but the two dial points give a little
// more than that: the marker gets its steps within one turn so that fifty
// clicks put it exactly back at the top. The steps themselves keep counting.
double ref_marker_cb(ELEMENT_NEEDLE*) { return fmod(double(ref_marker_steps), 50.0); }

// ---- declarations ----------------------------------------------------------

constexpr MovingChannel drum_x = {no_var(), 0.0, 0.0, drum_x_cb};

// Altitude strips read downwards towards 0; the barometric strip reads 0 to 9 downwards.
constexpr MovingChannel altitude_drum(MOVING_IMAGE_UPDATE_CALLBACK cb, double first = 9.9) {
    return MovingChannel{token_var("altitude"), first, 0.0, cb};
}
constexpr MovingChannel baro_drum(MODULE_VAR token, MOVING_IMAGE_UPDATE_CALLBACK cb) {
    return MovingChannel{token, 0.0, 9.0, cb};
}
constexpr MODULE_VAR INHG = token_var("baro_inhg");
constexpr MODULE_VAR MB = token_var("baro_mb");

const NONLINEARITY altitude_needle_table[] = {
    calibration(128, 22, 0.0),
    calibration(65, 40, 900.0),
};

// One step per dial mark: 25 steps take the marker from the top to the bottom.
const NONLINEARITY ref_marker_table[] = {
    calibration(128, 22, 0.0),
    calibration(128, 243, 25.0),
};

// In drawing order, each over the ones before it.
constexpr auto chain = element_chain(
    // the dial face with its windows, marks and knob
    element("dial", static_image(BMP_DIAL, GAUGE_ORIGIN)),
    // last two digits of the altitude, rolling
    element("alt_last_two",
            moving_image(BMP_ALT_LAST_TWO, ALT_LAST_TWO_POS, drum_x, altitude_drum(rolling_drum_cb<100>, 99.0))),
    element("alt_hundreds",
            moving_image(BMP_ALT_HUNDREDS, ALT_HUNDREDS_POS, drum_x, altitude_drum(digit_drum_cb<100>))),
    element("alt_thousands",
            moving_image(BMP_ALT_THOUSANDS, ALT_THOUSANDS_POS, drum_x, altitude_drum(digit_drum_cb<1000>))),
    // the green flag stands for zero
    element("alt_ten_thousands",
            moving_image(BMP_ALT_TEN_THOUSANDS, ALT_TEN_THOUSANDS_POS, drum_x, altitude_drum(digit_drum_cb<10000>))),
    // inches, hundredths, rolling; the strip is its neighbours', so is the range: at 9.9 every
    // digit would stand low in the window and read one hundredth less
    element("inhg_units", moving_image(BMP_BARO_DIGITS, INHG_UNITS_POS, drum_x, baro_drum(INHG, inhg_units_cb))),
    element("inhg_tens", moving_image(BMP_BARO_DIGITS, INHG_TENS_POS, drum_x, baro_drum(INHG, inhg_digit_cb<10>))),
    element("inhg_hundreds",
            moving_image(BMP_BARO_DIGITS, INHG_HUNDREDS_POS, drum_x, baro_drum(INHG, inhg_digit_cb<100>))),
    element("inhg_thousands",
            moving_image(BMP_BARO_DIGITS, INHG_THOUSANDS_POS, drum_x, baro_drum(INHG, inhg_digit_cb<1000>))),
    // millibar units, rolling
    element("mb_units", moving_image(BMP_BARO_DIGITS, MB_UNITS_POS, drum_x, baro_drum(MB, rolling_drum_cb<10>))),
    element("mb_tens", moving_image(BMP_BARO_DIGITS, MB_TENS_POS, drum_x, baro_drum(MB, digit_drum_cb<10>))),
    element("mb_hundreds", moving_image(BMP_BARO_DIGITS, MB_HUNDREDS_POS, drum_x, baro_drum(MB, digit_drum_cb<100>))),
    element("mb_thousands",
            moving_image(BMP_BARO_DIGITS, MB_THOUSANDS_POS, drum_x, baro_drum(MB, digit_drum_cb<1000>))),
    // amber ALT lamp, lit only with panel power
    element("alert_lamp", icon(BMP_ALERT_LAMP, GAUGE_ORIGIN, no_var(), alert_lamp_cb, TWO_STATES)),
    // NEG flag over the left of the altitude window
    element("neg_flag", icon(BMP_NEG_FLAG, GAUGE_ORIGIN, no_var(), neg_flag_cb, TWO_STATES)),
    // OFF flag across the altitude window while the instrument is unavailable
    element("off_flag", icon(BMP_OFF_FLAG, GAUGE_ORIGIN, token_var("altimeter_available"), off_flag_cb, TWO_STATES)),
    // altitude needle, one turn per 1000 ft
    element("altitude_needle", needle(BMP_ALT_NEEDLE, DIAL_PIVOT, NEEDLE_BITMAP_PIVOT, token_var("altitude"),
                                      altitude_needle_cb, altitude_needle_table)),
    // pilot's reference marker on the rim
    element("ref_marker",
            needle(BMP_REF_MARKER, DIAL_PIVOT, NEEDLE_BITMAP_PIVOT, no_var(), ref_marker_cb, ref_marker_table)));

constinit GaugeDeclaration<decltype(chain)> gauge =
    declare_gauge(&gauge, "qheightind", chain, mouse.rects, gauge_service);

}  // namespace
}  // namespace qheightind

GAUGE_MODULE(qheightind::gauge.header, qheightind::chain);
