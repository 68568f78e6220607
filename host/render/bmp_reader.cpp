/*
 * Decodes an 8-bit uncompressed Windows bitmap into a palette and top-down rows of indices. The
 * bytes pass through a chain of checks in which each step relies on the one before: signature,
 * header lengths, format and size, palette, pixel rows, and at last each pixel's index. The first
 * failed check throws with the bitmap's name and the reason, so no partly decoded bitmap gets out.
 * Reading from disk adds a size limit in front of the same decoder.
 */
#include "bmp_reader.h"

#include <cstring>
#include <fstream>
#include <string>

#include "host_error.h"
#include "module_bitmaps.h"

namespace panelhost {
namespace {

constexpr size_t FILE_HEADER_SIZE = 14;

[[noreturn]] void refuse(const std::string& name, const std::string& problem) {
    throw HostError(name + ": " + problem);
}

// The bytes are little-endian whatever the machine: 0x34 0x12 reads as 0x1234. Nothing here checks
// the length, so a caller must first know that the bytes are there.
uint32_t read_u16(std::span<const uint8_t> bytes, size_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8; }

uint32_t read_u32(std::span<const uint8_t> bytes, size_t at) { return read_u16(bytes, at) | read_u16(bytes, at + 2) << 16; }

int32_t read_i32(std::span<const uint8_t> bytes, size_t at) {
    const uint32_t u = read_u32(bytes, at);
    int32_t v;
    // Copies the bits unchanged, so that a stored negative height stays negative.
    std::memcpy(&v, &u, sizeof v);
    return v;
}

const char* compression_name(uint32_t code) {
    switch (code) {
    case 1: return "RLE8";
    case 2: return "RLE4";
    case 3: return "bit fields";
    case 4: return "JPEG";
    case 5: return "PNG";
    default: return "an unknown scheme";
    }
}

struct InfoHeader {
    uint32_t size;
    int32_t width;
    int32_t height;
    uint32_t planes;
    uint32_t bit_count;
    uint32_t compression;
    uint32_t colours_used;
};

InfoHeader read_info_header(std::span<const uint8_t> bytes, const std::string& name) {
    // Enough for the header's own size field, which has to be read before the length of the rest
    // can be checked.
    if (bytes.size() < FILE_HEADER_SIZE + 4) refuse(name, "truncated (no bitmap header)");
    InfoHeader info{};
    info.size = read_u32(bytes, FILE_HEADER_SIZE);
    if (info.size == 12) refuse(name, "old OS/2 bitmap header, not a Windows 8-bit bitmap");
    // The lower limit of 40 also guarantees that the fields read below, the last of them ending 36
    // bytes into the header, lie inside it.
    if (info.size < 40 || info.size > 1024) refuse(name, "unsupported bitmap header size " + std::to_string(info.size));
    if (bytes.size() < FILE_HEADER_SIZE + info.size) refuse(name, "truncated (bitmap header cut short)");
    const size_t h = FILE_HEADER_SIZE;
    info.width = read_i32(bytes, h + 4);
    info.height = read_i32(bytes, h + 8);
    info.planes = read_u16(bytes, h + 12);
    info.bit_count = read_u16(bytes, h + 14);
    info.compression = read_u32(bytes, h + 16);
    info.colours_used = read_u32(bytes, h + 32);
    return info;
}

// Runs before anything is sized from the header, so decode_bmp can multiply and allocate with a
// width and height already known to be within limits.
void check_format(const InfoHeader& info, const std::string& name) {
    if (info.bit_count != 8) refuse(name, std::to_string(info.bit_count) + "-bit pixels, not 8-bit palettized");
    if (info.compression != 0)
        refuse(name, std::string("compressed (") + compression_name(info.compression) + "), not uncompressed");
    if (info.planes != 1) refuse(name, "bad plane count " + std::to_string(info.planes));
    // A negative height is valid and means that the top row is stored first. INT32_MIN is refused
    // because decode_bmp negates the height, and that value has no positive counterpart in 32
    // bits.
    if (info.width <= 0 || info.height == 0 || info.height == INT32_MIN)
        refuse(name, "bad size " + std::to_string(info.width) + " x " + std::to_string(info.height));
    if (info.width > MAX_BITMAP_SIDE || info.height > MAX_BITMAP_SIDE || info.height < -MAX_BITMAP_SIDE)
        refuse(name, std::to_string(info.width) + " x " + std::to_string(info.height) + " pixels, larger than any gauge shows (" +
                         std::to_string(MAX_BITMAP_SIDE) + " pixels a side at most)");
}

std::vector<Rgb> read_palette(std::span<const uint8_t> bytes, const InfoHeader& info, size_t pixel_offset,
                              const std::string& name) {
    // Zero stands for the full palette: 256 entries of 4 bytes after a 40-byte header run from
    // byte 54 to byte 1078.
    const uint32_t count = info.colours_used == 0 ? 256 : info.colours_used;
    if (count > 256) refuse(name, "wrong palette: " + std::to_string(count) + " colours for 8-bit pixels");
    const size_t start = FILE_HEADER_SIZE + info.size;
    const size_t end = start + size_t(count) * 4;
    if (end > bytes.size()) refuse(name, "truncated (palette cut short)");
    // A gap between palette and pixels is accepted, an overlap is not.
    if (end > pixel_offset) refuse(name, "wrong palette: the palette runs into the pixel data");
    std::vector<Rgb> palette(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = start + i * 4;
        palette[i] = Rgb{bytes[at + 2], bytes[at + 1], bytes[at]};   // stored blue, green, red, reserved
    }
    return palette;
}

}  // namespace

IndexedBitmap decode_bmp(std::span<const uint8_t> bytes, const std::string& name) {
    // The signature is tested before the length, so that a very short file of another kind is
    // reported as not a bitmap rather than as truncated.
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') refuse(name, "not a bitmap file (no BM signature)");
    if (bytes.size() < FILE_HEADER_SIZE) refuse(name, "truncated (file header cut short)");
    const size_t pixel_offset = read_u32(bytes, 10);
    const InfoHeader info = read_info_header(bytes, name);
    check_format(info, name);

    IndexedBitmap bitmap;
    bitmap.palette = read_palette(bytes, info, pixel_offset, name);
    bitmap.width = info.width;
    bitmap.height = info.height < 0 ? -info.height : info.height;
    const bool bottom_up = info.height > 0;
    // A width of 5 gives (5 + 3) & ~3 = 8 bytes a row; a width of 8 stays 8.
    const size_t stride = (size_t(bitmap.width) + 3) & ~size_t(3);   // rows padded to 4 bytes
    // The offset is compared first, because the unsigned subtraction after it would wrap round if
    // the offset lay past the end. Extra bytes after the last row are accepted.
    if (pixel_offset > bytes.size() || bytes.size() - pixel_offset < stride * size_t(bitmap.height))
        refuse(name, "truncated (pixel rows cut short: " + std::to_string(bytes.size()) + " bytes for " +
                         std::to_string(bitmap.width) + " x " + std::to_string(bitmap.height) + ")");

    bitmap.indices.resize(size_t(bitmap.width) * size_t(bitmap.height));
    for (int y = 0; y < bitmap.height; ++y) {
        // In a bottom-up file of 10 rows the picture's row 0 is file row 9.
        const int file_row = bottom_up ? bitmap.height - 1 - y : y;
        const uint8_t* row = bytes.data() + pixel_offset + stride * size_t(file_row);
        for (int x = 0; x < bitmap.width; ++x) {
            // IndexedBitmap::at looks the colour up without a check, so an index beyond a short
            // palette has to be stopped here.
            if (row[x] >= bitmap.palette.size())
                refuse(name, "wrong palette: pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                 ") uses colour " + std::to_string(row[x]) + " of a " +
                                 std::to_string(bitmap.palette.size()) + "-colour palette");
            // The copy is packed without the row padding, as IndexedBitmap::at expects.
            bitmap.indices[size_t(y) * size_t(bitmap.width) + size_t(x)] = row[x];
        }
    }
    return bitmap;
}

IndexedBitmap read_bmp(const std::filesystem::path& file) {
    const std::string name = file.string();
    std::error_code ec;
    // A directory or other special file is reported as missing too.
    if (!std::filesystem::is_regular_file(file, ec)) refuse(name, "missing");
    // Checked before reading: a padded or giant file is never read whole.
    const uint64_t size = std::filesystem::file_size(file, ec);
    if (ec) refuse(name, "cannot be read (" + ec.message() + ")");
    if (size > MAX_BITMAP_FILE_BYTES)
        refuse(name, std::to_string(size) + " bytes, more than the largest bitmap a gauge can show takes (" +
                         std::to_string(MAX_BITMAP_FILE_BYTES) + ")");
    std::ifstream in(file, std::ios::binary);
    if (!in) refuse(name, "cannot be read");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decode_bmp(bytes, name);
}

}  // namespace panelhost
