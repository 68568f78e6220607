// A module file looked at before the system loader maps it: the loader
// trusts the headers' offsets and the dynamic data's addresses, and a file
// cut short under them, or one whose addresses lead outside what it maps,
// faults inside the loader (SIGBUS, SIGSEGV) instead of failing.
#pragma once

#include <filesystem>
#include <string>

namespace panelhost {

// "" when the file is an ELF shared object for this machine whose program
// headers, load segments and section headers all lie inside the file, and
// whose dynamic data the loader follows (the string, symbol, hash, version
// and relocation tables, every relocation's target, the initializers and
// finalizers) lies inside its load segments; else what is wrong with it.
std::string check_module_file(const std::filesystem::path& file);

}  // namespace panelhost
