#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace panelhost {

// An error a user can cause (a missing module, a bad trace, ...). The message
// names the file, line or item it is about.
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "1 cycle", "2 cycles": a count with its word, for messages.
inline std::string count_of(uint64_t count, const std::string& word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// 0x4a, 0x1600: a token number, a bitmap id or a packed value as the
// traces, lists and messages write it (a negative 32-bit value by its bits).
inline std::string hex_text(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", unsigned(value));
    return text;
}

}  // namespace panelhost
