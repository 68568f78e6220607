// Traces: CSV files with a header row, one panel cycle per later row.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host_error.h"
#include "tokens.h"

namespace panelhost {

class Panel;

struct TraceColumn {
    enum class Kind { token, named, click } kind;
    std::string header;
    int32_t token = 0;     // token columns
    TOKEN_FORM form = TOKEN_FORM::number;   // token columns: the token's form
};

struct Click {
    std::string gauge;
    int32_t x;
    int32_t y;
};

// One parsed cell; an empty cell keeps the previous value and has no value.
struct TraceCell {
    bool present = false;
    double number = 0;
    int32_t integer = 0;
    std::string text;
    std::vector<Click> clicks;
};

struct TraceRow {
    uint64_t cycle = 0;
    std::vector<TraceCell> cells;   // one per column
    // The columns whose cells have a value, each once: most cells of a
    // recorded flight are empty, and applying a row visits only these.
    std::vector<uint32_t> present_columns;
};

// Reads a trace row by row; every error throws HostError "file:line:column: message".
// The file is read in large blocks and each row is cut into cells in place,
// so that after the first rows nothing is allocated per row.
class TraceReader {
public:
    explicit TraceReader(const std::filesystem::path& file) : TraceReader(file, file) {}
    // Reads `source`, another name of `file` (an open descriptor's, under
    // /proc/self/fd), naming `file` in its messages.
    TraceReader(const std::filesystem::path& file, const std::filesystem::path& source);
    const std::vector<TraceColumn>& columns() const { return columns_; }
    // False at the end of the file.
    bool next(TraceRow& row);
    // Checks that every click names a gauge on `panel_gauges`.
    void set_known_gauges(std::vector<std::string> names) { known_gauges_ = std::move(names); }

private:
    [[noreturn]] void fail(size_t column, const std::string& message) const;
    bool read_line(std::string_view& line);
    [[noreturn]] void refuse_long_line(std::string_view start);
    void refill();
    bool split_line(std::string_view line);
    bool read_plain_row(std::string_view line, TraceRow& row);
    void read_row(std::string_view line, TraceRow& row);
    const char* read_number_cell(const char* p, const char* last, TraceCell& cell);
    const char* read_switch_cell(const char* p, const char* last, TraceCell& cell);
    void parse_header(std::string_view line);
    void parse_cell(const TraceColumn& column, std::string_view text, size_t index, TraceCell& cell);
    void parse_clicks(std::string_view text, size_t index, std::vector<Click>& clicks);
    bool whole_double(std::string_view text, double& out);
    bool whole_integer(std::string_view text, int base, long long& out);

    std::filesystem::path file_;
    std::ifstream in_;
    std::unique_ptr<char[]> buffer_;    // read ahead; unread bytes are [begin_, end_)
    size_t capacity_ = 0;               // its bytes for the file's, padding left out
    size_t begin_ = 0;
    size_t end_ = 0;
    bool at_end_ = false;
    uint64_t line_ = 0;
    uint64_t cycle_ = 0;
    std::vector<TraceColumn> columns_;
    // How each column's cells are read: numbers and switches on the way
    // through the line, any other by parse_cell once the line is cut.
    enum class CellRead : uint8_t { number, switch_value, other };
    std::vector<CellRead> cell_reads_;
    std::vector<size_t> other_cells_;       // the current line's cells of other columns
    std::vector<std::string> known_gauges_;
    std::vector<std::string_view> cells_;   // the current line's cells
    std::string quoted_line_;               // a line with quotes, copied for unquoting
    std::vector<std::string> unquoted_cells_;
    std::string number_text_;               // a cell handed to the C library, terminated
};

// Splits one CSV line into cells ("..." quoting with "" for a quote),
// reusing the cells' buffers. Returns false when a quote is left open.
bool split_csv_line(const std::string& line, std::vector<std::string>& cells);

// Sets each row's values on the panel and delivers its clicks (before the
// cycle runs). Publishes the trace's panel switches when made.
class TraceApplier {
public:
    TraceApplier(const TraceReader& reader, Panel& panel);
    void apply(const TraceRow& row);

private:
    // Where a column's value goes, found once: applying a row is then one
    // choice per cell.
    struct Target {
        enum class Kind : uint8_t { number, integer, text, switch_value, click } kind;
        int32_t token;              // token columns
        int32_t* switch_cell;       // switch columns: the published switch
    };
    Panel& panel_;
    std::vector<Target> targets_;   // per column
    std::vector<size_t> click_columns_;
};

}  // namespace panelhost
