#include "element_names.h"

#include <algorithm>
#include <map>
#include <memory>

#include "element_list.h"
#include "host_error.h"
#include "line_reader.h"
#include "trace.h"

namespace panelhost {

std::vector<std::string> read_element_names(const std::filesystem::path& modules_dir, const std::string& module) {
    LineReader lines(modules_dir / (module + ".elements"));
    if (!lines.opened()) return {};
    std::vector<std::string> names;
    std::vector<std::string> cells;
    std::string line;
    while (lines.next(line)) {
        if (lines.line_number() == 1) {
            const std::string header = ELEMENT_LIST_HEADER;
            if (line + "\n" != header)
                lines.fail("not an element list (its header is not " + header.substr(0, header.size() - 1) + ")");
            continue;
        }
        if (!split_csv_line(line, cells) || cells.size() != 4) lines.fail("a row has four cells: position,kind,name,bitmap");
        lines.check_cells(cells);
        if (cells[0] != std::to_string(names.size() + 1)) lines.fail("the rows are not in chain order from 1");
        names.push_back(cells[2]);
    }
    if (lines.line_number() == 0) lines.fail(1, "empty element list");
    return names;
}

std::string element_name(const std::vector<std::string>& names, int position) {
    return position >= 1 && size_t(position) <= names.size() ? names[size_t(position - 1)] : std::string();
}

namespace {

// A gauge name as a module's file name is made of; anything else (a dump is
// outside input) names no file at all.
bool plain_gauge_name(const std::string& gauge) {
    return !gauge.empty() && std::all_of(gauge.begin(), gauge.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

}  // namespace

ElementNamer element_namer(const std::filesystem::path& modules_dir) {
    auto read = std::make_shared<std::map<std::string, std::vector<std::string>>>();
    return [modules_dir, read](const std::string& gauge, int element) {
        if (!plain_gauge_name(gauge)) return std::string();
        auto found = read->find(gauge);
        if (found == read->end()) found = read->emplace(gauge, read_element_names(modules_dir, gauge)).first;
        return element_name(found->second, element);
    };
}

}  // namespace panelhost
