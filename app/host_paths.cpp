#include "host_paths.h"

#include <optional>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>

#include "module_file_check.h"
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
#if !defined(PANEL_ART_SETS_DIR)
#define PANEL_ART_SETS_DIR ""
#endif
#if !defined(PANEL_SERVE_PAGE_DIR)
#define PANEL_SERVE_PAGE_DIR "app/serve/page"
#endif

// The folder the host library was loaded from. Its run path is the
// program's own: beside the program in a build tree (and in a copy of its
// bin/), <prefix>/lib/<project>/ in an install.
std::optional<std::filesystem::path> host_library_dir() {
#if defined(_WIN32)
    return std::nullopt;   // linked into the program
#else
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void*>(&check_module_file), &info) || !info.dli_fname) return std::nullopt;
    return std::filesystem::path(info.dli_fname).parent_path();
#endif
}

// <prefix>/<relative> of an installed panelhost. The relative paths lead
// from bin/ to the module and data folders of the install layout, so a
// prefix copied anywhere still finds its own files. A program is installed
// only when its host library came from that layout's modules folder: a
// build tree's program, or a copy of its bin/, never looks beside its
// folder, whatever folders are there.
std::optional<std::filesystem::path> installed_dir(const std::filesystem::path& bin, const char* relative_to_bin) {
    if (!HAS_INSTALL_LAYOUT) return std::nullopt;
    static const std::optional<std::filesystem::path> library_dir = host_library_dir();
    std::error_code ec;
    const std::filesystem::path modules = (bin / PANEL_INSTALLED_MODULES_DIR).lexically_normal();
    if (!library_dir || !std::filesystem::equivalent(*library_dir, modules, ec) || ec) return std::nullopt;
    const std::filesystem::path dir = (bin / relative_to_bin).lexically_normal();
    if (std::filesystem::is_directory(dir, ec)) return dir;
    return std::nullopt;
}

std::optional<std::filesystem::path> installed_dir(const char* relative_to_bin) {
    return installed_dir(executable_dir(), relative_to_bin);
}

std::filesystem::path modules_dir_of(const std::filesystem::path& bin) {
    return installed_dir(bin, PANEL_INSTALLED_MODULES_DIR).value_or(bin);
}

std::optional<std::filesystem::path> running_program_dir() {
#if defined(_WIN32)
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    if (n == 0 || n == MAX_PATH) return std::nullopt;
    return std::filesystem::path(std::wstring(buffer, n)).parent_path();
#else
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return exe.parent_path();
#endif
}

}  // namespace

// Asked once: every command's defaults are built from it as the command line
// is declared, before any command runs.
std::optional<std::filesystem::path> program_dir() {
    static const std::optional<std::filesystem::path> dir = running_program_dir();
    return dir;
}

std::filesystem::path executable_dir() { return program_dir().value_or(std::filesystem::current_path()); }

std::filesystem::path default_modules_dir() { return modules_dir_of(executable_dir()); }

std::optional<std::filesystem::path> program_modules_dir() {
    const std::optional<std::filesystem::path> bin = program_dir();
    if (!bin) return std::nullopt;
    return modules_dir_of(*bin);
}

std::filesystem::path default_art_dir() {
    return installed_dir(PANEL_INSTALLED_DATA_DIR "/art").value_or(PANEL_ART_DIR);
}

std::filesystem::path drawn_art_sets(const std::filesystem::path& art) {
    std::error_code ec;
    if (!std::filesystem::equivalent(art, default_art_dir(), ec) || ec) return {};
    // An installed program takes its own prefix's sets, never the build tree's.
    if (installed_dir(PANEL_INSTALLED_DATA_DIR "/art"))
        return installed_dir(PANEL_INSTALLED_DATA_DIR "/art-sets").value_or(std::filesystem::path());
    return PANEL_ART_SETS_DIR;
}

std::filesystem::path default_serve_page_dir() {
    return installed_dir(PANEL_INSTALLED_DATA_DIR "/serve_page").value_or(PANEL_SERVE_PAGE_DIR);
}

}  // namespace panelhost
