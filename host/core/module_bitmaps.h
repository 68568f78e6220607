// The bitmaps a gauge's elements name, and the check that a module carries
// them as the panel loads them: BITMAP resources of language 1033, 8 bits per
// pixel with a palette, uncompressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gauge_records.h"

namespace panelhost {

// No gauge shows a bitmap anywhere near this size (the tallest strip is 440
// pixels); a bigger one is refused before its pixels are read.
inline constexpr int32_t MAX_BITMAP_SIDE = 2048;
// The largest bitmap file that can hold such a bitmap: file and info
// headers, a full palette and the rows, with room for a longer header.
inline constexpr uint64_t MAX_BITMAP_FILE_BYTES = 14 + 1024 + 4 * 256 + uint64_t(MAX_BITMAP_SIDE) * MAX_BITMAP_SIDE;

// One resource id an element names. An icon's states may go without a
// bitmap (the state then draws nothing), so only its ids are optional.
struct NamedBitmap {
    int32_t id;
    bool required;
};

// The ids `element` names: its own id, the mask after it (moving image,
// sprite) or one id per state (icon). Strings and id -1 name none.
std::vector<NamedBitmap> named_bitmaps(const ELEMENT_HEADER& element);

// Checks a BITMAP resource's bytes (a DIB: info header, palette, pixel rows).
// Returns "" when it is an uncompressed 8-bit palettized bitmap whose header
// accounts for exactly `size` bytes, else what is wrong.
std::string check_dib(const unsigned char* data, size_t size);

#if defined(_WIN32)
// Looks every bitmap the chain names up in the loaded module, as the panel
// would; throws HostError naming the module, the element and the id.
void check_module_bitmaps(void* module_handle, const std::vector<ELEMENT_HEADER*>& chain,
                          const std::filesystem::path& file);
#endif

}  // namespace panelhost
