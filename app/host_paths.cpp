#include "host_paths.h"

#include <optional>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace panelhost {
namespace {

#if defined(PANEL_INSTALLED_MODULES_DIR) && defined(PANEL_INSTALLED_DATA_DIR)
constexpr bool HAS_INSTALL_LAYOUT = true;
#else
// A build without install rules (the Windows one) runs from its build tree only.
constexpr bool HAS_INSTALL_LAYOUT = false;
#define PANEL_INSTALLED_MODULES_DIR ""
#define PANEL_INSTALLED_DATA_DIR ""
#endif
#if !defined(PANEL_ART_DIR)
#define PANEL_ART_DIR "art"
#endif
#if !defined(PANEL_SERVE_PAGE_DIR)
#define PANEL_SERVE_PAGE_DIR "app/serve/page"
#endif

// <prefix>/<relative> of an installed panelhost, when that folder is there.
// The relative paths lead from bin/ to the module and data folders of the
// install layout, so a prefix copied anywhere still finds its own files.
std::optional<std::filesystem::path> installed_dir(const char* relative_to_bin) {
    if (!HAS_INSTALL_LAYOUT) return std::nullopt;
    std::error_code ec;
    const std::filesystem::path dir = (executable_dir() / relative_to_bin).lexically_normal();
    if (std::filesystem::is_directory(dir, ec)) return dir;
    return std::nullopt;
}

}  // namespace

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

std::filesystem::path default_modules_dir() {
    return installed_dir(PANEL_INSTALLED_MODULES_DIR).value_or(executable_dir());
}

std::filesystem::path default_art_dir() {
    return installed_dir(PANEL_INSTALLED_DATA_DIR "/art").value_or(PANEL_ART_DIR);
}

std::filesystem::path default_serve_page_dir() {
    return installed_dir(PANEL_INSTALLED_DATA_DIR "/serve_page").value_or(PANEL_SERVE_PAGE_DIR);
}

}  // namespace panelhost
