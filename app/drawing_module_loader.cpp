/*
 * Finds the drawing module, loads it and hands out its command table. The checks run from cheap to
 * deep: the file exists, it passes the module file check, it loads, it has the table's symbol, and
 * the table matches this build. The first one that fails ends in a HostError, so a caller that
 * gets a table can call through it directly.
 */
#include "drawing_module_loader.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <system_error>

#include "host_error.h"
#include "host_paths.h"
#include "module_file_check.h"

namespace panelhost {
namespace {

[[noreturn]] void refuse(const std::filesystem::path& file, const std::string& why) {
    throw HostError(file.string() + ": " + why + " (the drawing module of this panelhost, needed by render, "
                                              "demo and serve; reinstall or rebuild panelhost)");
}

// The table's symbol has the size of this build's table before any field of
// it is read: a module of another layout is not read past its end.
bool same_build(const DrawingCommands* commands) {
    Dl_info info;
    void* entry = nullptr;
    // Asks for the symbol table entry behind the address, which holds the size the module was
    // linked with; without an entry the module is refused.
    if (!dladdr1(commands, &info, &entry, RTLD_DL_SYMENT) || !entry) return false;
    if (static_cast<const ElfW(Sym)*>(entry)->st_size != sizeof(DrawingCommands)) return false;
    // Builds with the same version text can still differ in their option records, so the sizes are
    // compared too.
    return commands->version && std::strcmp(commands->version, PANEL_VERSION) == 0 &&
           std::equal(std::begin(commands->option_sizes), std::end(commands->option_sizes),
                      std::begin(DRAWING_OPTION_SIZES));
}

const DrawingCommands& load(const std::filesystem::path& file) {
    std::error_code ec;
    // With an error code, a path that cannot be examined counts as missing instead of throwing a
    // filesystem error.
    if (!std::filesystem::is_regular_file(file, ec)) refuse(file, "no such file");
    // Checked before dlopen, because loading a library already runs its initialisers.
    if (const std::string problem = check_module_file(file); !problem.empty())
        refuse(file, "not a loadable module: " + problem);
    // Kept open for the rest of the process: the command runs from it.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves functions at load time, so a missing one is reported here and not in the
    // middle of a command.
    if (!handle) refuse(file, std::string("not a loadable module: ") + dlerror());
    const auto* commands = static_cast<const DrawingCommands*>(dlsym(handle, DRAWING_COMMANDS_SYMBOL));
    if (!commands) refuse(file, std::string("no ") + DRAWING_COMMANDS_SYMBOL + " in it");
    if (!same_build(commands)) refuse(file, "built for another panelhost than this " PANEL_VERSION);
    return *commands;
}

}  // namespace

std::filesystem::path drawing_module_file() {
    const std::optional<std::filesystem::path> dir = program_modules_dir();
    if (!dir) throw HostError("cannot find the drawing module: the system does not say where panelhost is");
    return *dir / DRAWING_MODULE_FILE;
}

const DrawingCommands& drawing_commands() {
    // If load throws, the static stays uninitialised and the next call tries again.
    static const DrawingCommands& commands = load(drawing_module_file());
    return commands;
}

}  // namespace panelhost
