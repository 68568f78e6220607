// Fuzz target for the trace reader: any bytes either read as rows that keep
// the trace's shape (every row its header's cells, cycles counted from 1,
// texts and clicks within their rules) or are refused with a HostError
// naming the file; nothing else is thrown and nothing is read out of bounds.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "panel.h"
#include "host_error.h"
#include "tokens.h"
#include "trace.h"

namespace {

using panelhost::TraceColumn;
using panelhost::TraceReader;
using panelhost::TraceRow;

const std::vector<std::string>& panel_order = panelhost::default_panel_order();

// The input as a file the reader opens by name, kept in memory.
const std::string& input_file(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("trace", 0);
    static const std::string name = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
    return name;
}

// The input's lines as the reader cuts them: at each line feed, less one
// carriage return before it, the byte-order mark off the header.
std::vector<std::string> lines_of(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string> lines;
    while (!text.empty()) {
        const size_t feed = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, feed);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
        text.remove_prefix(std::min(feed + 1, text.size()));
    }
    return lines;
}

// A row read holds what its line's cells say, however it was read: each
// number bit for bit as strtod reads the cell, each switch as strtoll.
void check_values(const TraceReader& reader, const TraceRow& row, const std::string& line) {
    std::vector<std::string> cells;
    if (!panelhost::split_csv_line(line, cells) || cells.size() != row.cells.size()) std::abort();
    for (size_t i = 0; i < cells.size(); ++i) {
        const TraceColumn& column = reader.columns()[i];
        const panelhost::TraceCell& cell = row.cells[i];
        if (cell.present != !cells[i].empty()) std::abort();
        if (cells[i].empty()) continue;
        if (column.kind == TraceColumn::Kind::token && column.form == TokenForm::number &&
            std::bit_cast<uint64_t>(cell.number) != std::bit_cast<uint64_t>(std::strtod(cells[i].c_str(), nullptr)))
            std::abort();
        if (column.kind == TraceColumn::Kind::named && cell.integer != std::strtoll(cells[i].c_str(), nullptr, 10)) std::abort();
    }
}

void check_row(const TraceReader& reader, const TraceRow& row, uint64_t cycle) {
    const std::vector<TraceColumn>& columns = reader.columns();
    if (row.cycle != cycle || row.cells.size() != columns.size()) std::abort();
    for (size_t i = 0; i < columns.size(); ++i) {
        const panelhost::TraceCell& cell = row.cells[i];
        if (!cell.present && (!cell.text.empty() || !cell.clicks.empty())) std::abort();
        if (columns[i].kind != TraceColumn::Kind::click && !cell.clicks.empty()) std::abort();
        if (cell.text.size() > panelhost::TOKEN_TEXT_MAX) std::abort();
        for (const panelhost::Click& click : cell.clicks)
            if (std::find(panel_order.begin(), panel_order.end(), click.gauge) == panel_order.end()) std::abort();
    }
}

}  // namespace

int fuzz_one_input(const uint8_t* data, size_t size) {
    const std::string& file = input_file(data, size);
    try {
        TraceReader reader(file);
        reader.set_known_gauges(panel_order);
        const std::vector<std::string> lines = lines_of(data, size);
        // With a time column the rows are key frames, not cycles.
        const bool key_frames = std::any_of(reader.columns().begin(), reader.columns().end(),
                                            [](const TraceColumn& c) { return c.kind == TraceColumn::Kind::time; });
        TraceRow row;
        for (uint64_t cycle = 1; reader.next(row); ++cycle) {
            check_row(reader, row, cycle);
            if (key_frames) continue;
            if (cycle >= lines.size()) std::abort();
            check_values(reader, row, lines[cycle]);
        }
    } catch (const panelhost::HostError& e) {
        if (std::string_view(e.what()).substr(0, file.size() + 1) != file + ":") std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_one_input(data, size); }
