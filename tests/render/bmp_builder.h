// Small hand-made bitmap files for the tests: valid 8-bit ones and the kinds
// of wrong ones the renderer must refuse.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bmp_reader.h"

namespace rendertest {

struct BmpSpec {
    int width = 4, height = 3;
    int bits = 8;
    uint32_t compression = 0;
    std::vector<panelhost::Rgb> palette = {{0, 0, 0}, {1, 1, 1}, {8, 8, 8}, {255, 0, 0}};
    uint8_t fill = 3;            // palette index of every pixel (8-bit)
    bool top_down = false;
};

inline void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// The file's bytes; 8-bit pixels take `fill`, row r column c of other depths
// a plain colour.
inline std::vector<uint8_t> bmp_bytes(const BmpSpec& s) {
    const size_t row_bytes = (size_t(s.width) * size_t(s.bits) + 31) / 32 * 4;
    const size_t palette_bytes = s.bits <= 8 ? s.palette.size() * 4 : 0;
    const size_t offset = 14 + 40 + palette_bytes;
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    put32(b, uint32_t(offset + row_bytes * size_t(s.height)));
    put32(b, 0);
    put32(b, uint32_t(offset));
    put32(b, 40);
    put32(b, uint32_t(s.width));
    put32(b, uint32_t(s.top_down ? -s.height : s.height));
    put16(b, 1);
    put16(b, uint32_t(s.bits));
    put32(b, s.compression);
    put32(b, uint32_t(row_bytes * size_t(s.height)));
    put32(b, 2835);
    put32(b, 2835);
    put32(b, s.bits <= 8 ? uint32_t(s.palette.size()) : 0);
    put32(b, 0);
    if (s.bits <= 8)
        for (const panelhost::Rgb& c : s.palette) {
            b.push_back(c.b);
            b.push_back(c.g);
            b.push_back(c.r);
            b.push_back(0);
        }
    for (int y = 0; y < s.height; ++y) {
        std::vector<uint8_t> row(row_bytes, 0);
        for (int x = 0; x < s.width; ++x) {
            if (s.bits == 8) row[size_t(x)] = s.fill;
            if (s.bits == 24) row[size_t(x) * 3 + 2] = 200;
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

inline void write_bytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace rendertest
