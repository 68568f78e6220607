/*
 * Checks name=value texts into a ValueSet, then writes that set to a panel. ValueReader::read
 * passes each item to read_one, which files it as a source form's number or as a trace column with
 * its cell, and then looks for source forms and columns aimed at the same token.
 * ValueSetter::apply takes the finished set, settles what the source forms depend on, and only
 * then writes. It relies on read's checks, so it must be given only a set for which read returned
 * an empty text.
 */
#include "named_values.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "panel.h"
#include "quoted.h"
#include "request.h"
#include "tokens.h"
#include "trace.h"

namespace panelhost {

double compass_degrees(double degrees) {
    // fmod keeps the sign of its first argument, so -10 stays -10 here and becomes 350 below.
    const double wrapped = std::fmod(degrees, 360.0);
    // A tiny negative remainder plus 360 rounds to 360 itself: north.
    const double turned = wrapped < 0 ? wrapped + 360.0 : wrapped;
    // The test for 0 also turns the -0.0 that fmod gives for -360 into a plain 0.0.
    return turned >= 360.0 || turned == 0 ? 0.0 : turned;
}

std::optional<int32_t> packed_nav_frequency(double mhz) {
    if (!std::isfinite(mhz)) return std::nullopt;
    const double hundredths = std::round(mhz * 100);
    // The range is checked after rounding, so 99.996 becomes 10000 and passes as 100.00.
    if (hundredths < 10000 || hundredths > 19999) return std::nullopt;
    int32_t digits = int32_t(hundredths) - 10000, packed = 0;
    // Each decimal digit gets four bits, the last digit lowest: 110.50 gives 11050, then 1050,
    // packed as 0x1050.
    for (int shift = 0; shift < 16; shift += 4, digits /= 10) packed |= (digits % 10) << shift;
    return packed;
}

const char* source_form_name(SourceForm form) {
    for (const SourceFormInfo& info : SOURCE_FORMS)
        if (info.form == form) return info.name;
    return "";
}

namespace {

// The token each source form sets: given beside it, the two would clash.
int32_t target_token(SourceForm form) {
    // Each case must name the token that ValueSetter::apply writes for that form, or read would
    // miss a clash.
    switch (form) {
    case SourceForm::nav1_mhz: return token_number("nav1_frequency");
    case SourceForm::nav1_true_bearing: return token_number("nav1_relative_bearing");
    case SourceForm::true_heading: return token_number("heading");
    case SourceForm::magvar: return token_number("magnetic_variation");
    }
    return 0;
}

const SourceFormInfo* find_source_form(std::string_view name) {
    for (const SourceFormInfo& info : SOURCE_FORMS)
        if (name == info.name) return &info;
    return nullptr;
}

std::string item_text(const NamedValue& value) { return quoted_text(value.first + "=" + value.second); }

}  // namespace

ValueReader::ValueReader(const Panel& panel) {
    // The reasons are copied out here, so read never has to touch the panel.
    for (const std::string& name : panel_switch_names())
        if (std::string why = panel.switch_refusal(name); !why.empty()) refused_switches_[name] = std::move(why);
}

std::string ValueReader::read_one(const NamedValue& value, ValueSet& set) const {
    const auto& [name, text] = value;
    if (text.empty()) return quoted_text(name) + " has no value";
    if (const SourceFormInfo* info = find_source_form(name)) {
        const auto number = parse_number(text);
        // Infinities and NaN stop here, so the conversions in apply start from finite numbers.
        if (!number || !std::isfinite(*number)) return "bad number " + quoted_text(text) + " for " + name;
        if (info->form == SourceForm::nav1_mhz && !packed_nav_frequency(*number))
            return "the frequency " + quoted_text(text) + " is outside 100.00 to 199.99 MHz";
        for (const auto& [form, _] : set.sources)
            if (form == info->form) return "the name " + quoted_text(name) + " is given twice";
        set.sources.emplace_back(info->form, *number);
        return {};
    }
    TraceColumn column;
    if (std::string error = read_column_header(name, column); !error.empty()) return error;
    if (column.kind == TraceColumn::Kind::click) return "clicks are not values: send them to the gauges one by one";
    if (column.kind == TraceColumn::Kind::time) return "'time' belongs to traces: values are set at the next cycle";
    if (column.kind == TraceColumn::Kind::named)
        if (const auto refused = refused_switches_.find(name); refused != refused_switches_.end()) return refused->second;
    // The new column is compared with those already accepted, so of two clashing items the later
    // one is reported.
    if (std::string clash = column_clash(set.columns, column); !clash.empty()) return clash;
    TraceCell cell;
    if (std::string error = read_value_cell(column, text, cell); !error.empty()) return error;
    // The index is taken before the column is added, so it is the new column's own place: 0 for
    // the first, 1 for the second.
    set.row.present_columns.push_back(uint32_t(set.columns.size()));
    set.columns.push_back(std::move(column));
    set.row.cells.push_back(std::move(cell));
    return {};
}

std::string ValueReader::read(const std::vector<NamedValue>& values, ValueSet& set) const {
    // Earlier contents are dropped, but after an error the set may still hold the items read
    // before the bad one.
    set = ValueSet{};
    if (values.empty()) return "no values given";
    for (const NamedValue& value : values)
        if (std::string error = read_one(value, set); !error.empty()) return item_text(value) + ": " + error;
    // This waits until all items are read, so a clash is found whichever of the two came first.
    for (const auto& [form, _] : set.sources)
        for (const TraceColumn& column : set.columns)
            if (column.kind == TraceColumn::Kind::token && column.token == target_token(form))
                return quoted_text(source_form_name(form)) + " and " + quoted_text(column.header) + " both set token " +
                       hex_text(column.token);
    return {};
}

std::string ValueSetter::apply(const ValueSet& set, Panel& panel) {
    // Work is done on copies of the held values, so a set refused below leaves the members as they
    // were.
    std::optional<double> true_heading = true_heading_, magvar = magvar_;
    std::optional<double> true_heading_given, magvar_given, true_bearing, frequency;
    for (const auto& [form, number] : set.sources) {
        switch (form) {
        case SourceForm::nav1_mhz: frequency = number; break;
        case SourceForm::nav1_true_bearing: true_bearing = number; break;
        case SourceForm::true_heading: true_heading = true_heading_given = number; break;
        case SourceForm::magvar: magvar = magvar_given = number; break;
        }
    }
    // Both checks come before the first write, which is what keeps a refused set from being half
    // applied.
    if (true_heading_given && !magvar) return "true_heading needs magvar (in this set or an earlier one)";
    if (true_bearing && !true_heading) return "nav1_true_bearing needs true_heading (in this set or an earlier one)";

    TraceApplier(set.columns, panel).set_values(set.row);
    TokenStore& tokens = panel.tokens();
    // The dereference counts on read_one having refused any frequency that does not pack.
    if (frequency) tokens.set_integer(token_number("nav1_frequency"), *packed_nav_frequency(*frequency));
    // The token takes radians: a variation of 10 degrees is stored as about 0.1745.
    if (magvar_given) tokens.set_number(token_number("magnetic_variation"), *magvar_given * std::numbers::pi / 180);
    // East variation is subtracted: true heading 5 with magvar 10 gives -5, stored as 355.
    if (true_heading_given) tokens.set_number(token_number("heading"), compass_degrees(*true_heading_given - *magvar));
    // Both angles are true, so the variation plays no part: bearing 30 with heading 350 gives
    // -320, stored as 40.
    if (true_bearing)
        tokens.set_number(token_number("nav1_relative_bearing"), compass_degrees(*true_bearing - *true_heading));
    true_heading_ = true_heading;
    magvar_ = magvar;
    return {};
}

}  // namespace panelhost
