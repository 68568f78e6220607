/*
 * Walks two CSV output files in step, one cycle at a time, and gathers their differences by
 * subject. Each OutputRows keeps one parsed row ahead, so diff_outputs can see which file has the
 * lower cycle, take that cycle's rows from whichever file has them and hand both lists to
 * compare_cycle. That pairs the rows and reports mismatches to a DifferenceTally, which fills the
 * OutputDiff that format_diff_report prints. The walk relies on cycles never going down within a
 * file, which advance() enforces.
 */
#include "output_diff.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_map>

#include "host_error.h"
#include "line_reader.h"
#include "output_rows.h"
#include "quoted.h"
#include "trace.h"

namespace panelhost {
namespace {

struct KindShape {
    OutputKind kind;
    std::string_view header;
    size_t cells;
};

std::string_view without_newline(std::string_view header) { return header.substr(0, header.find('\n')); }

// advance() refuses a row whose cell count is not the one given here, which is what lets
// describe() index the cells unchecked.
const KindShape KIND_SHAPES[] = {
    {OutputKind::dump, without_newline(DUMP_HEADER), 7},
    {OutputKind::published, without_newline(PUBLISHED_HEADER), 3},
    {OutputKind::events, without_newline(EVENTS_HEADER), 4},
};

// One row, reduced to what is compared: the subject it is about and its
// values.
struct Row {
    uint64_t cycle = 0;
    std::string key;        // the subject, as the report names it
    std::string values;     // what the row says of it
};

// The rows of one output file, a CSV record at a time (a quoted text may
// hold a line break), within the bounds of the trace reader.
class OutputRows {
public:
    // The namer is kept by reference and must outlive this object.
    explicit OutputRows(const std::filesystem::path& file, const ElementNamer& namer) : lines_(file), namer_(namer) {
        if (!lines_.opened()) throw HostError(file.string() + ": cannot read the file");
        std::string header;
        if (!read_record(header)) fail("empty file");
        for (const KindShape& shape : KIND_SHAPES)
            if (header == shape.header) shape_ = &shape;
        if (!shape_) fail("not a dump, published or events file (header " + quoted_text(header) + ")");
        // Loads the first row, so peek() is valid straight after construction.
        advance();
    }

    OutputKind kind() const { return shape_->kind; }
    const std::filesystem::path& file() const { return lines_.file(); }
    // Counts the peeked row too, so it is the file's total only once peek() is empty.
    uint64_t rows() const { return rows_; }
    // The next row, not yet taken.
    const std::optional<Row>& peek() const { return next_; }

    // Every row of the next cycle.
    std::vector<Row> take_cycle() {
        // Needs a row in peek(): next_ is read without a check.
        std::vector<Row> rows;
        const uint64_t cycle = next_->cycle;
        while (next_ && next_->cycle == cycle) {
            // The move leaves next_ engaged and its cycle number intact, and advance() still needs
            // both for its order check.
            rows.push_back(std::move(*next_));
            advance();
        }
        return rows;
    }

private:
    [[noreturn]] void fail(const std::string& message) const { lines_.fail(record_line_, message); }

    bool read_record(std::string& record) {
        record.clear();
        // Errors name the line a record starts on, even when the trouble lies in a later line of
        // it.
        record_line_ = lines_.line_number() + 1;
        bool in_quote = false;
        while (lines_.next(line_)) {
            // Checked before the append, so a quote that is never closed cannot grow the record
            // without limit.
            if (record.size() + line_.size() > MAX_TEXT_LINE_BYTES)
                fail("a quoted text open for more than " + std::to_string(MAX_TEXT_LINE_BYTES >> 20) + " MiB");
            record += line_;
            // An odd number of quotes on a line opens or closes a quoted text; a doubled quote
            // inside one adds two and changes nothing. A line ending in `"ab` stays open, and a
            // next line `cd"` closes it.
            in_quote ^= std::count(line_.begin(), line_.end(), '"') % 2 != 0;
            if (!in_quote) return true;
            record += '\n';
        }
        // An open quote has left at least a line break in the record, so an empty record here
        // means there were no more lines.
        if (!record.empty()) fail("unterminated quote");
        return false;
    }

