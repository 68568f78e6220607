#include "trace.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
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

constexpr double CYCLES_PER_SECOND = 18.0;
// A bound far beyond any flight that keeps a cycle number exact (the
// messages name it as 1e9).
constexpr double MAX_TIME_SECONDS = 1e9;

constexpr std::string_view CR_ONLY = "lines end with CR only; save the file with LF or CRLF line endings";

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A number as the shortest text that reads back as it.
std::string number_text(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// For "1013,25", a number a spreadsheet wrote with a decimal comma.
std::string decimal_comma_hint(std::string_view text) {
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) return "";
    std::string with_point(text);
    with_point[comma] = '.';
    double value = 0;
    if (!read_whole_double(with_point, value)) return "";
    return ": decimals take a point (" + with_point + ")";
}

// Between two key frames an angle turns the short way round, and stays in
// the range its two ends are written in (0 to 360, or -180 to 180 when one
// of them is negative).
double turned(double from, double to, double fraction) {
    const double low = std::min(from, to) < 0 ? -180.0 : 0.0;
    double angle = std::fmod(from + std::remainder(to - from, 360.0) * fraction - low, 360.0);
    if (angle < 0) angle += 360.0;
    return low + angle;
}

}  // namespace

std::string read_column_header(std::string_view h, TraceColumn& column) {
    // A spreadsheet's export with its own separator reads as one long name.
    if (h.find(';') != std::string_view::npos) return "the header uses ';' between columns; traces are comma-separated";
    if (h.find('\t') != std::string_view::npos) return "the header uses tabs between columns; traces are comma-separated";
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
    } else if (h == "time") {
        column.kind = TraceColumn::Kind::time;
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
        if (!read_whole_double(text, cell.number)) return refusal("bad number", decimal_comma_hint(text).c_str());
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
    check_encoding(line);
    // Some editors start a UTF-8 file with a byte-order mark.
    if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    parse_header(line);
}

// What an editor may save instead of UTF-8 with LF or CRLF, named by the
// header line: a UTF-16 file's mark or its zero bytes, and carriage returns
// left inside the one line a file with CR-only line endings reads as.
void TraceReader::check_encoding(std::string_view line) const {
    if (line.starts_with("\xFF\xFE") || line.starts_with("\xFE\xFF") || line.find('\0') != std::string_view::npos)
        fail(1, "this file is UTF-16; save it as UTF-8");
    if (line.find('\r') != std::string_view::npos) fail(1, std::string(CR_ONLY));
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
    if (line_ == 1 && start.find('\r') != std::string_view::npos) fail(1, std::string(CR_ONLY));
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
    // Blanks around a name are what a hand puts after a comma.
    std::vector<std::string> headers;
    for (const std::string_view cell : cutter_.cells()) headers.emplace_back(trimmed(cell));
    for (size_t i = 0; i < headers.size(); ++i) {
        const std::string& h = headers[i];
        if (h.empty()) fail(i + 1, i + 1 == headers.size() ? "empty column name (a trailing comma?)" : "empty column name");
        TraceColumn column = header_column(h, i);
        if (const std::string clash = column_clash(columns_, column); !clash.empty()) fail(i + 1, clash);
        if (column.kind == TraceColumn::Kind::time) time_column_ = i;
        columns_.push_back(std::move(column));
    }
    if (time_column_) find_ramps();
}

// The columns that ramp between key frames: the number tokens the
// catalogue does not mark as held.
void TraceReader::find_ramps() {
    held_.assign(columns_.size(), std::nullopt);
    for (size_t i = 0; i < columns_.size(); ++i) {
        const TraceColumn& column = columns_[i];
        if (column.kind != TraceColumn::Kind::token || column.form != TokenForm::number) continue;
        const TokenInfo* info = find_token(column.token);
        const TokenChange change = info ? info->change : TokenChange::linear;
        if (change != TokenChange::held) ramps_.push_back(Ramp{i, change == TokenChange::angle});
    }
}

TraceColumn TraceReader::header_column(std::string_view h, size_t index) const {
    TraceColumn column;
    if (const std::string error = read_column_header(h, column); !error.empty()) fail(index + 1, error);
    return column;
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
    switch (column.kind) {
    case TraceColumn::Kind::click:
        cell.clicks.clear();
        cell.present = !text.empty();
        if (cell.present) parse_clicks(text, index, cell.clicks);
        return;
    case TraceColumn::Kind::time:
        cell.present = !text.empty();
        if (cell.present && !read_whole_double(text, cell.number))
            fail(index + 1, "bad time " + quoted_text(text) + " for " + text_excerpt(column.header) + decimal_comma_hint(text));
        return;
    case TraceColumn::Kind::token:
    case TraceColumn::Kind::named:
        if (const std::string error = read_value_cell(column, text, cell); !error.empty()) fail(index + 1, error);
        return;
    }
}

