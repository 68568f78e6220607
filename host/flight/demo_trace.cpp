#include "demo_trace.h"

#include <cstdio>
#include <cstdlib>

#include "host_error.h"
#include "token_catalogue.h"

namespace panelhost::demo {
namespace {

constexpr int32_t NAV1_FREQUENCY = token_number("nav1_frequency");
constexpr int32_t WAYPOINT_ID = token_number("waypoint_id");

// Column order of the three kinds, fixed here once.
size_t first_switch_column() { return number_columns().size() + 2; }
size_t click_column() { return first_switch_column() + switch_columns().size(); }

std::vector<Click> parse_clicks(const std::string& text) {
    std::vector<Click> clicks;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find(';', start), text.size());
        const std::string item = text.substr(start, end - start);
        const size_t c1 = item.find(':'), c2 = item.rfind(':');
        if (c1 == std::string::npos || c2 == c1) throw HostError("demo: bad click '" + item + "'");
        clicks.push_back(Click{item.substr(0, c1), int32_t(std::strtol(item.c_str() + c1 + 1, nullptr, 10)),
                               int32_t(std::strtol(item.c_str() + c2 + 1, nullptr, 10))});
        start = end + 1;
    }
    return clicks;
}

}  // namespace

std::string format_number(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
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

DemoTrace::DemoTrace() {
    for (const NumberColumn& c : number_columns()) columns_.push_back(hex_text(c.token));
    columns_.push_back(hex_text(NAV1_FREQUENCY));
    columns_.push_back(hex_text(WAYPOINT_ID));
    for (const SwitchColumn& s : switch_columns()) columns_.emplace_back(s.name);
    columns_.push_back("click");
}

std::string DemoTrace::header_line() const {
    std::string line;
    for (const std::string& c : columns_) {
        if (!line.empty()) line += ',';
        line += c;
    }
    return line + '\n';
}

std::vector<std::string> DemoTrace::switch_names() const {
    std::vector<std::string> names;
    for (const SwitchColumn& s : switch_columns()) names.emplace_back(s.name);
    return names;
}

TraceCells DemoTrace::make_row(const CycleInputs& inputs) {
    TraceCells cells;
    cells.reserve(columns_.size());
    for (const NumberColumn& c : number_columns()) cells.push_back(format_number(inputs.*c.field, c.decimals));
    cells.push_back(hex_text(inputs.nav1_frequency_bcd));
    cells.push_back(inputs.waypoint_ident);
    for (const SwitchColumn& s : switch_columns()) cells.push_back(std::to_string(inputs.switches.*s.field));
    cells.push_back(format_clicks(inputs.clicks));

    const TraceCells full = cells;
    if (previous_.size() == cells.size())
        for (size_t i = 0; i + 1 < cells.size(); ++i)
            if (cells[i] == previous_[i]) cells[i].clear();
    previous_ = full;
    return cells;
}

std::string DemoTrace::row_line(const TraceCells& cells) const {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i) line += ',';
        line += cells[i];
    }
    return line + '\n';
}

void DemoTrace::apply(const TraceCells& cells, Panel& panel) const {
    const auto numbers = number_columns();
    for (size_t i = 0; i < numbers.size(); ++i)
        if (!cells[i].empty()) panel.tokens().set_number(numbers[i].token, std::strtod(cells[i].c_str(), nullptr));
    const std::string& frequency = cells[numbers.size()];
    if (!frequency.empty())
        panel.tokens().set_integer(NAV1_FREQUENCY, int32_t(std::strtoul(frequency.c_str() + 2, nullptr, 16)));
    const std::string& ident = cells[numbers.size() + 1];
    if (!ident.empty()) panel.tokens().set_text(WAYPOINT_ID, ident);
    const auto switches = switch_columns();
    for (size_t i = 0; i < switches.size(); ++i) {
        const std::string& cell = cells[first_switch_column() + i];
        if (!cell.empty()) panel.set_switch(std::string(switches[i].name), int32_t(std::strtol(cell.c_str(), nullptr, 10)));
    }
    for (const Click& click : parse_clicks(cells[click_column()]))
        if (const int gauge = panel.gauge_index(click.gauge); gauge >= 0) panel.click(gauge, click.x, click.y);
}

}  // namespace panelhost::demo
