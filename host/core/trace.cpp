#include "trace.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "panel.h"
#include "tokens.h"

namespace panelhost {

bool split_csv_line(const std::string& line, std::vector<std::string>& cells) {
    // Cells keep their buffers from row to row: a trace's rows all have the
    // same shape, so after the first row nothing is allocated here.
    size_t count = 0;
    auto next_cell = [&]() -> std::string& {
        if (count == cells.size()) cells.emplace_back();
        std::string& cell = cells[count++];
        cell.clear();
        return cell;
    };
    if (line.find('"') == std::string::npos) {
        size_t start = 0;
        for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
            next_cell().assign(line, start, comma - start);
        next_cell().assign(line, start, std::string::npos);
        cells.resize(count);
        return true;
    }
    std::string* cell = &next_cell();
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                *cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                *cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cell = &next_cell();
        } else {
            *cell += c;
        }
    }
    cells.resize(count);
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
    // from_chars reads plain decimal numbers (the common case) exactly as
    // strtod does, only faster; everything else strtod reads goes to strtod.
    const char* first = text.data();
    const char* last = first + text.size();
    if (auto [ptr, ec] = std::from_chars(first, last, out); ec == std::errc() && ptr == last) return true;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

bool parse_whole_integer(const std::string& text, int base, long long& out) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    if (auto [ptr, ec] = std::from_chars(first, last, out, base); ec == std::errc() && ptr == last) return true;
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
    cell.present = false;
    cell.text.clear();
    cell.clicks.clear();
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
    std::string& line = line_buffer_;
    if (!std::getline(in_, line)) return false;
    ++line_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string>& cells = cell_buffer_;
    if (!split_csv_line(line, cells)) fail(1, "unterminated quote");
    if (cells.size() != columns_.size())
        fail(std::min(cells.size(), columns_.size()) + 1,
             "row has " + std::to_string(cells.size()) + " cells, the header has " + std::to_string(columns_.size()));
    row.cycle = ++cycle_;
    row.cells.resize(columns_.size());
    for (size_t i = 0; i < cells.size(); ++i) parse_cell(columns_[i], cells[i], i, row.cells[i]);
    return true;
}

TraceApplier::TraceApplier(const TraceReader& reader, Panel& panel) : reader_(reader), panel_(panel) {
    for (const TraceColumn& column : reader.columns())
        switch_cells_.push_back(column.kind == TraceColumn::Kind::named ? &panel.publish_switch(column.header) : nullptr);
}

void TraceApplier::apply(const TraceRow& row) {
    const auto& columns = reader_.columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        const TraceCell& cell = row.cells[i];
        if (!cell.present) continue;
        switch (columns[i].kind) {
        case TraceColumn::Kind::click: break;
        case TraceColumn::Kind::named: *switch_cells_[i] = cell.integer; break;
        case TraceColumn::Kind::token: set_token(columns[i].token, cell); break;
        }
    }
    for (size_t i = 0; i < columns.size(); ++i)
        for (const Click& click : row.cells[i].clicks)
            if (const int gauge = panel_.gauge_index(click.gauge); gauge >= 0) panel_.click(gauge, click.x, click.y);
}

void TraceApplier::set_token(int32_t token, const TraceCell& cell) {
    switch (token_form(token)) {
    case TokenForm::number: panel_.tokens().set_number(token, cell.number); break;
    case TokenForm::integer: panel_.tokens().set_integer(token, cell.integer); break;
    case TokenForm::text: panel_.tokens().set_text(token, cell.text); break;
    }
}

}  // namespace panelhost
