/*
 * Ends the run at a failed fuzz check, after reporting where it failed, and finds the directory of
 * gauge modules.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"
#include "panel.h"

void fuzz_fail(panelhost::Panel& panel, int gauge, int element, const char* what) {
    std::fprintf(stderr, "fuzz check failed at cycle %llu: %s element %d: %s\n",
                 static_cast<unsigned long long>(panel.cycle()), panel.gauge(gauge).name().c_str(), element, what);
    std::abort();
}

std::filesystem::path fuzz_module_dir() {
    // A set variable wins over the compiled-in directory, even when empty.
    if (const char* dir = std::getenv("PANEL_MODULE_DIR")) return dir;
    return PANEL_MODULE_DIR;
}
