#include "trace_cells.h"

namespace panelhost {
namespace {

// Hands each cell of a line without quotes to `take`.
template <typename Take>
void cut_at_commas(std::string_view line, Take take) {
    size_t start = 0;
    for (size_t comma; (comma = line.find(',', start)) != std::string_view::npos; start = comma + 1)
        take(line.substr(start, comma - start));
    take(line.substr(start));
}

}  // namespace

bool split_csv_line(std::string_view line, std::vector<std::string>& cells) {
    // Cells keep their buffers from row to row: a trace's rows all have the
    // same shape, so after the first row nothing is allocated here.
    size_t count = 0;
    auto next_cell = [&]() -> std::string& {
        if (count == cells.size()) cells.emplace_back();
        std::string& cell = cells[count++];
        cell.clear();
        return cell;
    };
    if (line.find('"') == std::string_view::npos) {
        cut_at_commas(line, [&](std::string_view cell) { next_cell().assign(cell); });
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

bool LineCutter::cut(std::string_view line) {
    cells_.clear();
    if (line.find('"') != std::string_view::npos) {
        const bool closed = split_csv_line(line, unquoted_);
        cells_.assign(unquoted_.begin(), unquoted_.end());
        return closed;
    }
    cut_at_commas(line, [this](std::string_view cell) { cells_.push_back(cell); });
    return true;
}

}  // namespace panelhost
