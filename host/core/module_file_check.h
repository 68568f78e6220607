// A module file looked at before the system loader maps it: the loader
// trusts the headers' offsets, and a file cut short under them faults inside
// the loader (SIGBUS) instead of failing.
#pragma once

#include <filesystem>
#include <string>

namespace panelhost {

// "" when the file is an ELF shared object for this machine whose program
// headers, load segments and section headers all lie inside the file; else
// what is wrong with it.
std::string check_module_file(const std::filesystem::path& file);

}  // namespace panelhost