    void advance() {
        std::string record;
        if (!read_record(record)) {
            next_.reset();
            return;
        }
        if (!split_csv_line(record, cells_) || cells_.size() != shape_->cells)
            fail("expected " + std::to_string(shape_->cells) + " cells, found " + std::to_string(cells_.size()));
        lines_.check_cells(cells_, record_line_);
        Row row;
        const std::string& cycle = cells_[0];
        const auto parsed = std::from_chars(cycle.data(), cycle.data() + cycle.size(), row.cycle);
        // The whole cell must be a number: for "12x" from_chars stops at the x, and the pointer
        // test refuses it. A value too large for 64 bits comes back as an error.
        if (parsed.ec != std::errc() || parsed.ptr != cycle.data() + cycle.size() || cycle.empty())
            fail("bad cycle " + quoted_text(cycle));
        // Equal cycles pass, since one cycle may have many rows.
        if (next_ && row.cycle < next_->cycle) fail("cycle " + cycle + " after cycle " + std::to_string(next_->cycle));
        describe(row);
        next_ = std::move(row);
        ++rows_;
    }

    void describe(Row& row) const {
        switch (shape_->kind) {
        case OutputKind::dump: {
            // Cells `qcdu`, `37` and `value`, with a namer that answers `line_5`, make the key
            // "qcdu 37 line_5 value"; without a namer it is "qcdu 37 value".
            row.key = cells_[1] + " " + cells_[2];
            int element = 0;
            std::from_chars(cells_[2].data(), cells_[2].data() + cells_[2].size(), element);
            if (namer_) {
                const std::string name = namer_(cells_[1], element);
                if (!name.empty()) row.key += " " + name;
            }
            row.key += " " + cells_[3];
            // Values are compared as text, not as numbers, so "1" and "1.0" would count as
            // different.
            row.values = cells_[4] + ", hidden " + cells_[5];
            if (!cells_[6].empty()) row.values += ", \"" + cells_[6] + "\"";
            break;
        }
        case OutputKind::published:
            row.key = cells_[1];
            row.values = cells_[2];
            break;
        case OutputKind::events:
            row.key = cells_[1] + " " + cells_[2];
            row.values = cells_[3];
            break;
        }
    }

    LineReader lines_;
    std::string line_;
    const ElementNamer& namer_;
    const KindShape* shape_ = nullptr;
    uint64_t record_line_ = 0;
    uint64_t rows_ = 0;
    std::vector<std::string> cells_;
    std::optional<Row> next_;
};

constexpr const char* NO_ROW = "(none)";

// Keeps one entry per subject: the first call for it stores the cycle and both values, later calls
// only raise its row count.
class DifferenceTally {
public:
    explicit DifferenceTally(OutputDiff& diff) : diff_(diff) {}

    void count(uint64_t cycle, const std::string& subject, const std::string& a, const std::string& b) {
        // The size is taken before the push, so it is the index the new entry gets. An index,
        // unlike a pointer, stays good when the vector grows.
        auto [it, added] = index_.try_emplace(subject, diff_.differences.size());
        if (added) diff_.differences.push_back({subject, 0, cycle, a, b});
        ++diff_.differences[it->second].rows;
    }

private:
    OutputDiff& diff_;
    std::unordered_map<std::string, size_t> index_;
};

// One cycle's rows of both files. Rows are matched by subject (a subject
// with several rows in a cycle, as events may have, by its n-th row).
void compare_cycle(uint64_t cycle, const std::vector<Row>& a, const std::vector<Row>& b, DifferenceTally& tally) {
    // With the same keys in the same order, pairing by position gives the same pairs as the
    // matching further down, without building its maps.
    const bool same_shape = a.size() == b.size() &&
                            std::equal(a.begin(), a.end(), b.begin(), [](const Row& x, const Row& y) {
                                return x.key == y.key;
                            });
    if (same_shape) {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].values != b[i].values) tally.count(cycle, a[i].key, a[i].values, b[i].values);
        return;
    }
    // Numbers repeated keys to make them unique: two "qheightind sound" rows become that key plus
    // a line break and 0, then 1. The pointers refer into the caller's rows, which must stay put
    // meanwhile.
    auto occurrences = [](const std::vector<Row>& rows) {
        std::vector<std::pair<std::string, const Row*>> keyed;
        std::unordered_map<std::string, int> seen;
        for (const Row& row : rows) keyed.emplace_back(row.key + '\n' + std::to_string(seen[row.key]++), &row);
        return keyed;
    };
    const auto keyed_a = occurrences(a);
    const auto keyed_b = occurrences(b);
    std::unordered_map<std::string, const Row*> in_b(keyed_b.begin(), keyed_b.end());
    for (const auto& [key, row] : keyed_a) {
        const auto match = in_b.find(key);
        if (match == in_b.end()) {
            tally.count(cycle, row->key, row->values, NO_ROW);
            continue;
        }
        if (match->second->values != row->values) tally.count(cycle, row->key, row->values, match->second->values);
        // Matched rows leave the map, so what remains is what only b has; the last loop depends on
        // this.
        in_b.erase(match);
    }
    // What is left of b, in b's order.
    for (const auto& [key, row] : keyed_b)
        if (in_b.count(key)) tally.count(cycle, row->key, NO_ROW, row->values);
}

}  // namespace

