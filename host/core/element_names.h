// The short names of a gauge's elements, and the titles of those whose state
// a reader names (the page an image shows). A module carries neither (its
// records are the panel system's), so the build writes them beside it as
// <module>.elements: "position,kind,name,bitmap,title", one row per element
// in chain order. The host finds the elements it watches or styles by these
// names, never by a position of its own.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "gauge_records.h"
#include "output_diff.h"

namespace panelhost {

class GaugeModule;

struct ElementList {
    struct Row {
        std::string name;
        std::string title;   // empty for most elements
    };
    std::vector<Row> rows;   // by chain position: rows[0] is the root
    // What a click on each of the gauge's mouse areas does, in table order
    // (the children of its mouse table).
    std::vector<std::string> mouse_areas;

    // The 1-based chain position of the named element, or 0 for none.
    int position(std::string_view name) const;
    // The name and title at a 1-based chain position, or empty.
    std::string name(int position) const;
    std::string title(int position) const;
};

struct TitledElement {
    int position;   // 1-based
    std::string title;
};

// The elements that have a title, in chain order.
std::vector<TitledElement> titled_elements(const ElementList& list);

// Empty when the module has no .elements file, so that names are simply not
// shown. Throws HostError "file:line: message" for a file that is there but
// not such a list.
ElementList read_element_list(const std::filesystem::path& modules_dir, const std::string& module);

// The list beside a loaded module's file.
ElementList element_list_of(const GaugeModule& module);

// A loaded module's clickable areas with what a click on each does (empty
// words where its list names none).
struct NamedArea {
    const MOUSERECT* rect;
    std::string does;
};
std::vector<NamedArea> named_mouse_areas(GaugeModule& module);

// Names elements of any gauge from the .elements files in `modules_dir`,
// each file read once, when first asked.
ElementNamer element_namer(const std::filesystem::path& modules_dir);

}  // namespace panelhost