bool TraceReader::next(TraceRow& row) {
    if (time_column_) return next_between_key_frames(row);
    if (!read_row(row)) return false;
    row.cycle = ++cycle_;
    return true;
}

// Blank lines that end the file are what an editor or a spreadsheet leaves
// there; read past them.
bool TraceReader::only_blank_lines_follow() {
    std::string_view line;
    while (read_line(line)) {
        ++line_;
        if (!line.empty()) return false;
    }
    return true;
}

// Cut into cells first, then each cell read, so that a line's first fault
// is the one named.
bool TraceReader::read_row(TraceRow& row) {
    std::string_view line;
    if (!read_line(line)) return false;
    ++line_;
    // One rule for every width: a blank line is no row (a one-column row
    // that keeps its value is written "").
    if (line.empty()) {
        const uint64_t blank = line_;
        if (only_blank_lines_follow()) return false;
        line_ = blank;
        fail(1, "blank line; a row has " + std::to_string(columns_.size()) +
                    " cells (blank lines may only end the file)");
    }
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
    return true;
}

// The cycles up to a key frame ramp towards it; the key frame's own cycle
// is its row as written, less its time.
bool TraceReader::next_between_key_frames(TraceRow& row) {
    if (cycle_ == 0) read_key_frame();
    if (!key_ahead_) return false;
    row.cycle = ++cycle_;
    if (cycle_ < key_cycle_) {
        ramp(row);
        return true;
    }
    std::swap(row, key_);
    row.cycle = cycle_;
    std::erase(row.present_columns, uint32_t(*time_column_));
    for (const Ramp& r : ramps_)
        if (row.cells[r.column].present) held_[r.column] = row.cells[r.column].number;
    last_key_cycle_ = cycle_;
    read_key_frame();
    return true;
}

// Reads the next key frame ahead and finds its cycle.
void TraceReader::read_key_frame() {
    const uint64_t previous_cycle = key_ahead_ ? key_cycle_ : 0;
    key_ahead_ = read_row(key_);
    if (!key_ahead_) return;
    const size_t column = *time_column_ + 1;
    const TraceCell& cell = key_.cells[*time_column_];
    if (!cell.present) fail(column, "no time; with a time column every row is a key frame and gives its time");
    const double time = cell.number;
    const std::string shown = number_text(time);
    if (!(time >= 0 && time <= MAX_TIME_SECONDS))
        fail(column, "time " + shown + " is not seconds from 0 to 1e9");
    if (previous_cycle != 0 && time <= key_time_)
        fail(column, "time " + shown + " does not increase: the row before is at " + number_text(key_time_));
    const uint64_t cycle = uint64_t(std::llround(time * CYCLES_PER_SECOND)) + 1;
    if (cycle <= previous_cycle)
        fail(column, "time " + shown + " falls on the cycle of the row before, at " + number_text(key_time_) +
                         " (key frames are a cycle, 1/18 s, apart at least)");
    key_cycle_ = cycle;
    key_time_ = time;
}

// A cycle between two key frames: every ramping column that the next key
// frame gives, on its way there from its value at the last one; nothing
// before the first key frame.
void TraceReader::ramp(TraceRow& row) const {
    row.cells.resize(columns_.size());
    row.present_columns.clear();
    for (TraceCell& cell : row.cells) {
        cell.present = false;
        cell.text.clear();
        cell.clicks.clear();
    }
    if (last_key_cycle_ == 0) return;
    const double fraction = double(cycle_ - last_key_cycle_) / double(key_cycle_ - last_key_cycle_);
    for (const Ramp& r : ramps_) {
        const TraceCell& to = key_.cells[r.column];
        if (!to.present || !held_[r.column]) continue;
        const double from = *held_[r.column];
        TraceCell& cell = row.cells[r.column];
        cell.number = r.angle ? turned(from, to.number, fraction) : from + (to.number - from) * fraction;
        cell.present = true;
        row.present_columns.push_back(uint32_t(r.column));
    }
}

}  // namespace panelhost
