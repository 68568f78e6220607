// Every module on the gauge list, as the help texts name them. Compiled on
// its own, so that a gauge added to the list compiles this line again, not
// the command line.
#pragma once

namespace panelhost {

const char* every_module_names();

}  // namespace panelhost
