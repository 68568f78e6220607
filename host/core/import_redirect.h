// Windows only: takes over one function that a loaded module imports from a
// system DLL, so the host sees the module's calls to it.
#pragma once

#if defined(_WIN32)
#include <filesystem>

namespace panelhost {

// Points the import address table entry of `function` from `dll` (the name
// compared without regard to case) in the loaded module at `replacement`.
// Returns false when the module does not import it; throws HostError when
// the entry cannot be written.
bool redirect_import(void* module_handle, const char* dll, const char* function, void* replacement,
                     const std::filesystem::path& file);

}  // namespace panelhost
#endif
