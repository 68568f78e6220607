#include "trace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "panel.h"
#include "tokens.h"

namespace panelhost {

bool split_csv_line(const std::string& line, std::vector<std::string>& cells) {
    cells.clear();
    std::string cell;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.push_back(std::move(cell));
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.push_back(std::move(cell));
    return !quoted;
}

namespace {

bool is_token_header(const std::string& h) {
    return h.size() > 2 && h.size() <= 10 && h.compare(0, 2, "0x") == 0 &&
           std::all_of(h.begin() + 2, h.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool is_switch_name(const std::string& h) {
    const auto& names = panel_switch_names();
    return std::find(names.begin(), names.end(), h) != names.end();
}

bool parse_whole_double(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

bool parse_whole_integer(const std::string& text, int base, long long& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, base);
    return errno == 0 && end == text.c_str() + text.size();
}

}  // namespace

TraceReader::TraceReader(const std::filesystem::path& file) : file_(file), in_(file, std::ios::binary) {
    if (!in_) throw HostError(file.string() + ": cannot open the trace");
    std::string line;
    if (!std::getline(in_, line)) throw HostError(file.string() + ":1:1: the trace has no header row");
    line_ = 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    parse_header(line);
}

void TraceReader::fail(size_t column, const std::string& message) const {
    throw HostError(file_.string() + ":" + std::to_string(line_) + ":" + std::to_string(column) + ": " + message);
}

void TraceReader::parse_header(const std::string& line) {
    std::vector<std::string> cells;
    if (!split_csv_line(line, cells)) fail(1, "unterminated quote in the header");
    for (size_t i = 0; i < cells.size(); ++i) {
        const std::string& h = cells[i];
        TraceColumn column{TraceColumn::Kind::token, h, 0};
        if (is_token_header(h)) {
            const long value = std::strtol(h.c_str() + 2, nullptr, 16);
            if (value <= 0 || value >= TokenStore::TOKEN_LIMIT) fail(i + 1, "unknown column '" + h + "': no such token");
            column.token = int32_t(value);
        } else if (is_switch_name(h)) {
            column.kind = TraceColumn::Kind::named;
        } else if (h == "click") {
            column.kind = TraceColumn::Kind::click;
        } else {
            fail(i + 1, "unknown column '" + h + "'");
        }
        for (const TraceColumn& earlier : columns_)
            if (earlier.header == h) fail(i + 1, "column '" + h + "' appears twice");
        columns_.push_back(std::move(column));
    }
}

std::vector<std::string> TraceReader::named_columns() const {
    std::vector<std::string> names;
    for (const TraceColumn& c : columns_)
        if (c.kind == TraceColumn::Kind::named) names.push_back(c.header);
    return names;
}

std::vector<Click> TraceReader::parse_clicks(const std::string& text, size_t index) const {
    std::vector<Click> clicks;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(';', start), text.size());
        const std::string item = text.substr(start, end - start);
        const size_t c1 = item.find(':');
        const size_t c2 = c1 == std::string::npos ? std::string::npos : item.find(':', c1 + 1);
        long long x = 0, y = 0;
        if (c2 == std::string::npos || !parse_whole_integer(item.substr(c1 + 1, c2 - c1 - 1), 10, x) ||
            !parse_whole_integer(item.substr(c2 + 1), 10, y) || x < INT32_MIN || x > INT32_MAX || y < INT32_MIN ||
            y > INT32_MAX)
            fail(index + 1, "bad click '" + item + "': expected gauge:x:y");
        Click click{item.substr(0, c1), int32_t(x), int32_t(y)};
        if (!known_gauges_.empty() &&
            std::find(known_gauges_.begin(), known_gauges_.end(), click.gauge) == known_gauges_.end())
            fail(index + 1, "bad click '" + item + "': no gauge '" + click.gauge + "' on the panel");
        clicks.push_back(std::move(click));
        start = end + 1;
    }
    return clicks;
}

void TraceReader::parse_cell(const TraceColumn& column, const std::string& text, size_t index, TraceCell& cell) const {
    cell = TraceCell{};
    if (text.empty()) return;
    cell.present = true;
    switch (column.kind) {
    case TraceColumn::Kind::click: cell.clicks = parse_clicks(text, index); return;
    case TraceColumn::Kind::named: {
        long long value = 0;
        if (!parse_whole_integer(text, 10, value)) fail(index + 1, "bad value '" + text + "' for " + column.header + ": not an integer");
        if (value < INT32_MIN || value > INT32_MAX)
            fail(index + 1, "bad value '" + text + "' for " + column.header + ": outside the 32-bit range");
        cell.integer = int32_t(value);
        return;
    }
    case TraceColumn::Kind::token: break;
    }
    switch (token_form(column.token)) {
    case TokenForm::text:
        if (text.size() > WAYPOINT_TEXT_MAX)
            fail(index + 1, "text '" + text + "' for " + column.header + " is longer than 15 bytes");
        cell.text = text;
        return;
    case TokenForm::integer: {
        long long value = 0;
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        if (!parse_whole_integer(hex ? text.substr(2) : text, hex ? 16 : 10, value) || (hex && text[2] == '-'))
            fail(index + 1, "bad value '" + text + "' for " + column.header + ": not an integer");
        if (value < INT32_MIN || value > UINT32_MAX)
            fail(index + 1, "bad value '" + text + "' for " + column.header + ": outside 32 bits");
        cell.integer = int32_t(uint32_t(value));
        return;
    }
    case TokenForm::number:
        if (!parse_whole_double(text, cell.number)) fail(index + 1, "bad number '" + text + "' for " + column.header);
        return;
    }
}

bool TraceReader::next(TraceRow& row) {
    std::string line;
    if (!std::getline(in_, line)) return false;
    ++line_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    if (!split_csv_line(line, cells)) fail(1, "unterminated quote");
    if (cells.size() != columns_.size())
        fail(std::min(cells.size(), columns_.size()) + 1,
             "row has " + std::to_string(cells.size()) + " cells, the header has " + std::to_string(columns_.size()));
    row.cycle = ++cycle_;
    row.cells.resize(columns_.size());
    for (size_t i = 0; i < cells.size(); ++i) parse_cell(columns_[i], cells[i], i, row.cells[i]);
    return true;
}

void apply_row(const TraceReader& reader, const TraceRow& row, Panel& panel) {
    const auto& columns = reader.columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        const TraceCell& cell = row.cells[i];
        if (!cell.present || columns[i].kind == TraceColumn::Kind::click) continue;
        if (columns[i].kind == TraceColumn::Kind::named) {
            panel.set_switch(columns[i].header, cell.integer);
            continue;
        }
        const int32_t token = columns[i].token;
        switch (token_form(token)) {
        case TokenForm::number: panel.tokens().set_number(token, cell.number); break;
        case TokenForm::integer: panel.tokens().set_integer(token, cell.integer); break;
        case TokenForm::text: panel.tokens().set_text(token, cell.text); break;
        }
    }
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].kind == TraceColumn::Kind::click)
            for (const Click& click : row.cells[i].clicks)
                if (const int gauge = panel.gauge_index(click.gauge); gauge >= 0) panel.click(gauge, click.x, click.y);
}

}  // namespace panelhost
