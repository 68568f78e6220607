#include "trace_numbers.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <string>

namespace panelhost {

// from_chars reads a decimal exactly as strtod does. What it refuses or
// reads otherwise goes to strtod itself, on a terminated copy: a leading
// plus or blank, hex forms, a result out of range, and the words (strtod
// keeps a NaN's payload, "nan(123)", which from_chars drops).
bool read_whole_double(std::string_view text, double& out) {
    if (text.empty()) return false;
    const char* const first = text.data();
    const char* const last = first + text.size();
    const char lead = first[first[0] == '-' && text.size() > 1 ? 1 : 0];
    if ((lead >= '0' && lead <= '9') || lead == '.')
        if (const auto [end, error] = std::from_chars(first, last, out); error == std::errc() && end == last) return true;
    const std::string terminated(text);
    char* end = nullptr;
    out = std::strtod(terminated.c_str(), &end);
    return end == terminated.c_str() + terminated.size();
}

bool read_whole_integer(std::string_view text, int base, long long& out) {
    if (text.empty()) return false;
    const char* const last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, out, base);
    if (end != last) return false;
    if (error == std::errc::result_out_of_range) out = text[0] == '-' ? LLONG_MIN : LLONG_MAX;
    return error == std::errc() || error == std::errc::result_out_of_range;
}

}  // namespace panelhost
