#pragma once

#include <filesystem>

#include "drawing_commands.h"

namespace panelhost {

// The drawing module of this panelhost: in the folder of its default modules
// (beside the program in the build tree, <prefix>/lib/<project>/ installed),
// found from the program's own file only. Throws HostError when the system
// cannot say where the program is.
std::filesystem::path drawing_module_file();

// The module's commands, loaded on the first call and kept for the process;
// a module that is missing, not loadable, without the command table or of
// another build is refused (HostError naming the file).
const DrawingCommands& drawing_commands();

}  // namespace panelhost
