/*
 * Loads a whole bitmap file into memory and checks it before handing back pixels. The parser
 * records the header fields first, then refuses wrong sizes or formats, then copies the palette
 * and the pixel indices, turning the rows top first. It reports failure through the problem text
 * rather than by throwing. The public function passes a good result on unchanged and swaps a
 * refused one for an empty result whose message also gives the bit depth and compression.
 */
#include "bmp_file.h"

#include <fstream>
#include <iterator>

namespace arttest {

namespace {

constexpr size_t FILE_HEADER = 14, INFO_HEADER = 40;

// Going through uint8_t keeps a byte of 0x80 or more from being sign-extended. There is no bounds
// check here, so parse tests the 54 header bytes first.
uint32_t u16(const std::string& b, size_t at) { return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8; }
uint32_t u32(const std::string& b, size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

}  // namespace

namespace {

BmpFile parse(const std::filesystem::path& file) {
    BmpFile bmp;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        bmp.problem = "missing";
        return bmp;
    }
    const std::string b((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (b.size() < FILE_HEADER + INFO_HEADER || b[0] != 'B' || b[1] != 'M') {
        bmp.problem = "not a bitmap file";
        return bmp;
    }
    if (u32(b, 2) != b.size()) bmp.problem = "file size field " + std::to_string(u32(b, 2)) + " for " +
                                             std::to_string(b.size()) + " bytes";
    if (u32(b, 14) != INFO_HEADER) bmp.problem = "info header of " + std::to_string(u32(b, 14)) + " bytes";
    const int32_t raw_height = int32_t(u32(b, 22));
    bmp.width = int(int32_t(u32(b, 18)));
    // A negative height marks rows stored top first: -64 gives height 64 with bottom_up false.
    bmp.height = raw_height < 0 ? -raw_height : raw_height;
    bmp.bottom_up = raw_height > 0;
    bmp.bits_per_pixel = int(u16(b, 28));
    bmp.compression = u32(b, 30);
    bmp.colours_used = u32(b, 46);
    // Returning after the fields are filled lets read_bmp quote them in its message.
    if (!bmp.problem.empty()) return bmp;
    if (u16(b, 26) != 1 || bmp.bits_per_pixel != 8 || bmp.compression != 0 || bmp.width <= 0 || bmp.height <= 0) {
        bmp.problem = "not an uncompressed 8-bit bitmap";
        return bmp;
    }
    const size_t entries = bmp.colours_used == 0 ? 256 : bmp.colours_used;
    const size_t offset = u32(b, 10);
    // Rows are padded to four bytes: a width of 5 gives (5 + 3) & ~3 = 8.
    const size_t stride = (size_t(bmp.width) + 3) & ~size_t(3);
    if (entries > 256 || offset < FILE_HEADER + INFO_HEADER + entries * 4 || offset + stride * size_t(bmp.height) > b.size()) {
        bmp.problem = "palette or pixel data out of the file";
        return bmp;
    }
    for (size_t i = 0; i < entries; ++i) {
        const size_t at = FILE_HEADER + INFO_HEADER + i * 4;
        // The file stores blue, green, red and a fourth byte, which is skipped.
        bmp.palette.push_back({uint8_t(b[at + 2]), uint8_t(b[at + 1]), uint8_t(b[at])});
    }
    bmp.pixels.resize(size_t(bmp.width) * size_t(bmp.height));
    for (int row = 0; row < bmp.height; ++row) {
        const int y = bmp.bottom_up ? bmp.height - 1 - row : row;
        for (int x = 0; x < bmp.width; ++x) {
            const uint8_t index = uint8_t(b[offset + size_t(row) * stride + size_t(x)]);
            // BmpFile::at indexes the palette unchecked and relies on this test.
            if (index >= entries) {
                bmp.problem = "pixel index beyond the palette";
                return bmp;
            }
            bmp.pixels[size_t(y) * size_t(bmp.width) + size_t(x)] = index;
        }
    }
    return bmp;
}

}  // namespace

BmpFile read_bmp(const std::filesystem::path& file) {
    const BmpFile bmp = parse(file);
    if (bmp.problem.empty()) return bmp;
    // A refused file has no pixels to look at.
    BmpFile refused;
    refused.problem = bmp.problem + " (" + std::to_string(bmp.bits_per_pixel) + " bits, compression " +
                      std::to_string(bmp.compression) + ")";
    return refused;
}

}  // namespace arttest
