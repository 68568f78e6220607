// Runs the fuzz target without libFuzzer: every file of the corpus folders
// given, then a number of seeded random inputs.
// Usage: panel_fuzz_random SEED COUNT [CORPUS_DIR...]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "fuzz_input.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SEED COUNT [CORPUS_DIR...]\n", argv[0]);
        return 2;
    }
    const unsigned long seed = std::strtoul(argv[1], nullptr, 10);
    const long count = std::strtol(argv[2], nullptr, 10);
    size_t files = 0;
    for (int i = 3; i < argc; ++i) {
        for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            fuzz_one_input(bytes.data(), bytes.size());
            ++files;
        }
    }
    std::mt19937_64 random(seed);
    for (long n = 0; n < count; ++n) {
        std::vector<uint8_t> bytes(64 + random() % 2048);
        for (uint8_t& b : bytes) b = uint8_t(random());
        fuzz_one_input(bytes.data(), bytes.size());
    }
    std::printf("fuzz: %zu corpus files and %ld random inputs (seed %lu): no check failed\n", files, count, seed);
    return 0;
}
