#pragma once

#include <filesystem>
#include <optional>

namespace panelhost {

// The folder that holds the running panelhost executable (where the build
// puts the .gau files); none when the system does not say.
std::optional<std::filesystem::path> program_dir();
// The same, else the current folder.
std::filesystem::path executable_dir();

// An installed panelhost (<prefix>/bin/panelhost, its library in
// <prefix>/lib/<project>/) takes its modules and data from its own prefix,
// wherever that prefix was copied or moved; one in the build tree, or in a
// copy of its bin/, takes the modules beside it and the data from the
// source tree, and never looks in the folders around its own.
std::filesystem::path default_modules_dir();
// The default modules folder found from the program's own file alone (never
// from the current folder); none when the system does not say where that is.
std::optional<std::filesystem::path> program_modules_dir();
std::filesystem::path default_art_dir();
// The sets the art kit drew of the default art for larger pictures (built
// with it, installed beside it); none for any other art folder, whose
// bitmaps are only known at their own size.
std::filesystem::path drawn_art_sets(const std::filesystem::path& art);
std::filesystem::path default_serve_page_dir();

}  // namespace panelhost
