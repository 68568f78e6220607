// The short names of a gauge's elements. A module carries no names (its
// records are the panel system's), so the build writes them beside it as
// <module>.elements: "position,kind,name,bitmap", one row per element in
// chain order.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "output_diff.h"

namespace panelhost {

// Names by chain position (index 0 is the root); empty when the module has
// no .elements file, so that names are simply not shown. Throws HostError
// "file:line: message" for a file that is there but not such a list.
std::vector<std::string> read_element_names(const std::filesystem::path& modules_dir, const std::string& module);

// The name at a 1-based chain position, or empty.
std::string element_name(const std::vector<std::string>& names, int position);

// Names elements of any gauge from the .elements files in `modules_dir`,
// each file read once, when first asked.
ElementNamer element_namer(const std::filesystem::path& modules_dir);

}  // namespace panelhost
