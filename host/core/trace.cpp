#include "trace.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "panel.h"
#include "quoted.h"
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

constexpr size_t READ_BLOCK = size_t(1) << 20;
// The read-ahead keeps this much room after what it holds, so that a number
// near the end of a line may be loaded eight bytes at a time. Its loads end
// at most 7 bytes past the byte that ends it (a line's end is a line feed, a
// carriage return or this room, zeroed), and whatever the bytes, 31 past
// the line's end.
constexpr size_t READ_PADDING = 32;
// No real trace comes near these (its longest line is some 55 cells of a few
// dozen bytes); they keep an endless line or cell from taking all memory.
constexpr size_t MAX_LINE_BYTES = size_t(16) << 20;
constexpr size_t MAX_CELL_BYTES = size_t(4) << 20;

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

// Bit 7 is set in exactly the bytes of `word` that equal `byte`.
uint64_t bytes_equal(uint64_t word, char byte) {
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
    const uint64_t x = word ^ (0x0101010101010101u * uint8_t(byte));
    // Adding 0x7F to a byte's low seven bits carries into bit 7 unless they
    // are all zero; or-ing the byte's own bit 7 leaves it clear only for zero.
    return ~(((x & low7) + low7) | x | low7);
}

// Cuts a line at its commas, eight bytes at a time; false (cells unfinished)
// when it has a quote.
bool split_plain_line(std::string_view line, std::vector<std::string_view>& cells) {
    static_assert(std::endian::native == std::endian::little, "byte 0 of a loaded word is its low byte");
    cells.clear();
    const char* const data = line.data();
    const size_t size = line.size();
    size_t start = 0;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        if (bytes_equal(word, '"')) return false;
        for (uint64_t commas = bytes_equal(word, ','); commas; commas &= commas - 1) {
            const size_t comma = i + size_t(std::countr_zero(commas) / 8);
            cells.push_back(line.substr(start, comma - start));
            start = comma + 1;
        }
    }
    for (; i < size; ++i) {
        if (data[i] == '"') return false;
        if (data[i] != ',') continue;
        cells.push_back(line.substr(start, i - start));
        start = i + 1;
    }
    cells.push_back(line.substr(start));
    return true;
}

// Powers of ten that are exact doubles.
constexpr double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int LAST_EXACT_POWER = 22;

// digits·10^power rounded once to the nearest double, exactly as strtod
// rounds that decimal: digits up to 2^53 and 10^|power| up to 10^22 are both
// exact doubles, so a single multiply or divide rounds correctly.
double exact_decimal(uint64_t digits, int power, bool negative) {
    const double whole = double(int64_t(digits));   // a signed conversion is one instruction
    const double magnitude =
        power >= 0 ? whole * EXACT_POWERS_OF_TEN[power] : whole / EXACT_POWERS_OF_TEN[-power];
    return negative ? -magnitude : magnitude;
}

bool exact_decimal_fits(uint64_t digits, int power) {
    return digits <= (uint64_t(1) << 53) && power >= -LAST_EXACT_POWER && power <= LAST_EXACT_POWER;
}

// The decimal digits from `p`, no further than `last`: where they end, and
// their value (modulo 2^64; a caller refuses more than 19 digits).
const char* digits_end(const char* p, const char* last, uint64_t& value) {
    for (; p < last && unsigned(*p - '0') < 10; ++p) value = value * 10 + uint64_t(*p - '0');
    return p;
}

constexpr int MAX_WHOLE_DIGITS = 19;   // any 19 digits fit 64 bits

// [-]digits[.digits]: its digits as one whole number, how many there are
// and how many of them follow the point.
struct DecimalDigits {
    bool negative = false;
    uint64_t digits = 0;
    int count = 0;
    int decimals = 0;
    bool point = false;
    bool fit() const { return count > 0 && count <= MAX_WHOLE_DIGITS; }
};

// Reads [-]digits[.digits] from `p`, no further than `last`; where it ends.
const char* decimal_digits_end(const char* p, const char* last, DecimalDigits& d) {
    d.negative = p < last && *p == '-';
    p += d.negative ? 1 : 0;
    const char* whole_end = digits_end(p, last, d.digits);
    d.count = int(whole_end - p);
    p = whole_end;
    if (p < last && *p == '.') {
        const char* fraction_end = digits_end(p + 1, last, d.digits);
        d.decimals = int(fraction_end - (p + 1));
        d.count += d.decimals;
        p = fraction_end;
    }
    return p;
}

