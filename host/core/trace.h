// Traces: CSV files with a header row, one panel cycle per later row; or,
// with a `time` column, one key frame per row and the cycles between them
// made by the reader.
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
#include "trace_applier.h"
#include "trace_cells.h"
#include "trace_row.h"

namespace panelhost {

// The names a trace's header gives its columns, read the same way wherever
// values come by name. Each returns "" when the text reads, else why not.
// A header: a token by number (0x4a) or name, a panel switch, click or time.
std::string read_column_header(std::string_view header, TraceColumn& column);
// `column` beside `earlier`: the same name, or the same token, twice.
std::string column_clash(const std::vector<TraceColumn>& earlier, const TraceColumn& column);
// A value for a token or switch column (not a click or time column); an empty text
// is no value.
std::string read_value_cell(const TraceColumn& column, std::string_view text, TraceCell& cell);

// Reads a trace cycle by cycle; every error throws HostError "file:line:column: message".
// The file is read in large blocks and each row is cut into cells in place,
// so that after the first rows nothing is allocated per row.
//
// With a `time` column (seconds from the start, increasing) a row is a key
// frame: it falls on the cycle nearest its time (cycles are 1/18 s, the first
// at time 0), and on the cycles between two key frames a number token ramps
// from the one's value to the other's (an angle the short way round, a held
// token not at all); everything else, clicks included, only happens at the
// key frames, and the trace ends at its last one.
class TraceReader {
public:
    explicit TraceReader(const std::filesystem::path& file) : TraceReader(file, file) {}
    // Reads `source`, another name of `file` (an open descriptor's, under
    // /proc/self/fd), naming `file` in its messages.
    TraceReader(const std::filesystem::path& file, const std::filesystem::path& source);
    const std::vector<TraceColumn>& columns() const { return columns_; }
    // The next cycle's row; false at the end of the trace.
    bool next(TraceRow& row);
    // Checks that every click names a gauge on `panel_gauges`.
    void set_known_gauges(std::vector<std::string> names) { known_gauges_ = std::move(names); }
    // Refuses the header's cell `index` (0-based): HostError "file:1:column: message".
    [[noreturn]] void refuse_header_cell(size_t index, const std::string& message) const;

private:
    [[noreturn]] void fail(size_t column, const std::string& message) const;
    bool read_line(std::string_view& line);
    bool only_blank_lines_follow();
    bool read_row(TraceRow& row);
    bool next_between_key_frames(TraceRow& row);
    void read_key_frame();
    void ramp(TraceRow& row) const;
    [[noreturn]] void refuse_long_line(std::string_view start);
    void refill();
    bool cut_line(std::string_view line);
    void check_encoding(std::string_view line) const;
    void parse_header(std::string_view line);
    void find_ramps();
    TraceColumn header_column(std::string_view header, size_t index) const;
    void parse_cell(const TraceColumn& column, std::string_view text, size_t index, TraceCell& cell);
    void parse_clicks(std::string_view text, size_t index, std::vector<Click>& clicks);

    std::filesystem::path file_;
    std::ifstream in_;
    std::unique_ptr<char[]> buffer_;    // read ahead; unread bytes are [begin_, end_)
    size_t capacity_ = 0;
    size_t begin_ = 0;
    size_t end_ = 0;
    bool at_end_ = false;
    uint64_t line_ = 0;
    uint64_t cycle_ = 0;
    std::vector<TraceColumn> columns_;
    std::vector<std::string> known_gauges_;
    LineCutter cutter_;

    // Key frames: the next one read ahead, and each number column's value
    // at the last one (its start on the way to the next).
    struct Ramp {
        size_t column;
        bool angle;
    };
    std::optional<size_t> time_column_;
    std::vector<Ramp> ramps_;
    TraceRow key_;
    bool key_ahead_ = false;
    uint64_t key_cycle_ = 0;
    uint64_t last_key_cycle_ = 0;   // 0 before the first key frame
    double key_time_ = 0;
    std::vector<std::optional<double>> held_;   // per column
};

}  // namespace panelhost
