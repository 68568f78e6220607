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

void mark_and_show(ELEMENT_STRING* element, bool visible) { show_channel(element, visible, 0.0); }

double own_value(const ELEMENT_STRING* element) { return token_value(element->source_var[0]); }

bool dme_mode_shown() { return powered() && rose_or_arc(); }
bool map_fields_shown() { return powered() && map_mode() && irs_aligned(); }
bool eta_shown() { return map_fields_shown() && eta_minute > ETA_PRESENT; }

bool flag_label_shown(double to_from) {
    return nav_valid() && rose_or_arc() && token_value(to_from_flag) == to_from && token_value(glideslope_flag) == 0.0 &&
           signal_usable(nav1_signal);
}

// The four packed digits after the leading 1, read back as a number so that
// the field prints two decimals however the digits came.
float frequency_mhz(uint32_t packed) {
    char digits[16];
    snprintf(digits, sizeof digits, "1%d%d.%d%d", int((packed >> 12) & 15), int((packed >> 8) & 15),
             int((packed >> 4) & 15), int(packed & 15));
    return round_to_float(strtod(digits, nullptr));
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
double float_readout(ELEMENT_STRING* e, bool shown, const char* format) {
    const float value = round_to_float(own_value(e));
    mark_and_show(e, shown);
    print_text(e, format, double(value));
    return value;
}

// TO or FROM with the value behind it, when the buffer has room for it.
double flag_label(ELEMENT_STRING* e, double to_from, const char* with_value, const char* label,
                  int32_t room) {
    const double value = own_value(e);
    mark_and_show(e, flag_label_shown(to_from));
    if (e->string_size >= room)
        print_text(e, with_value, value);
    else
        print_text(e, label);
    return value;
}

}  // namespace

double heading_readout_cb(ELEMENT_STRING* e) { return float_readout(e, nav_valid(), "%03.0f"); }

double dme_distance_cb(ELEMENT_STRING* e) {
    return float_readout(e, nav_valid() && rose_or_arc() && own_value(e) > DME_FIELD_PRESENT, "%.1f");
}

double wind_speed_cb(ELEMENT_STRING* e) { return float_readout(e, wind_shown(), "%.0f"); }

double ils_frequency_cb(ELEMENT_STRING* e) {
    const float frequency = frequency_mhz(token_bits(e->source_var[0]));
    mark_and_show(e, nav_valid() && rose_or_arc() && glideslope_received());
    print_text(e, "%.2f", double(frequency));
    return ILS_FIELD_VALUE;
}

double to_label_cb(ELEMENT_STRING* e) { return flag_label(e, 1.0, "TO%200.0f", "TO", TO_TEXT_SIZE); }

double from_label_cb(ELEMENT_STRING* e) {
    return flag_label(e, -1.0, "FROM%200.0f", "FROM", FROM_TEXT_SIZE);
}

double waypoint_distance_cb(ELEMENT_STRING* e) {
    mark_and_show(e, map_fields_shown());
    print_text(e, "%.1fNM", double(wpt_dist_nm));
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
    print_text(e, "%00.0f", double(eta_hour));
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return eta_hour;
}

double eta_minutes_cb(ELEMENT_STRING* e) {
    const int32_t minutes = reduce_eta_minutes();
    mark_and_show(e, eta_shown());
    print_text(e, "%02.0fZ", double(minutes));
    return minutes;
}

double range_label_cb(ELEMENT_STRING* e) {
    const RangeEntry* range = current_range();
    const double label = range ? range->label : own_value(e);
    mark_and_show(e, powered() && mode_is(MODE_MAP) && irs_aligned());
    print_text(e, "%3.0f", label);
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