// [-]digits[.digits][e[+-]digits] of at most 19 digits whose power of ten,
// with the decimals, is at most 22 away, read as exact_decimal reads it:
// the whole text or false.
bool short_decimal(std::string_view text, double& out) {
    constexpr int MAX_EXPONENT_DIGITS = 3;
    const char* p = text.data();
    const char* const last = p + text.size();
    DecimalDigits d;
    p = decimal_digits_end(p, last, d);
    if (!d.fit()) return false;
    int exponent = 0;
    if (p < last && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool exponent_negative = p < last && *p == '-';
        if (p < last && (*p == '-' || *p == '+')) ++p;
        int exponent_digits = 0;
        for (; p < last && unsigned(*p - '0') < 10; ++p) {
            if (++exponent_digits > MAX_EXPONENT_DIGITS) return false;
            exponent = exponent * 10 + (*p - '0');
        }
        if (exponent_digits == 0) return false;
        if (exponent_negative) exponent = -exponent;
    }
    const int power = exponent - d.decimals;
    if (p != last || !exact_decimal_fits(d.digits, power)) return false;
    out = exact_decimal(d.digits, power, d.negative);
    return true;
}

// Whether `p` is where a cell ends: at a comma or at the line's end.
bool ends_cell(const char* p, const char* last) { return p == last || *p == ','; }

// A plain row's numbers and switches are read eight bytes at a time from
// the read-ahead, which stays readable that far past any line's end: a
// digit at a time, each with its branch, was most of what a row cost.
uint64_t load_word(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Each byte of `word` less '0': a digit's byte becomes its value.
uint64_t digit_values(uint64_t word) { return word ^ 0x3030303030303030u; }

// Bit 7 set in exactly the bytes of digit_values' word that were no digit.
uint64_t non_digits(uint64_t values) {
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
    // Adding 0x76 to the low seven bits reaches bit 7 from ten up.
    return (((values & low7) + 0x7676767676767676u) | values) & ~low7;
}

// Eight digit values, the first byte the highest digit, as one number:
// pairs, then fours, then all eight, in three multiplies.
uint64_t eight_digits_value(uint64_t values) {
    constexpr uint64_t pairs = 0x000000FF000000FFu;
    values = values * 10 + (values >> 8);
    return ((values & pairs) * (100 + (uint64_t(1000000) << 32)) +
            ((values >> 16) & pairs) * (1 + (uint64_t(10000) << 32))) >> 32;
}

// The first `count` (0-7) digit values of `values` as one number.
uint64_t leading_digits_value(uint64_t values, unsigned count) {
    // Two shifts: all eight bytes go for none.
    return eight_digits_value((values << (8 * (7 - count))) << 8);
}

constexpr uint64_t WHOLE_POWERS_OF_TEN[] = {1,           10,           100,           1000,           10000,           100000,
                                            1000000,     10000000,     100000000,     1000000000,     10000000000,     100000000000,
                                            1000000000000, 10000000000000, 100000000000000, 1000000000000000, 10000000000000000};

// The run of digits from `s`: how many (16 for sixteen or more) and, below
// sixteen, their value. Reads the sixteen bytes from `s`.
[[gnu::always_inline]] inline unsigned digit_run(const char* s, uint64_t& value) {
    const uint64_t first = digit_values(load_word(s));
    const unsigned length = unsigned(std::countr_zero(non_digits(first))) / 8;
    if (length < 8) {
        value = leading_digits_value(first, length);
        return length;
    }
    const uint64_t second = digit_values(load_word(s + 8));
    const unsigned more = unsigned(std::countr_zero(non_digits(second))) / 8;
    if (more == 8) return 16;
    value = eight_digits_value(first) * WHOLE_POWERS_OF_TEN[more] + leading_digits_value(second, more);
    return 8 + more;
}

// [-]digits[.digits] of at most 15 digits from `p`, read from the
// read-ahead (with READ_PADDING bytes after `last`): where it ends, or null
// when it is of no such shape or does not end a cell by `last`. Always in
// the row's loop: called once a cell, its digits passed through memory, the
// reading cost a third more.
[[gnu::always_inline]] inline const char* window_decimal_end(const char* p, const char* last, DecimalDigits& d) {
    constexpr int MOST_DIGITS = 15;   // below 2^53, so each double is exact
    d.negative = *p == '-';
    const char* const s = p + (d.negative ? 1 : 0);
    const unsigned whole = digit_run(s, d.digits);
    if (whole >= 16) return nullptr;
    const char* end = s + whole;
    d.point = *end == '.';
    d.decimals = 0;
    if (d.point) {
        uint64_t fraction = 0;
        d.decimals = int(digit_run(end + 1, fraction));
        end += 1 + d.decimals;
        d.digits = d.digits * WHOLE_POWERS_OF_TEN[d.decimals] + fraction;
    }
    d.count = int(whole) + d.decimals;
    // Past `last` is the next line or padding, never this cell.
    if (d.count == 0 || d.count > MOST_DIGITS || end > last || !ends_cell(end, last)) return nullptr;
    return end;
}

// A number window_decimal_end reads, as strtod reads it: one rounding, of
// digits below 2^53 by a power of ten up to 10^15.
inline const char* window_number_end(const char* p, const char* last, double& out) {
    DecimalDigits d;
    const char* end = window_decimal_end(p, last, d);
    if (!end) return nullptr;
    out = exact_decimal(d.digits, -d.decimals, d.negative);
    return end;
}

// A switch's digits with a minus at most, inside 32 bits.
inline const char* window_integer_end(const char* p, const char* last, int32_t& out) {
    DecimalDigits d;
    const char* end = window_decimal_end(p, last, d);
    if (!end || d.point) return nullptr;
    const int64_t value = d.negative ? -int64_t(d.digits) : int64_t(d.digits);
    if (value < INT32_MIN || value > INT32_MAX) return nullptr;
    out = int32_t(value);
    return end;
}

// Where the cell from `p` ends; null when a quote comes first.
const char* cell_end(const char* p, const char* last) {
    for (; p < last && *p != ','; ++p)
        if (*p == '"') return nullptr;
    return p;
}

bool printable(char c) { return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f; }

// Levenshtein distance, one row at a time.
size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The column name nearest to `header` (a token's, a switch's or "click"),
// as " (did you mean 'altitude'?)", or nothing when none is close: a
// suggestion for a wholly different word would only mislead. Bytes that do
// not print are left out of the comparison: they are what went wrong.
std::string nearest_column_hint(std::string_view header_text) {
    std::string header;
    std::copy_if(header_text.begin(), header_text.end(), std::back_inserter(header), printable);
    std::vector<std::string_view> names;
    for (const TokenInfo& info : TOKEN_CATALOGUE) names.push_back(info.name);
    for (const std::string& name : panel_switch_names()) names.push_back(name);
    names.push_back("click");
    std::string_view best;
    size_t best_distance = SIZE_MAX;
    for (const std::string_view name : names)
        if (const size_t d = edit_distance(header, name); d < best_distance) {
            best = name;
            best_distance = d;
        }
    const size_t tolerance = std::max<size_t>(2, best.size() / 3);
    if (best_distance > tolerance) return "";
    return " (did you mean " + quoted_text(best) + "?)";
}

}  // namespace

