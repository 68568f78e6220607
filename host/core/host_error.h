#pragma once

#include <stdexcept>
#include <string>

namespace panelhost {

// An error a user can cause (a missing module, a bad trace, ...). The message
// names the file, line or item it is about.
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace panelhost
