// Values set on the bench by name, many at once: the names a trace's header
// gives its columns (tokens by name or number, panel switches), and a few
// source forms a simulator has only in other units, converted here. A set
// is read whole before anything is set, and set whole or not at all,
// between two cycles: the next cycle sees all of it, as it sees a trace row.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "trace_row.h"

namespace panelhost {

class Panel;

// The source forms, each converted into a token.
enum class SourceForm {
    nav1_mhz,            // NAV1 frequency in MHz -> nav1_frequency's packed digits
    nav1_true_bearing,   // NAV1 station's true bearing -> nav1_relative_bearing
    true_heading,        // less magvar (given or held) -> heading (magnetic)
    magvar,              // magnetic variation in degrees, east positive -> magnetic_variation
};

struct SourceFormInfo {
    SourceForm form;
    const char* name;
};
inline constexpr SourceFormInfo SOURCE_FORMS[] = {
    {SourceForm::nav1_mhz, "nav1_mhz"},
    {SourceForm::nav1_true_bearing, "nav1_true_bearing"},
    {SourceForm::true_heading, "true_heading"},
    {SourceForm::magvar, "magvar"},
};

const char* source_form_name(SourceForm form);

// The conversions, on their own.
// Degrees into [0, 360), 360 itself (and what rounds to it) as 0.
double compass_degrees(double degrees);
// A frequency in MHz to the token's four packed decimal digits after the
// leading 1, to the nearest 10 kHz; nullopt outside 100.00 to 199.99 MHz.
std::optional<int32_t> packed_nav_frequency(double mhz);

using NamedValue = std::pair<std::string, std::string>;

// A set read and checked, not yet set: the trace columns it names with one
// cell each, and the source forms' numbers.
struct ValueSet {
    std::vector<TraceColumn> columns;
    TraceRow row;
    std::vector<std::pair<SourceForm, double>> sources;
    bool empty() const { return columns.empty() && sources.empty(); }
};

// Reads sets of named values for one panel. Made on the panel's thread; it
// reads on any thread after that.
class ValueReader {
public:
    // Notes the panel switches the gauges on `panel` publish: those are
    // refused, as in a trace's header.
    explicit ValueReader(const Panel& panel);
    // "" when every value reads (then `set` holds them), else what is wrong,
    // naming the item.
    std::string read(const std::vector<NamedValue>& values, ValueSet& set) const;

private:
    std::string read_one(const NamedValue& value, ValueSet& set) const;
    std::map<std::string, std::string> refused_switches_;   // name -> why
};

// Sets read sets on the panel. Remembers the last true heading and
// magnetic variation given: a true heading needs a variation, given or
// held, and a true bearing a true heading.
class ValueSetter {
public:
    // The converted values are worked out first; "" when all were set, else
    // why none was.
    std::string apply(const ValueSet& set, Panel& panel);

private:
    std::optional<double> true_heading_;
    std::optional<double> magvar_;
};

}  // namespace panelhost