TraceReader::TraceReader(const std::filesystem::path& file, const std::filesystem::path& source)
    // Not zeroed: a short trace touches only the pages it is read into.
    : file_(file), buffer_(std::make_unique_for_overwrite<char[]>(READ_BLOCK + READ_PADDING)), capacity_(READ_BLOCK) {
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

void TraceReader::fail(size_t column, const std::string& message) const {
    throw HostError(file_.string() + ":" + std::to_string(line_) + ":" + std::to_string(column) + ": " + message);
}

// Moves the unread bytes to the front and reads the next block behind them;
// the buffer only grows when one line is longer than all of it.
void TraceReader::refill() {
    if (begin_ == 0 && end_ == capacity_) {
        auto larger = std::make_unique_for_overwrite<char[]>(2 * capacity_ + READ_PADDING);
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
    // What the cells read past the last line is known bytes, never a stale line's.
    std::memset(buffer_.get() + end_, 0, READ_PADDING);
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

// Fills cells_ with the line's cells; false when a quote is left open.
bool TraceReader::split_line(std::string_view line) {
    bool closed = split_plain_line(line, cells_);
    if (!closed) {
        quoted_line_.assign(line);
        closed = split_csv_line(quoted_line_, unquoted_cells_);
        cells_.assign(unquoted_cells_.begin(), unquoted_cells_.end());
    }
    if (line.size() <= MAX_CELL_BYTES) return closed;
    for (size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i].size() > MAX_CELL_BYTES)
            fail(i + 1, "cell of " + std::to_string(cells_[i].size()) + " bytes, longer than " +
                            std::to_string(MAX_CELL_BYTES >> 20) + " MiB (no trace has cells that long)");
    return closed;
}

void TraceReader::parse_header(std::string_view line) {
    if (!split_line(line)) fail(1, "unterminated quote in the header");
    const std::vector<std::string> headers(cells_.begin(), cells_.end());
    for (size_t i = 0; i < headers.size(); ++i) {
        const std::string& h = headers[i];
        const std::string shown = quoted_text(h);
        TraceColumn column{TraceColumn::Kind::token, h, 0};
        if (is_token_header(h)) {
            const long value = std::strtol(h.c_str() + 2, nullptr, 16);
            if (value <= 0 || value >= TokenStore::TOKEN_LIMIT) fail(i + 1, "unknown column " + shown + ": no such token");
            column.token = int32_t(value);
        } else if (const TokenInfo* info = find_token(h)) {
            column.token = info->number;
        } else if (is_switch_name(h)) {
            column.kind = TraceColumn::Kind::named;
        } else if (h == "click") {
            column.kind = TraceColumn::Kind::click;
        } else {
            fail(i + 1, "unknown column " + shown + nearest_column_hint(h));
        }
        for (const TraceColumn& earlier : columns_) {
            if (earlier.header == h) fail(i + 1, "column " + shown + " appears twice");
            if (column.kind == TraceColumn::Kind::token && earlier.kind == column.kind && earlier.token == column.token)
                fail(i + 1, "column " + shown + " is the token of column " + quoted_text(earlier.header) + " again");
        }
        if (column.kind == TraceColumn::Kind::token) column.form = token_form(column.token);
        const bool number = column.kind == TraceColumn::Kind::token && column.form == TOKEN_FORM::number;
        cell_reads_.push_back(number ? CellRead::number
                              : column.kind == TraceColumn::Kind::named ? CellRead::switch_value
                                                                        : CellRead::other);
        columns_.push_back(std::move(column));
    }
}

// The whole cell as C's strtod reads it. Plain and short decimals are read
// above, one rounding each; from_chars reads the other decimal numbers exactly as strtod does, only
// faster; everything else strtod reads goes to strtod, on a terminated copy
// of the cell. A NaN's payload, "nan(123)", is strtod's alone: from_chars
// reads it as the plain NaN.
bool TraceReader::whole_double(std::string_view text, double& out) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    if (short_decimal(text, out)) return true;
    const char lead = first[first[0] == '-' && text.size() > 1 ? 1 : 0];
    if (const bool decimal = unsigned(lead - '0') < 10 || lead == '.'; decimal)
        if (auto [ptr, ec] = std::from_chars(first, last, out); ec == std::errc() && ptr == last) return true;
    number_text_.assign(text);
    char* end = nullptr;
    out = std::strtod(number_text_.c_str(), &end);
    return end == number_text_.c_str() + number_text_.size();
}

// Digits alone, with a minus at most: no blank, plus sign or second "0x" as
// strtoll would let through. Too many digits read as the nearest end of the
// range, so that the range check names them.
bool TraceReader::whole_integer(std::string_view text, int base, long long& out) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, out, base);
    if (ptr != last) return false;
    if (ec == std::errc::result_out_of_range) out = text[0] == '-' ? LLONG_MIN : LLONG_MAX;
    return ec == std::errc() || ec == std::errc::result_out_of_range;
}

