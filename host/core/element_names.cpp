/*
 * Reads the element lists kept beside the gauge modules and answers lookups by name or position.
 * Row numbers are checked against the count stored so far, so a position minus one is the index
 * into the vector. Mouse area words are matched to a loaded module's rectangles by order alone,
 * and the namer reads a gauge's list when first asked.
 */
#include "element_names.h"

#include <algorithm>
#include <map>
#include <memory>

#include "element_list.h"
#include "gauge_module.h"
#include "host_error.h"
#include "line_reader.h"
#include "trace.h"

namespace panelhost {

namespace {

constexpr size_t LIST_CELLS = 5;

// Position 1 is rows[0]; zero, negatives and positions past the end give null, which name() and
// title() turn into empty text.
const ElementList::Row* row_at(const ElementList& list, int position) {
    return position >= 1 && size_t(position) <= list.rows.size() ? &list.rows[size_t(position - 1)] : nullptr;
}

}  // namespace

int ElementList::position(std::string_view name) const {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == name) return int(i + 1);
    return 0;
}

std::string ElementList::name(int position) const {
    const Row* row = row_at(*this, position);
    return row ? row->name : std::string();
}

std::string ElementList::title(int position) const {
    const Row* row = row_at(*this, position);
    return row ? row->title : std::string();
}

std::vector<TitledElement> titled_elements(const ElementList& list) {
    std::vector<TitledElement> out;
    for (size_t i = 0; i < list.rows.size(); ++i)
        if (!list.rows[i].title.empty()) out.push_back({int(i + 1), list.rows[i].title});
    return out;
}

ElementList read_element_list(const std::filesystem::path& modules_dir, const std::string& module) {
    LineReader lines(modules_dir / (module + ".elements"));
    if (!lines.opened()) return {};
    ElementList list;
    std::vector<std::string> cells;
    std::string line;
    while (lines.next(line)) {
        if (lines.line_number() == 1) {
            // The header constant ends in a line break that the line read lacks, so one is added
            // to compare and cut for the message.
            const std::string header = ELEMENT_LIST_HEADER;
            if (line + "\n" != header)
                lines.fail("not an element list (its header is not " + header.substr(0, header.size() - 1) + ")");
            continue;
        }
        if (!split_csv_line(line, cells) || cells.size() != LIST_CELLS)
            lines.fail("a row has five cells: position,kind,name,bitmap,title");
        lines.check_cells(cells);
        if (cells[1] == MOUSE_AREA_KIND) {
            // Mouse areas are numbered from 1 again, apart from the elements: with two stored, the
            // next row must say 3.
            if (cells[0] != std::to_string(list.mouse_areas.size() + 1))
                lines.fail("the mouse areas are not in table order from 1");
            list.mouse_areas.push_back(cells[2]);
            continue;
        }
        if (!list.mouse_areas.empty()) lines.fail("an element after the mouse areas");
        if (cells[0] != std::to_string(list.rows.size() + 1)) lines.fail("the rows are not in chain order from 1");
        list.rows.push_back({cells[2], cells[4]});
    }
    // Zero means not even a header was read; a header alone gives an empty list.
    if (lines.line_number() == 0) lines.fail(1, "empty element list");
    return list;
}

ElementList element_list_of(const GaugeModule& module) {
    return read_element_list(module.file().parent_path(), module.file().stem().string());
}

std::vector<NamedArea> named_mouse_areas(GaugeModule& module) {
    const std::vector<std::string> words = element_list_of(module).mouse_areas;
    std::vector<NamedArea> areas;
    // One entry is added per rectangle, so areas.size() is the index of the current one.
    // Rectangles beyond the words get empty text.
    for (const MOUSERECT* rect : module.child_rects())
        areas.push_back({rect, areas.size() < words.size() ? words[areas.size()] : std::string()});
    return areas;
}

ElementNamer element_namer(const std::filesystem::path& modules_dir) {
    // Shared, so copies of the returned function use one cache. A missing file is remembered as an
    // empty list and not looked for again.
    auto read = std::make_shared<std::map<std::string, ElementList>>();
    return [modules_dir, read](const std::string& gauge, int element) {
        // A dump is outside input: a name that is no gauge's names no file at all.
        if (!is_gauge_name(gauge)) return std::string();
        auto found = read->find(gauge);
        if (found == read->end()) found = read->emplace(gauge, read_element_list(modules_dir, gauge)).first;
        return found->second.name(element);
    };
}

}  // namespace panelhost
