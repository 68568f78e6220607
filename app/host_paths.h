#pragma once

#include <filesystem>

namespace panelhost {

// The folder that holds the running panelhost executable (where the build
// puts the .gau files).
std::filesystem::path executable_dir();

// An installed panelhost (<prefix>/bin/panelhost) takes its modules and data
// from its own prefix, wherever that prefix was copied or moved; one in the
// build tree takes the modules beside it and the data from the source tree.
std::filesystem::path default_modules_dir();
std::filesystem::path default_art_dir();
std::filesystem::path default_serve_page_dir();

}  // namespace panelhost