void TraceReader::parse_clicks(std::string_view text, size_t index, std::vector<Click>& clicks) {
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(';', start), text.size());
        const std::string_view item = text.substr(start, end - start);
        const size_t c1 = item.find(':');
        const size_t c2 = c1 == std::string_view::npos ? std::string_view::npos : item.find(':', c1 + 1);
        long long x = 0, y = 0;
        if (c2 == std::string_view::npos || !whole_integer(item.substr(c1 + 1, c2 - c1 - 1), 10, x) ||
            !whole_integer(item.substr(c2 + 1), 10, y) || x < INT32_MIN || x > INT32_MAX || y < INT32_MIN ||
            y > INT32_MAX)
            fail(index + 1, "bad click " + quoted_text(item) + ": expected gauge:x:y");
        const std::string_view gauge = item.substr(0, c1);
        if (!known_gauges_.empty() && std::find(known_gauges_.begin(), known_gauges_.end(), gauge) == known_gauges_.end())
            fail(index + 1, "bad click " + quoted_text(item) + ": no gauge " + quoted_text(gauge) + " on the panel");
        clicks.push_back(Click{std::string(gauge), int32_t(x), int32_t(y)});
        start = end + 1;
    }
}

void TraceReader::parse_cell(const TraceColumn& column, std::string_view text, size_t index, TraceCell& cell) {
    // Only click cells hold clicks and only text cells text: the others'
    // need not be touched (a row's cells are most of what parsing reads).
    cell.present = false;
    if (column.kind == TraceColumn::Kind::click) cell.clicks.clear();
    if (column.kind == TraceColumn::Kind::token && column.form == TOKEN_FORM::text) cell.text.clear();
    if (text.empty()) return;
    cell.present = true;
    switch (column.kind) {
    case TraceColumn::Kind::click: parse_clicks(text, index, cell.clicks); return;
    case TraceColumn::Kind::named: {
        long long value = 0;
        if (!whole_integer(text, 10, value))
            fail(index + 1, "bad value " + quoted_text(text) + " for " + text_excerpt(column.header) + ": not an integer");
        if (value < INT32_MIN || value > INT32_MAX)
            fail(index + 1, "bad value " + quoted_text(text) + " for " + text_excerpt(column.header) + ": outside the 32-bit range");
        cell.integer = int32_t(value);
        return;
    }
    case TraceColumn::Kind::token: break;
    }
    switch (column.form) {
    case TOKEN_FORM::text:
        if (text.size() > TOKEN_TEXT_MAX)
            fail(index + 1, "text " + quoted_text(text) + " for " + text_excerpt(column.header) + " is longer than 15 bytes");
        cell.text.assign(text);
        return;
    case TOKEN_FORM::integer: {
        long long value = 0;
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        if (!whole_integer(hex ? text.substr(2) : text, hex ? 16 : 10, value) || (hex && text[2] == '-'))
            fail(index + 1, "bad value " + quoted_text(text) + " for " + text_excerpt(column.header) + ": not an integer");
        if (value < INT32_MIN || value > UINT32_MAX)
            fail(index + 1, "bad value " + quoted_text(text) + " for " + text_excerpt(column.header) + ": outside 32 bits");
        cell.integer = int32_t(uint32_t(value));
        return;
    }
    case TOKEN_FORM::number:
        if (!whole_double(text, cell.number)) fail(index + 1, "bad number " + quoted_text(text) + " for " + text_excerpt(column.header));
        return;
    }
}

