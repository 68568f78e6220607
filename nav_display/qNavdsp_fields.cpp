// Navigation display: text fields, legends and the failure overlay. A field
// always prints its text, shown or not.
#include <stdlib.h>

#include "qNavdsp.h"

namespace qNavdsp {
namespace {

constexpr double DME_FIELD_PRESENT = -0.01;
constexpr double ETA_PRESENT = -0.01;
constexpr double ILS_FIELD_VALUE = 13;

// The TO and FROM words are followed by their value 200 characters to the
// right, outside the box; a buffer too short for the whole text gets the
// bare word, which looks the same.
constexpr int32_t TO_TEXT_SIZE = 203;
constexpr int32_t FROM_TEXT_SIZE = 205;

constexpr int32_t LAST_REDUCED_MINUTE = 299;

// The fields that print numbers, each with its print memo, in chain order.
enum Field : int32_t {
    HEADING_FIELD,
    DME_FIELD,
    WIND_SPEED_FIELD,
    ILS_FIELD,
    TO_FIELD,
    FROM_FIELD,
    WAYPOINT_DISTANCE_FIELD,
    ETA_HOUR_FIELD,
    ETA_MINUTES_FIELD,
    RANGE_FIELD,
    FIELD_COUNT
};
PRINT_MEMO field_memos[FIELD_COUNT];

template <typename... Args>
void print_field(Field field, ELEMENT_STRING* e, const char* format, Args... args) {
    print_text(field_memos[field], e, format, args...);
}

void mark_and_show(ELEMENT_STRING* element, bool visible) { show_channel(element, visible, 0.0); }

double own_value(const ELEMENT_STRING* element) { return token_value(element->source_var[0]); }

bool dme_mode_shown() { return powered() && rose_or_arc(); }
bool map_fields_shown() { return powered() && map_mode() && irs_aligned(); }
bool eta_shown() { return map_fields_shown() && eta_minute > ETA_PRESENT; }

bool flag_label_shown(double to_from) {
    return nav_valid() && rose_or_arc() && token_value(to_from_flag) == to_from && token_value(glideslope_flag) == 0.0 &&
           signal_usable(nav1_signal);
}

// The tuned frequency seldom changes, so the last one read is kept: its
// four packed digits (none before the first) and the number they read as.
constexpr uint32_t NO_DIGITS_YET = 0xFFFFFFFF;
uint32_t frequency_digits = NO_DIGITS_YET;
float frequency_read;

// The four packed digits after the leading 1, read back as a number so that
// the field prints two decimals however the digits came: decimal digits as
// the hundredths they spell, a nibble above 9 as its text would read.
float frequency_mhz(uint32_t packed) {
    const uint32_t digits_packed = packed & 0xFFFF;
    if (digits_packed == frequency_digits) return frequency_read;
    const uint32_t d1 = (packed >> 12) & 15, d2 = (packed >> 8) & 15, d3 = (packed >> 4) & 15, d4 = packed & 15;
    double read = 0;
    if (d1 <= 9 && d2 <= 9 && d3 <= 9 && d4 <= 9) {
        read = value_of_hundredths(10000 + d1 * 1000 + d2 * 100 + d3 * 10 + d4);
    } else {
        char digits[16];
        snprintf(digits, sizeof digits, "1%d%d.%d%d", int(d1), int(d2), int(d3), int(d4));
        read = strtod(digits, nullptr);
    }
    frequency_read = round_to_float(read);
    frequency_digits = digits_packed;
    return frequency_read;
}

// Whole hours move to the hour field through eta_carry; it shows them at the
// next cycle. From 300 minutes on the number is left as it is.
int32_t reduce_eta_minutes() {
    const int32_t minutes = eta_minute;
    if (minutes <= 59) {
        eta_carry = 0;
        return minutes;
    }
    if (minutes <= LAST_REDUCED_MINUTE) {
        eta_carry = minutes / 60;
        return minutes - eta_carry * 60;
    }
    return minutes;
}

int32_t overlay_frame() {
    if (mode_is(MODE_ROSE)) return 1;
    if (mode_is(MODE_ARC)) return 2;
    return display_mode > MODE_ARC ? 3 : 0;
}

// The element's own value, as a 32-bit float, shown when asked and printed.
double float_readout(Field field, ELEMENT_STRING* e, bool shown, const char* format) {
    const float value = round_to_float(own_value(e));
    mark_and_show(e, shown);
    print_field(field, e, format, double(value));
    return value;
}

// TO or FROM with the value behind it, when the buffer has room for it.
double flag_label(Field field, ELEMENT_STRING* e, double to_from, const char* with_value, const char* label,
                  int32_t room) {
    const double value = own_value(e);
    mark_and_show(e, flag_label_shown(to_from));
    if (e->string_size >= room)
        print_field(field, e, with_value, value);
    else
        print_field(field, e, label);
    return value;
}

}  // namespace

double heading_readout_cb(ELEMENT_STRING* e) { return float_readout(HEADING_FIELD, e, nav_valid(), "%03.0f"); }

double dme_distance_cb(ELEMENT_STRING* e) {
    return float_readout(DME_FIELD, e, nav_valid() && rose_or_arc() && own_value(e) > DME_FIELD_PRESENT, "%.1f");
}

double wind_speed_cb(ELEMENT_STRING* e) { return float_readout(WIND_SPEED_FIELD, e, wind_shown(), "%.0f"); }

double ils_frequency_cb(ELEMENT_STRING* e) {
    const float frequency = frequency_mhz(token_bits(e->source_var[0]));
    mark_and_show(e, nav_valid() && rose_or_arc() && glideslope_received());
    print_field(ILS_FIELD, e, "%.2f", double(frequency));
    return ILS_FIELD_VALUE;
}

double to_label_cb(ELEMENT_STRING* e) { return flag_label(TO_FIELD, e, 1.0, "TO%200.0f", "TO", TO_TEXT_SIZE); }

double from_label_cb(ELEMENT_STRING* e) {
    return flag_label(FROM_FIELD, e, -1.0, "FROM%200.0f", "FROM", FROM_TEXT_SIZE);
}

double waypoint_distance_cb(ELEMENT_STRING* e) {
    mark_and_show(e, map_fields_shown());
    print_field(WAYPOINT_DISTANCE_FIELD, e, "%.1fNM", double(wpt_dist_nm));
    return wpt_dist_nm;
}

// The identifier is the panel's own text; never read past the 15 bytes it
// may hold, and print nothing if it is missing.
double waypoint_ident_cb(ELEMENT_STRING* e) {
    const char* ident = token_text(e->source_var[0]);
    mark_and_show(e, map_fields_shown());
    print_text(e, "%.15s", ident ? ident : "");
    return 0;
}

double eta_hour_cb(ELEMENT_STRING* e) {
    mark_and_show(e, eta_shown());
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#endif
    print_field(ETA_HOUR_FIELD, e, "%00.0f", double(eta_hour));
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return eta_hour;
}

double eta_minutes_cb(ELEMENT_STRING* e) {
    const int32_t minutes = reduce_eta_minutes();
    mark_and_show(e, eta_shown());
    print_field(ETA_MINUTES_FIELD, e, "%02.0fZ", double(minutes));
    return minutes;
}

double range_label_cb(ELEMENT_STRING* e) {
    const RangeEntry* range = current_range();
    const double label = range ? range->label : own_value(e);
    mark_and_show(e, powered() && mode_is(MODE_MAP) && irs_aligned());
    print_field(RANGE_FIELD, e, "%3.0f", label);
    return label;
}

double dme_legend_state(ELEMENT_ICON* e) { return icon_state(e, dme_mode_shown() ? 1 : 0); }

// The dashes stand in for the digits while DME or heading data are missing.
double dme_dashes_state(ELEMENT_ICON* e) {
    if (!dme_mode_shown()) return icon_state(e, 0);
    const bool missing = !irs_aligned() || token_value(heading_failure) > 0 || token_value(nav1_dme) < 0;
    return icon_state(e, missing ? 1 : 0);
}

double vor_ils_legend_state(ELEMENT_ICON* e) { return icon_state(e, dme_mode_shown() ? nav_source : 0); }

// With the symbols hidden the overlay redraws the frame their masks carried,
// or puts up the map failure flags.
double failure_overlay_state(ELEMENT_ICON* e) {
    if (!powered() || nav_valid()) return icon_state(e, 0);
    return icon_state(e, overlay_frame());
}

}  // namespace qNavdsp
