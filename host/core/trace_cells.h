// Cutting a CSV line into cells: "..." quotes a cell, "" inside it is a quote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace panelhost {

// Splits one line into cells, reusing the cells' buffers. Returns false when
// a quote is left open.
bool split_csv_line(std::string_view line, std::vector<std::string>& cells);

// Cuts lines into views of their cells. A line without quotes is cut in
// place; a quoted one is unquoted into buffers kept here. The views last
// until the next cut.
class LineCutter {
public:
    // False when a quote is left open.
    bool cut(std::string_view line);
    const std::vector<std::string_view>& cells() const { return cells_; }

private:
    std::vector<std::string_view> cells_;
    std::vector<std::string> unquoted_;
};

}  // namespace panelhost
