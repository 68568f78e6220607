#include "trace.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "line_reader.h"
#include "panel.h"
#include "quoted.h"
#include "tokens.h"
#include "trace_numbers.h"
#include "trace_suggestions.h"

namespace panelhost {
namespace {

constexpr size_t READ_BLOCK = size_t(1) << 20;
// No real trace comes near the line and cell bounds (its longest line is
// some 55 cells of a few dozen bytes); they keep an endless line or cell from
// taking all memory, as in every text file the host reads.
constexpr size_t MAX_LINE_BYTES = MAX_TEXT_LINE_BYTES;
constexpr size_t MAX_CELL_BYTES = MAX_TEXT_CELL_BYTES;

// For a click on a gauge the panel does not carry: the --gauges that would
// carry it, after the panel's own.
std::string gauges_hint(std::string_view gauge, const std::vector<std::string>& panel) {
    std::string list;
    for (const std::string& name : panel) list += name + ",";
    return "; give --gauges " + list + text_excerpt(gauge) + " to replay it";
}

// Hex digits in either case: a spreadsheet or a hand may write 0x4A.
bool is_token_header(std::string_view h) {
    return h.size() > 2 && h.size() <= 10 && h.substr(0, 2) == "0x" &&
           std::all_of(h.begin() + 2, h.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

bool is_switch_name(std::string_view h) {
    const auto& names = panel_switch_names();
    return std::find(names.begin(), names.end(), h) != names.end();
}

}  // namespace

std::string read_column_header(std::string_view h, TraceColumn& column) {
    const std::string shown = quoted_text(h);
    column = TraceColumn{TraceColumn::Kind::token, std::string(h), 0};
    if (is_token_header(h)) {
        const long value = std::strtol(column.header.c_str() + 2, nullptr, 16);
        if (value <= 0 || value >= TokenStore::TOKEN_LIMIT) return "unknown column " + shown + ": no such token";
        column.token = int32_t(value);
    } else if (const TokenInfo* info = find_token(h)) {
        column.token = info->number;
    } else if (is_switch_name(h)) {
        column.kind = TraceColumn::Kind::named;
    } else if (h == "click") {
        column.kind = TraceColumn::Kind::click;
    } else {
        return "unknown column " + shown + nearest_column_hint(h);
    }
    if (column.kind == TraceColumn::Kind::token) column.form = token_form(column.token);
    return {};
}

std::string column_clash(const std::vector<TraceColumn>& earlier, const TraceColumn& column) {
    const std::string shown = quoted_text(column.header);
    for (const TraceColumn& e : earlier) {
        if (e.header == column.header) return "column " + shown + " appears twice";
        if (column.kind == TraceColumn::Kind::token && e.kind == column.kind && e.token == column.token)
            return "column " + shown + " is the token of column " + quoted_text(e.header) + " again";
    }
    return {};
}

std::string read_value_cell(const TraceColumn& column, std::string_view text, TraceCell& cell) {
    // Only text cells hold text: the others' need not be touched (a row's
    // cells are most of what parsing reads).
    cell.present = false;
    if (column.form == TokenForm::text) cell.text.clear();
    if (text.empty()) return {};
    cell.present = true;
    // "bad value 'x' for altitude: why".
    auto refusal = [&](const char* what, const char* why) {
        return what + (" " + quoted_text(text)) + " for " + text_excerpt(column.header) + why;
    };
    if (column.kind == TraceColumn::Kind::named) {
        long long value = 0;
        if (!read_whole_integer(text, 10, value)) return refusal("bad value", ": not an integer");
        if (value < INT32_MIN || value > INT32_MAX) return refusal("bad value", ": outside the 32-bit range");
        cell.integer = int32_t(value);
        return {};
    }
    switch (column.form) {
    case TokenForm::text:
        if (text.size() > TOKEN_TEXT_MAX) return refusal("text", " is longer than 15 bytes");
        cell.text.assign(text);
        return {};
    case TokenForm::integer: {
        long long value = 0;
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        if (!read_whole_integer(hex ? text.substr(2) : text, hex ? 16 : 10, value) || (hex && text[2] == '-'))
            return refusal("bad value", ": not an integer");
        if (value < INT32_MIN || value > UINT32_MAX) return refusal("bad value", ": outside 32 bits");
        cell.integer = int32_t(uint32_t(value));
        return {};
    }
    case TokenForm::number:
        if (!read_whole_double(text, cell.number)) return refusal("bad number", "");
        return {};
    }
    return {};
}

TraceReader::TraceReader(const std::filesystem::path& file, const std::filesystem::path& source)
    // Not zeroed: a short trace touches only the pages it is read into.
    : file_(file), buffer_(std::make_unique_for_overwrite<char[]>(READ_BLOCK)), capacity_(READ_BLOCK) {
    // Unbuffered: the blocks go straight from the file into buffer_.
    in_.rdbuf()->pubsetbuf(nullptr, 0);
    in_.open(source, std::ios::binary);
    if (!in_) throw HostError(file.string() + ": cannot open the trace");
    std::string_view line;
    if (!read_line(line)) throw HostError(file.string() + ":1:1: the trace has no header row");
    line_ = 1;
    // Some editors start a UTF-8 file with a byte-order mark.
    if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    parse_header(line);
}

void TraceReader::refuse_header_cell(size_t index, const std::string& message) const {
    throw HostError(file_.string() + ":1:" + std::to_string(index + 1) + ": " + message);
}

void TraceReader::fail(size_t column, const std::string& message) const {
    throw HostError(file_.string() + ":" + std::to_string(line_) + ":" + std::to_string(column) + ": " + message);
}

// Moves the unread bytes to the front and reads the next block behind them;
// the buffer only grows when one line is longer than all of it.
void TraceReader::refill() {
    if (begin_ == 0 && end_ == capacity_) {
        auto larger = std::make_unique_for_overwrite<char[]>(2 * capacity_);
        std::memcpy(larger.get(), buffer_.get(), end_);
        buffer_ = std::move(larger);
        capacity_ *= 2;
    } else {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    in_.read(buffer_.get() + end_, std::streamsize(capacity_ - end_));
    const std::streamsize got = in_.gcount();
    end_ += size_t(got);
    if (got == 0) at_end_ = true;
}

// The next line without its line feed and one carriage return before it, as
// getline would give it; the view lasts until the next call.
bool TraceReader::read_line(std::string_view& line) {
    for (;;) {
        const char* first = buffer_.get() + begin_;
        const size_t available = end_ - begin_;
        if (const auto* feed = static_cast<const char*>(std::memchr(first, '\n', available))) {
            line = std::string_view(first, size_t(feed - first));
            begin_ += line.size() + 1;
            break;
        }
        if (at_end_) {
            if (available == 0) return false;
            line = std::string_view(first, available);
            begin_ = end_;
            break;
        }
        if (available >= MAX_LINE_BYTES) refuse_long_line(std::string_view(first, available));
        refill();
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}

// The line being read is past the limit: its number is the next one, its
// column the cell the limit fell in.
void TraceReader::refuse_long_line(std::string_view start) {
    ++line_;
    fail(size_t(std::count(start.begin(), start.end(), ',')) + 1,
         "line longer than " + std::to_string(MAX_LINE_BYTES >> 20) + " MiB (no trace has lines that long)");
}

// Cuts the line into the cutter's cells; false when a quote is left open.
bool TraceReader::cut_line(std::string_view line) {
    const bool closed = cutter_.cut(line);
    if (line.size() <= MAX_CELL_BYTES) return closed;
    const std::vector<std::string_view>& cells = cutter_.cells();
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].size() > MAX_CELL_BYTES)
            fail(i + 1, "cell of " + std::to_string(cells[i].size()) + " bytes, longer than " +
                            std::to_string(MAX_CELL_BYTES >> 20) + " MiB (no trace has cells that long)");
    return closed;
}

void TraceReader::parse_header(std::string_view line) {
    if (!cut_line(line)) fail(1, "unterminated quote in the header");
    const std::vector<std::string> headers(cutter_.cells().begin(), cutter_.cells().end());
    for (size_t i = 0; i < headers.size(); ++i) {
        TraceColumn column;
        if (const std::string error = read_column_header(headers[i], column); !error.empty()) fail(i + 1, error);
        if (const std::string clash = column_clash(columns_, column); !clash.empty()) fail(i + 1, clash);
        columns_.push_back(std::move(column));
    }
}

void TraceReader::parse_clicks(std::string_view text, size_t index, std::vector<Click>& clicks) {
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(';', start), text.size());
        const std::string_view item = text.substr(start, end - start);
        const size_t c1 = item.find(':');
        const size_t c2 = c1 == std::string_view::npos ? std::string_view::npos : item.find(':', c1 + 1);
        long long x = 0, y = 0;
        if (c2 == std::string_view::npos || !read_whole_integer(item.substr(c1 + 1, c2 - c1 - 1), 10, x) ||
            !read_whole_integer(item.substr(c2 + 1), 10, y) || x < INT32_MIN || x > INT32_MAX || y < INT32_MIN ||
            y > INT32_MAX)
            fail(index + 1, "bad click " + quoted_text(item) + ": expected gauge:x:y");
        const std::string_view gauge = item.substr(0, c1);
        if (!known_gauges_.empty() && std::find(known_gauges_.begin(), known_gauges_.end(), gauge) == known_gauges_.end())
            fail(index + 1, "bad click " + quoted_text(item) + ": no gauge " + quoted_text(gauge) + " on the panel" +
                                gauges_hint(gauge, known_gauges_));
        clicks.push_back(Click{std::string(gauge), int32_t(x), int32_t(y)});
        start = end + 1;
    }
}

void TraceReader::parse_cell(const TraceColumn& column, std::string_view text, size_t index, TraceCell& cell) {
    if (column.kind != TraceColumn::Kind::click) {
        if (const std::string error = read_value_cell(column, text, cell); !error.empty()) fail(index + 1, error);
        return;
    }
    cell.clicks.clear();
    cell.present = !text.empty();
    if (cell.present) parse_clicks(text, index, cell.clicks);
}

// Cut into cells first, then each cell read, so that a line's first fault
// is the one named.
bool TraceReader::next(TraceRow& row) {
    std::string_view line;
    if (!read_line(line)) return false;
    ++line_;
    // One rule for every width: a blank line is no row (a one-column row
    // that keeps its value is written "").
    if (line.empty()) fail(1, "blank line; a row has " + std::to_string(columns_.size()) + " cells");
    if (!cut_line(line)) fail(1, "unterminated quote");
    const std::vector<std::string_view>& cells = cutter_.cells();
    if (cells.size() != columns_.size())
        fail(std::min(cells.size(), columns_.size()) + 1,
             "row has " + std::to_string(cells.size()) + " cells, the header has " + std::to_string(columns_.size()));
    row.cells.resize(columns_.size());
    row.present_columns.clear();
    for (size_t i = 0; i < cells.size(); ++i) {
        parse_cell(columns_[i], cells[i], i, row.cells[i]);
        if (row.cells[i].present) row.present_columns.push_back(uint32_t(i));
    }
    row.cycle = ++cycle_;
    return true;
}

}  // namespace panelhost
