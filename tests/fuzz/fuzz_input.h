// The fuzzer's view of its input bytes, and what a failed check does.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace panelhost {
class Panel;
}

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
        return v;
    }
    double f64() {
        uint64_t bits = (uint64_t(u32()) << 32) | u32();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::string text(size_t max_length) {
        const size_t length = byte() % (max_length + 1);
        std::string s;
        for (size_t i = 0; i < length; ++i) s += char(byte() | 1);   // no NUL inside
        return s;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Runs one input through the fuzz target the program is built with (the
// panel's: a freshly loaded panel); aborts on a failed check.
int fuzz_one_input(const uint8_t* data, size_t size);
[[noreturn]] void fuzz_fail(panelhost::Panel& panel, int gauge, int element, const char* what);
std::filesystem::path fuzz_module_dir();
// The gauges the fuzzer loads: every module the build makes, in panel order.
const std::vector<std::string>& fuzz_gauges();
