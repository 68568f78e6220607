// A strict reader for the gauges' bitmap files: 8-bit, 256-colour palette,
// uncompressed, with the plain 40-byte info header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace arttest {

struct Colour {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour TRANSPARENT{0, 0, 0};
inline constexpr Colour WINDOW{1, 1, 1};
inline constexpr Colour COVER{8, 8, 8};

struct BmpFile {
    std::string problem;          // empty when the file is a well-formed 8-bit bitmap
    int width = 0, height = 0;
    bool bottom_up = false;
    int bits_per_pixel = 0;
    uint32_t compression = 0;
    uint32_t colours_used = 0;
    std::vector<Colour> palette;
    std::vector<uint8_t> pixels;  // palette indices, top row first

    Colour at(int x, int y) const { return palette[pixels[size_t(y) * size_t(width) + size_t(x)]]; }
};

BmpFile read_bmp(const std::filesystem::path& file);

}  // namespace arttest
