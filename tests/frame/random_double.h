// Any double at all, NaNs and infinities included: a random bit pattern.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>

inline double random_double_bits(std::mt19937_64& random) {
    const uint64_t pattern = random();
    double value;
    std::memcpy(&value, &pattern, sizeof value);
    return value;
}
