#include <dlfcn.h>

#include <string>
#include <vector>

#include "fuzz_input.h"

// libFuzzer keeps counters inside every instrumented module and clears them
// between inputs, so no module may be unmapped while it runs: hold each one
// open for the whole run. Module state then carries over from input to
// input, like one long flight; the random driver runs each input fresh.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const std::string& name : fuzz_gauges())
        dlopen((fuzz_module_dir() / (name + ".gau")).c_str(), RTLD_NOW | RTLD_NODELETE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_one_input(data, size); }
