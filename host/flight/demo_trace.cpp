/*
 * Turns each cycle's inputs into a line of trace text and a row with the same values. The
 * constructor fixes the column order, and make_row must fill its cells in that order. An instance
 * remembers the previous row's texts, so one object serves one recording, with rows made in cycle
 * order.
 */
#include "demo_trace.h"

#include <algorithm>
#include <cstdio>

#include "host_error.h"
#include "token_catalogue.h"
#include "trace_numbers.h"

namespace panelhost::demo {
namespace {

constexpr int32_t NAV1_FREQUENCY = token_number("nav1_frequency");
constexpr int32_t WAYPOINT_ID = token_number("waypoint_id");

TraceColumn token_column(int32_t token) {
    return TraceColumn{TraceColumn::Kind::token, hex_text(uint32_t(token)), token, token_form(token)};
}

// The text a number column holds: fixed decimals, never a negative zero.
std::string format_number(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    // A small negative can round to zero: -0.04 at one decimal prints as "-0.0" and becomes "0.0",
    // while "-0.5" keeps its sign. Otherwise a sign flip at zero would count as a change in
    // make_row.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string format_clicks(const std::vector<Click>& clicks) {
    std::string text;
    for (const Click& c : clicks) {
        if (!text.empty()) text += ';';
        text += c.gauge + ':' + std::to_string(c.x) + ':' + std::to_string(c.y);
    }
    return text;
}

}  // namespace

DemoTrace::DemoTrace(const std::vector<std::string>& host_switches) {
    for (const SwitchColumn& s : switch_columns())
        if (std::find(host_switches.begin(), host_switches.end(), s.name) != host_switches.end()) switches_.push_back(s);
    for (const NumberColumn& c : number_columns()) columns_.push_back(token_column(c.token));
    columns_.push_back(token_column(NAV1_FREQUENCY));
    columns_.push_back(token_column(WAYPOINT_ID));
    for (const SwitchColumn& s : switches_) columns_.push_back(TraceColumn{TraceColumn::Kind::named, std::string(s.name)});
    // Must stay last, as make_row takes the last column for the clicks.
    columns_.push_back(TraceColumn{TraceColumn::Kind::click, "click"});
}

std::string DemoTrace::header_line() const {
    std::string line;
    for (const TraceColumn& c : columns_) {
        if (!line.empty()) line += ',';
        line += c.header;
    }
    return line + '\n';
}

TraceRow DemoTrace::make_row(const CycleInputs& inputs, std::string& lines) {
    TraceRow row;
    row.cycle = ++cycle_;
    row.cells.resize(columns_.size());
    texts_.clear();
    auto next_cell = [&](std::string text) -> TraceCell& {
        texts_.push_back(std::move(text));
        return row.cells[texts_.size() - 1];
    };
    for (const NumberColumn& c : number_columns()) {
        TraceCell& cell = next_cell(format_number(inputs.*c.field, c.decimals));
        // Read back from the rounded text, so 101.237 at two decimals is 101.24 in the row as well
        // as in the file.
        read_whole_double(texts_.back(), cell.number);
    }
    next_cell(hex_text(uint32_t(inputs.nav1_frequency_bcd))).integer = inputs.nav1_frequency_bcd;
    next_cell(inputs.waypoint_ident).text = inputs.waypoint_ident;
    for (const SwitchColumn& s : switches_)
        next_cell(std::to_string(inputs.switches.*s.field)).integer = inputs.switches.*s.field;
    next_cell(format_clicks(inputs.clicks)).clicks = inputs.clicks;

    // Every cell but the clicks is left empty when its text is the previous row's.
    const size_t click_column = columns_.size() - 1;
    for (size_t i = 0; i < texts_.size(); ++i) {
        // The same click in two successive cycles is two clicks, so both are written. The first
        // row has nothing to compare with and repeats nothing.
        const bool repeated = i != click_column && i < previous_.size() && texts_[i] == previous_[i];
        if (i) lines += ',';
        if (repeated || texts_[i].empty()) continue;
        lines += texts_[i];
        row.cells[i].present = true;
        row.present_columns.push_back(uint32_t(i));
    }
    lines += '\n';
    // Keeps the full texts, including those left blank in the line, so the next row compares with
    // current values.
    previous_.swap(texts_);
    return row;
}

}  // namespace panelhost::demo
