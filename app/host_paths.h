#pragma once

#include <filesystem>

namespace panelhost {

// The folder that holds the running panelhost executable (where the build
// puts the .gau files).
std::filesystem::path executable_dir();
// The art/ folder of the source tree, compiled in.
std::filesystem::path default_art_dir();

}  // namespace panelhost
