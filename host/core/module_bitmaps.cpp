/*
 * Works out which bitmap resources an element refers to and checks that each is an uncompressed
 * 8-bit bitmap of exactly the size its header implies. named_bitmaps gives the ids with a flag for
 * those that must exist, and check_dib judges raw bytes and returns a description of the first
 * problem. On Windows, check_module_bitmaps joins the two over a whole element chain and throws at
 * the first fault. Nothing is kept between calls.
 */
#include "module_bitmaps.h"

#include <cstdio>

#include "host_error.h"

#include "windows_api.h"

namespace panelhost {
namespace {

// No gauge's icon has anywhere near this many states; the count comes from
// the module and is not trusted beyond it.
constexpr int32_t MAX_ICON_STATES = 64;

// A bitmap resource starts directly with this info header, with no file header before it, so the
// offsets in check_dib count from the resource's first byte.
constexpr size_t INFO_HEADER_SIZE = 40;
constexpr uint32_t UNCOMPRESSED = 0;
constexpr unsigned BITMAP_RESOURCE_TYPE = 2;

// Put together byte by byte, lowest first, so neither the alignment of the data nor the host's
// byte order matters: 28 00 00 00 in hex reads as 40.
uint32_t read_u32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t read_u16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// The id `offset` after `id`; an id from the module may be anything, so the
// sum wraps instead of overflowing (no such id is a resource either way).
int32_t id_after(int32_t id, int32_t offset) { return int32_t(uint32_t(id) + uint32_t(offset)); }

}  // namespace

// A true flag means that a missing bitmap is an error. An icon's states are flagged false, because
// single states may lack a bitmap as long as one of them has it.
std::vector<NamedBitmap> named_bitmaps(const ELEMENT_HEADER& element) {
    const int32_t id = element.resource_id;
    if (id == RESOURCE_NONE || element.element_type == ELEMENT_TYPE_STRING) return {};
    switch (element.element_type) {
    case ELEMENT_TYPE_MOVING_IMAGE:
    // These kinds need two consecutive resources: id 0x1600 asks for 0x1600 and 0x1601.
    case ELEMENT_TYPE_SPRITE: return {{id, true}, {id_after(id, 1), true}};
    case ELEMENT_TYPE_ICON: {
        // The cast relies on element_type having said that this header begins an ELEMENT_ICON.
        // Three states from id 0x1600 give 0x1600 to 0x1602; a count of zero or less gives no ids,
        // and the element then passes with nothing to check.
        const int32_t states = reinterpret_cast<const ELEMENT_ICON&>(element).switch_count;
        std::vector<NamedBitmap> ids;
        for (int32_t state = 0; state < states && state < MAX_ICON_STATES; ++state) ids.push_back({id_after(id, state), false});
        return ids;
    }
    default: return {{id, true}};
    }
}

// An empty result means the bitmap is accepted. The length test has to come first, because the
// fields below are read from the first 36 bytes.
std::string check_dib(const unsigned char* data, size_t size) {
    if (size < INFO_HEADER_SIZE) return "shorter than a bitmap info header (" + std::to_string(size) + " bytes)";
    const uint32_t header_size = read_u32(data);
    const int32_t width = int32_t(read_u32(data + 4));
    const int32_t height = int32_t(read_u32(data + 8));
    const uint16_t planes = read_u16(data + 12);
    const uint16_t bits = read_u16(data + 14);
    const uint32_t compression = read_u32(data + 16);
    const uint32_t colours_used = read_u32(data + 32);
    if (header_size != INFO_HEADER_SIZE) return "info header of " + std::to_string(header_size) + " bytes, not 40";
    if (planes != 1) return std::to_string(planes) + " colour planes, not 1";
    if (bits != 8) return std::to_string(bits) + " bits per pixel, not 8";
    if (compression != UNCOMPRESSED) return "compressed (method " + std::to_string(compression) + ")";
    // A negative height is allowed, as it marks a bitmap stored top row first. INT32_MIN is
    // refused along with zero because it has no positive 32-bit counterpart.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return "size " + std::to_string(width) + " x " + std::to_string(height);
    if (width > MAX_BITMAP_SIDE || height > MAX_BITMAP_SIDE || height < -MAX_BITMAP_SIDE)
        return "size " + std::to_string(width) + " x " + std::to_string(height) + ", larger than any gauge shows (" +
               std::to_string(MAX_BITMAP_SIDE) + " pixels a side at most)";
    if (colours_used > 256) return std::to_string(colours_used) + " palette entries, more than 256";
    // A colour count of zero stands for the full 256 entries at 8 bits per pixel, so the palette
    // then takes 1024 bytes.
    const uint64_t palette = 4ull * (colours_used ? colours_used : 256);
    // Rows are padded to a multiple of four bytes, so a width of 5 takes 8. A 5 x 3 bitmap with a
    // full palette needs 40 + 1024 + 24 = 1088 bytes.
    const uint64_t stride = (uint64_t(width) + 3) / 4 * 4;
    const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    const uint64_t expected = INFO_HEADER_SIZE + palette + stride * rows;
    // The match is exact: surplus bytes at the end are refused just like missing ones.
    if (expected != size)
        return std::to_string(width) + " x " + std::to_string(rows) + " needs " + std::to_string(expected) +
               " bytes, the resource has " + std::to_string(size);
    return "";
}

#if defined(_WIN32)
namespace {

// The bytes are not copied; they belong to the loaded module and are valid only while it stays
// loaded.
struct ResourceBytes {
    const unsigned char* data = nullptr;   // null: the module has no such bitmap
    size_t size = 0;
};

// As the panel finds a bitmap: by numeric id, in US English (1033).
ResourceBytes find_bitmap(HMODULE module, int32_t id, const std::string& where) {
    // Numeric resource ids are 16 bits; anything else names no resource.
    if (id < 1 || id > 0xFFFF) throw HostError(where + hex_text(id) + " is not a resource id");
    HRSRC found = FindResourceExA(module, MAKEINTRESOURCEA(BITMAP_RESOURCE_TYPE), MAKEINTRESOURCEA(id),
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    // Not found is left to the caller, who knows whether the bitmap is required. A resource that
    // is found but cannot be loaded throws below.
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const auto* data = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
    if (!data) throw HostError(where + hex_text(id) + " cannot be loaded");
    return {data, SizeofResource(module, found)};
}

}  // namespace

void check_module_bitmaps(void* module_handle, const std::vector<ELEMENT_HEADER*>& chain,
                          const std::filesystem::path& file) {
    const auto module = static_cast<HMODULE>(module_handle);
    for (size_t position = 0; position < chain.size(); ++position) {
        const std::string where = file.string() + ": element " + std::to_string(position + 1) + ": bitmap ";
        const std::vector<NamedBitmap> ids = named_bitmaps(*chain[position]);
        // An element that names no bitmaps starts out as satisfied.
        bool any_found = ids.empty();
        for (const NamedBitmap& named : ids) {
            const ResourceBytes bitmap = find_bitmap(module, named.id, where);
            if (!bitmap.data) {
                // A missing icon state is passed over here and matters only if no state turns up
                // at all.
                if (named.required) throw HostError(where + hex_text(named.id) + " is not in the module (language 1033)");
                continue;
            }
            any_found = true;
            const std::string problem = check_dib(bitmap.data, bitmap.size);
            if (!problem.empty()) throw HostError(where + hex_text(named.id) + ": " + problem);
        }
        // Reached only when ids is not empty, since any_found starts true otherwise, so ids[0]
        // exists.
        if (!any_found) throw HostError(where + "none of the icon's states has a bitmap, from " + hex_text(ids[0].id));
    }
}
#endif

}  // namespace panelhost