// A number's cell from `p`, not empty, of a shape the window does not read:
// where it ends, or null when it is not a number strtod reads whole or has
// a quote.
const char* TraceReader::read_number_cell(const char* p, const char* last, TraceCell& cell) {
    const char* end = cell_end(p, last);
    return end && whole_double(std::string_view(p, size_t(end - p)), cell.number) ? end : nullptr;
}

// A switch's cell from `p`, not empty, of a shape the window does not read:
// where it ends, or null when it is not a 32-bit integer or has a quote.
const char* TraceReader::read_switch_cell(const char* p, const char* last, TraceCell& cell) {
    const char* end = cell_end(p, last);
    long long value = 0;
    if (!end || !whole_integer(std::string_view(p, size_t(end - p)), 10, value)) return nullptr;
    if (value < INT32_MIN || value > INT32_MAX) return nullptr;
    cell.integer = int32_t(value);
    return end;
}

// The row read in one pass through the line, numbers and switches on the
// way and the other cells once it is cut, for a line of the header's width
// without quotes whose numbers and switches all read. False for any other
// line, with nothing reported: it then goes the general way, which finds
// and names what is wrong in the same order as for every line.
bool TraceReader::read_plain_row(std::string_view line, TraceRow& row) {
    if (line.size() > MAX_CELL_BYTES) return false;
    const size_t width = columns_.size();
    cells_.resize(width);
    other_cells_.clear();
    row.present_columns.resize(width);
    uint32_t* const listed = row.present_columns.data();
    size_t count = 0;
    TraceCell* const cells = row.cells.data();
    const CellRead* const reads = cell_reads_.data();
    const char* p = line.data();
    const char* const last = p + line.size();
    const char* end = p;
    size_t i = 0;
    for (; i < width; ++i) {
        TraceCell& cell = cells[i];
        const CellRead read = reads[i];
        end = p;
        if (read == CellRead::other) {
            end = cell_end(p, last);
            if (!end) return false;
            cells_[i] = std::string_view(p, size_t(end - p));
            other_cells_.push_back(i);
        } else if (ends_cell(p, last)) {
            // Most cells of a recorded flight are empty: the value is kept.
            cell.present = false;
        } else {
            cell.present = true;
            if (read == CellRead::number) {
                end = window_number_end(p, last, cell.number);
                if (!end) end = read_number_cell(p, last, cell);
            } else {
                end = window_integer_end(p, last, cell.integer);
                if (!end) end = read_switch_cell(p, last, cell);
            }
            if (!end) return false;
            listed[count++] = uint32_t(i);
        }
        if (end == last) break;
        p = end + 1;   // past the comma
    }
    // The header's width exactly: its last cell ends the line.
    if (i + 1 != width || end != last) return false;
    for (size_t i : other_cells_) {
        parse_cell(columns_[i], cells_[i], i, cells[i]);
        if (cells[i].present) listed[count++] = uint32_t(i);
    }
    row.present_columns.resize(count);
    return true;
}

