// Every module on the gauge list, as the help texts and the completion name
// them. Compiled on its own, so that a gauge added to the list compiles this
// file again, not the command line.
#pragma once

#include <string>
#include <vector>

namespace panelhost {

const char* every_module_names();
std::vector<std::string> every_module();

}  // namespace panelhost