OutputDiff diff_outputs(const std::filesystem::path& a, const std::filesystem::path& b, const ElementNamer& namer) {
    OutputRows rows_a(a, namer);
    OutputRows rows_b(b, namer);
    if (rows_a.kind() != rows_b.kind())
        throw HostError(b.string() + ":1: not the same kind of file as " + a.string());
    OutputDiff diff;
    diff.kind = rows_a.kind();
    DifferenceTally tally(diff);
    static const std::vector<Row> none;
    while (rows_a.peek() || rows_b.peek()) {
        // UINT64_MAX stands in for a finished file. With a at cycles 1 and 2 and b at 2 only, the
        // first pass compares a's cycle 1 with an empty list and the second takes cycle 2 from
        // both.
        const uint64_t cycle = std::min(rows_a.peek() ? rows_a.peek()->cycle : UINT64_MAX,
                                        rows_b.peek() ? rows_b.peek()->cycle : UINT64_MAX);
        const bool a_has = rows_a.peek() && rows_a.peek()->cycle == cycle;
        const bool b_has = rows_b.peek() && rows_b.peek()->cycle == cycle;
        const std::vector<Row> cycle_a = a_has ? rows_a.take_cycle() : none;
        const std::vector<Row> cycle_b = b_has ? rows_b.take_cycle() : none;
        compare_cycle(cycle, cycle_a, cycle_b, tally);
    }
    // Read only after the loop, when both files are used up and the counts are totals.
    diff.rows_a = rows_a.rows();
    diff.rows_b = rows_b.rows();
    return diff;
}

std::string format_diff_report(const OutputDiff& diff, const std::string& name_a, const std::string& name_b) {
    // No differences means each row found its partner, so rows_a is the count for both files.
    if (diff.equal())
        return name_a + " and " + name_b + " are identical (" + std::to_string(diff.rows_a) + " rows)\n";
    uint64_t rows = 0;
    for (const SubjectDifference& d : diff.differences) rows += d.rows;
    std::string report = name_a + " and " + name_b + " differ in " + count_of(rows, "row") + " (" +
                         std::to_string(diff.rows_a) + " and " +
                         std::to_string(diff.rows_b) + " rows in all):\n";
    // Pads the shorter name so the two values line up: "a.csv" beside "long.csv" gets 3 extra
    // spaces.
    const size_t width = std::max(name_a.size(), name_b.size());
    // What the files hold is shown escaped: a dump's text may hold bytes that
    // would drive the terminal.
    for (const SubjectDifference& d : diff.differences) {
        report += "  " + escaped_text(d.subject) + ": " + count_of(d.rows, "row") +
                  ", first at cycle " + std::to_string(d.first_cycle) + "\n";
        report += "    " + name_a + std::string(width - name_a.size(), ' ') + "  " + escaped_text(d.first_a) + "\n";
        report += "    " + name_b + std::string(width - name_b.size(), ' ') + "  " + escaped_text(d.first_b) + "\n";
    }
    return report;
}

}  // namespace panelhost