bool TraceReader::next(TraceRow& row) {
    std::string_view line;
    if (!read_line(line)) return false;
    ++line_;
    // One rule for every width: a blank line is no row (a one-column row
    // that keeps its value is written "").
    if (line.empty()) fail(1, "blank line; a row has " + std::to_string(columns_.size()) + " cells");
    row.cells.resize(columns_.size());
    if (!read_plain_row(line, row)) read_row(line, row);
    row.cycle = ++cycle_;
    return true;
}

// Any row: cut into cells first, then each cell read, so that a line's
// first fault is the one named.
void TraceReader::read_row(std::string_view line, TraceRow& row) {
    if (!split_line(line)) fail(1, "unterminated quote");
    if (cells_.size() != columns_.size())
        fail(std::min(cells_.size(), columns_.size()) + 1,
             "row has " + std::to_string(cells_.size()) + " cells, the header has " + std::to_string(columns_.size()));
    row.present_columns.clear();
    for (size_t i = 0; i < cells_.size(); ++i) {
        // Most cells of a recorded flight are empty (the value is kept); a
        // number's or a switch's empty cell holds nothing to clear.
        if (cells_[i].empty() && cell_reads_[i] != CellRead::other)
            row.cells[i].present = false;
        else
            parse_cell(columns_[i], cells_[i], i, row.cells[i]);
        if (row.cells[i].present) row.present_columns.push_back(uint32_t(i));
    }
}

TraceApplier::TraceApplier(const TraceReader& reader, Panel& panel) : panel_(panel) {
    for (const TraceColumn& column : reader.columns()) {
        Target target{Target::Kind::click, column.token, nullptr};
        switch (column.kind) {
        case TraceColumn::Kind::click: click_columns_.push_back(targets_.size()); break;
        case TraceColumn::Kind::named:
            target.kind = Target::Kind::switch_value;
            target.switch_cell = &panel.publish_switch(column.header);
            break;
        case TraceColumn::Kind::token:
            target.kind = column.form == TOKEN_FORM::number    ? Target::Kind::number
                          : column.form == TOKEN_FORM::integer ? Target::Kind::integer
                                                               : Target::Kind::text;
            break;
        }
        targets_.push_back(target);
    }
}

void TraceApplier::apply(const TraceRow& row) {
    TokenStore& tokens = panel_.tokens();
    const Target* const targets = targets_.data();
    const TraceCell* const cells = row.cells.data();
    for (const uint32_t i : row.present_columns) {
        const TraceCell& cell = cells[i];
        const Target& target = targets[i];
        // Numbers first: they are most of a flight's cells.
        if (target.kind == Target::Kind::number) {
            tokens.set_number(target.token, cell.number);
            continue;
        }
        switch (target.kind) {
        case Target::Kind::switch_value: *target.switch_cell = cell.integer; break;
        case Target::Kind::integer: tokens.set_integer(target.token, cell.integer); break;
        case Target::Kind::text: tokens.set_text(target.token, cell.text); break;
        case Target::Kind::number:   // set above
        case Target::Kind::click: break;   // delivered after every value is set
        }
    }
    for (size_t i : click_columns_)
        for (const Click& click : row.cells[i].clicks)
            if (const int gauge = panel_.gauge_index(click.gauge); gauge >= 0) panel_.click(gauge, click.x, click.y);
}

}  // namespace panelhost
