#include "session_recorder.h"

#include <cstdio>

#include "token_catalogue.h"
#include "tokens.h"

namespace panelhost {
namespace {

// A text cell as the trace reader reads it back: quoted when it holds a
// comma or a quote.
std::string csv_cell(std::string_view text) {
    if (text.find_first_of(",\"") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string token_cell(const TokenStore& tokens, const TokenInfo& info) {
    switch (info.form) {
    case TokenForm::integer: return std::to_string(tokens.integer(info.number));
    case TokenForm::text: return csv_cell(tokens.text(info.number));
    case TokenForm::number: break;
    }
    // %.17g reads back as the same double, a NaN's sign too ("-nan").
    char number[32];
    std::snprintf(number, sizeof number, "%.17g", tokens.number(info.number));
    return number;
}

}  // namespace

SessionRecorder::SessionRecorder() { set_switches(panel_switch_names()); }

// Every token by its catalogue name, the panel switches the host publishes,
// then the clicks (a switch panel's switches are in its clicks).
void SessionRecorder::set_switches(std::vector<std::string> switches) {
    switches_ = std::move(switches);
    trace_.clear();
    for (const TokenInfo& info : TOKEN_CATALOGUE) trace_ += std::string(info.name) + ",";
    for (const std::string& name : switches_) trace_ += name + ",";
    trace_ += "click\n";
    last_cells_.assign(size_t(TOKEN_CATALOGUE_SIZE) + switches_.size(), std::string());
}

void SessionRecorder::note_click(const Panel& panel, int gauge, int32_t x, int32_t y) {
    if (!clicks_.empty()) clicks_ += ';';
    clicks_ += panel.gauge(gauge).name() + ":" + std::to_string(x) + ":" + std::to_string(y);
}

// A cell is written when its value differs from the row before (all of
// them in the first row); an empty one keeps the value.
void SessionRecorder::record_cycle(const Panel& panel) {
    if (full_) return;
    row_.clear();
    size_t column = 0;
    auto add = [&](std::string cell) {
        if (rows_ == 0 || cell != last_cells_[column]) row_ += cell;
        row_ += ',';
        last_cells_[column++] = std::move(cell);
    };
    for (const TokenInfo& info : TOKEN_CATALOGUE) add(token_cell(panel.tokens(), info));
    for (const std::string& name : switches_) add(std::to_string(panel.registry().value(name).value_or(0)));
    row_ += csv_cell(clicks_) + "\n";
    clicks_.clear();
    if (trace_.size() + row_.size() > LIMIT_BYTES) {
        full_ = true;
        return;
    }
    trace_ += row_;
    ++rows_;
}

}  // namespace panelhost
