#include "host_paths.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace panelhost {

std::filesystem::path executable_dir() {
#if defined(_WIN32)
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return std::filesystem::path(std::wstring(buffer, n)).parent_path();
#else
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
#endif
}

std::filesystem::path default_art_dir() {
#if defined(PANEL_ART_DIR)
    return PANEL_ART_DIR;
#else
    return "art";
#endif
}

}  // namespace panelhost
