// A strict reader for the gauges' artwork: Windows bitmaps of 8 bits per
// pixel, palettized and uncompressed. Anything else is refused with a message
// that says what is wrong, because a silently misread bitmap would only show
// up as a wrong picture much later.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace panelhost {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct IndexedBitmap {
    int width = 0, height = 0;
    std::vector<Rgb> palette;          // at most 256 colours
    std::vector<uint8_t> indices;      // row-major, top row first, width * height
    Rgb at(int x, int y) const { return palette[indices[size_t(y) * size_t(width) + size_t(x)]]; }
};

// Decodes a bitmap held in memory; `name` is used in the messages. Throws
// HostError "<name>: <what is wrong>".
IndexedBitmap decode_bmp(std::span<const uint8_t> bytes, const std::string& name);
// Reads and decodes a file; a missing file is reported as missing.
IndexedBitmap read_bmp(const std::filesystem::path& file);

}  // namespace panelhost
