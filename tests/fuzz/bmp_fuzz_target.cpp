// libFuzzer target for the bitmap reader: any bytes either decode into a
// bitmap whose every pixel names a colour of its palette, or are refused
// with a message; nothing is read outside the input.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "bmp_reader.h"
#include "host_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const panelhost::IndexedBitmap bitmap = panelhost::decode_bmp(std::span<const uint8_t>(data, size), "input");
        if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.palette.empty() || bitmap.palette.size() > 256 ||
            bitmap.indices.size() != size_t(bitmap.width) * size_t(bitmap.height))
            std::abort();
        for (uint8_t index : bitmap.indices)
            if (index >= bitmap.palette.size()) std::abort();
    } catch (const panelhost::HostError&) {
    }
    return 0;
}
