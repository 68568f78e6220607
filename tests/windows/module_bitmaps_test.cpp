// What the Windows host checks of a module's bitmaps, run natively: which ids
// each element kind names, and which BITMAP resources the panel can load.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module_bitmaps.h"

namespace {

using panelhost::check_dib;
using panelhost::named_bitmaps;
using panelhost::NamedBitmap;

// ---- check_dib --------------------------------------------------------------

struct DibShape {
    // The defaults describe a loadable resource, so a case changes only what it tests: 40 bytes of
    // header, 4 * 256 of palette and 16 * 9 of pixels make 1208.
    uint32_t header_size = 40;
    // Not a multiple of four, so each row carries 3 bytes of padding.
    int32_t width = 13;
    int32_t height = 9;
    uint16_t planes = 1;
    uint16_t bits = 8;
    uint32_t compression = 0;
    uint32_t colours_used = 0;      // 0: the full 256
    // Kept apart from colours_used so that the header's claim and the bytes present can disagree.
    size_t palette_entries = 256;
    int extra_bytes = 0;            // added to (or, negative, cut from) the pixel rows
    size_t forced_size = 0;         // the resource's length whatever the shape needs (0: none)
};

// Writes the low byte first whatever the host's byte order, as the format requires. The caller
// must have sized the buffer to hold at least four bytes from `at`.
void put32(std::vector<unsigned char>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(std::vector<unsigned char>& out, size_t at, uint16_t v) {
    out[at] = static_cast<unsigned char>(v);
    out[at + 1] = static_cast<unsigned char>(v >> 8);
}

// A resource as windres stores a .bmp file: info header, palette, rows of
// 8-bit pixels padded to four bytes.
std::vector<unsigned char> dib(const DibShape& s) {
    // Rounds up to a multiple of four: 13 becomes 16, 16 stays and 1 becomes 4. A negative width
    // counts as 0, since converting it to size_t would give a huge number. The stride assumes one
    // byte per pixel even in the cases that claim another depth.
    const size_t stride = (size_t(s.width < 0 ? 0 : s.width) + 3) / 4 * 4;
    // Widened before the sign is changed, because INT32_MIN has no positive counterpart in 32
    // bits.
    const size_t rows = size_t(s.height < 0 ? -int64_t(s.height) : s.height);
    // Signed, so that extra_bytes can cut as well as add: 1208 - 27 = 1181 for rows without
    // padding. A forced size replaces the computed one where the claimed dimensions are far too
    // large to allocate.
    const int64_t size =
        s.forced_size ? int64_t(s.forced_size) : int64_t(40 + 4 * s.palette_entries + stride * rows) + s.extra_bytes;
    // Holds at least the 40 header bytes, so the writes below stay inside the buffer even for a
    // shorter resource; the final resize cuts it to the wanted length. Palette and pixels keep the
    // filler value.
    std::vector<unsigned char> out(size_t(size < 40 ? 40 : size), 0x5a);
    // The offsets are those of the Windows BITMAPINFOHEADER, whose planes and bit count are the
    // only 16-bit fields.
    put32(out, 0, s.header_size);
    put32(out, 4, uint32_t(s.width));
    put32(out, 8, uint32_t(s.height));
    put16(out, 12, s.planes);
    put16(out, 14, s.bits);
    put32(out, 16, s.compression);
    put32(out, 20, uint32_t(stride * rows));
    put32(out, 24, 2835);
    put32(out, 28, 2835);
    put32(out, 32, s.colours_used);
    put32(out, 36, 0);
    out.resize(size_t(size < 0 ? 0 : size));
    return out;
}

// Lets a table row state just its difference from the defaults. A lambda without captures converts
// to the plain function pointer.
DibShape shape(void (*change)(DibShape&)) {
    DibShape s;
    change(s);
    return s;
}

struct DibCase {
    const char* name;
    DibShape shape;
    const char* problem;   // a piece of the expected message; "" when loadable
};

// The counted palette must be honoured: 16 entries make 40 + 64 + 144 = 248 bytes, which a fixed
// 256 would reject as too short. Leaving the palette out gives 40 + 144 = 184. The size limit is
// inclusive and applies to each side, whatever the sign of the height: 2048 passes and 2049
// doesn't.
const DibCase dib_cases[] = {
    {"8-bit, odd width padded to four", DibShape{}, ""},
    {"width a multiple of four", shape([](DibShape& s) { s.width = 16; }), ""},
    {"top-down rows", shape([](DibShape& s) { s.height = -9; }), ""},
    {"short palette, counted", shape([](DibShape& s) { s.colours_used = 16, s.palette_entries = 16; }), ""},
    {"one pixel", shape([](DibShape& s) { s.width = 1, s.height = 1; }), ""},
    {"4 bits per pixel", shape([](DibShape& s) { s.bits = 4; }), "4 bits per pixel"},
    {"24 bits per pixel", shape([](DibShape& s) { s.bits = 24, s.palette_entries = 0; }), "24 bits per pixel"},
    {"run-length compressed", shape([](DibShape& s) { s.compression = 1; }), "compressed"},
    {"version 5 header", shape([](DibShape& s) { s.header_size = 124; }), "not 40"},
    {"two planes", shape([](DibShape& s) { s.planes = 2; }), "planes"},
    {"more than 256 colours", shape([](DibShape& s) { s.colours_used = 300; }), "more than 256"},
    {"zero width", shape([](DibShape& s) { s.width = 0; }), "size 0 x 9"},
    {"negative width", shape([](DibShape& s) { s.width = -4; }), "size -4 x 9"},
    {"zero height", shape([](DibShape& s) { s.height = 0; }), "size 13 x 0"},
    {"most negative height", shape([](DibShape& s) { s.height = INT32_MIN, s.forced_size = 1208; }), "size 13 x -2147483648"},
    {"one byte short", shape([](DibShape& s) { s.extra_bytes = -1; }), "needs 1208 bytes, the resource has 1207"},
    {"trailing bytes", shape([](DibShape& s) { s.extra_bytes = 2; }), "the resource has 1210"},
    {"rows without padding", shape([](DibShape& s) { s.extra_bytes = -9 * 3; }), "needs 1208 bytes, the resource has 1181"},
    {"palette left out", shape([](DibShape& s) { s.palette_entries = 0; }), "needs 1208 bytes, the resource has 184"},
    {"huge size claimed", shape([](DibShape& s) { s.width = INT32_MAX, s.height = INT32_MAX, s.forced_size = 1208; }),
     "size 2147483647 x 2147483647, larger than any gauge shows"},
    {"wider than any gauge shows", shape([](DibShape& s) { s.width = 2049, s.height = 1; }), "size 2049 x 1, larger"},
    {"taller than any gauge shows", shape([](DibShape& s) { s.width = 1, s.height = -2049; }), "size 1 x -2049, larger"},
    {"as large as a gauge shows", shape([](DibShape& s) { s.width = 2048, s.height = 2048; }), ""},
};

TEST(ModuleBitmaps, ChecksTheResourceHeaderAgainstItsLength) {
    for (const DibCase& c : dib_cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> bytes = dib(c.shape);
        const std::string problem = check_dib(bytes.data(), bytes.size());
        // The empty case needs its own branch: find("") succeeds at position 0 of any string, so a
        // loadable shape would pass even with a complaint.
        if (*c.problem == '\0')
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

TEST(ModuleBitmaps, ShorterThanAnInfoHeaderIsRefusedWithoutReadingPastIt) {
    const std::vector<unsigned char> bytes = dib(DibShape{});
    // Nothing at all, just the complete header size field, and one byte less than the header. At 4
    // and 39 bytes that field still claims 40, so the refusal has to come from the length passed
    // in.
    for (size_t size : {size_t(0), size_t(4), size_t(39)}) {
        SCOPED_TRACE(size);
        // A copy of exactly `size` bytes, so a read past it is a sanitizer error.
        std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        EXPECT_NE(check_dib(cut.data(), cut.size()).find("shorter than"), std::string::npos);
    }
}

// ---- named_bitmaps ------------------------------------------------------------

// One element of each kind, all zero; `element(kind)` is its header.
struct Elements {
    ELEMENT_STATIC_IMAGE image{};
    ELEMENT_NEEDLE needle{};
    ELEMENT_STRING string{};
    ELEMENT_SLIDER slider{};
    ELEMENT_ICON icon{};
    ELEMENT_MOVING_IMAGE moving{};
    ELEMENT_SPRITE sprite{};

    // The kind is used directly as an index, so the array must list the headers in the numeric
    // order of the ELEMENT_TYPE constants. The reference points into this object, which must
    // outlive its use, and the header sits inside its full element, where an icon's state count is
    // found.
    ELEMENT_HEADER& element(int32_t kind, int32_t id) {
        ELEMENT_HEADER* headers[] = {&image.header, &needle.header, &string.header, &slider.header,
                                     &icon.header,  &moving.header, &sprite.header};
        ELEMENT_HEADER& header = *headers[kind];
        header.element_type = kind;
        header.resource_id = id;
        return header;
    }
};

// Pairs bring their own == and can be printed by gtest when a check fails. The order is kept, so
// the tests also fix the order in which ids are named.
std::vector<std::pair<int32_t, bool>> flat(const std::vector<NamedBitmap>& named) {
    std::vector<std::pair<int32_t, bool>> out;
    for (const NamedBitmap& n : named) out.emplace_back(n.id, n.required);
    return out;
}

// A mask has the id after its image, 0x1200 and 0x1201, and both are required. An icon names one
// optional id per state, so 0x4901 with three states runs to 0x4903. A string names none, even
// when its header holds an id.
TEST(ModuleBitmaps, EachKindNamesItsIds) {
    struct Case {
        const char* name;
        int32_t kind;
        int32_t id;
        std::vector<std::pair<int32_t, bool>> ids;
    } cases[] = {
        {"static image", ELEMENT_TYPE_STATIC_IMAGE, 0x1600, {{0x1600, true}}},
        {"needle", ELEMENT_TYPE_NEEDLE, 0x1100, {{0x1100, true}}},
        {"slider", ELEMENT_TYPE_SLIDER, 0x2800, {{0x2800, true}}},
        {"string", ELEMENT_TYPE_STRING, RESOURCE_NONE, {}},
        {"string with an id", ELEMENT_TYPE_STRING, 0x3000, {}},
        {"moving image and its mask", ELEMENT_TYPE_MOVING_IMAGE, 0x1200, {{0x1200, true}, {0x1201, true}}},
        {"sprite and its mask", ELEMENT_TYPE_SPRITE, 0x4300, {{0x4300, true}, {0x4301, true}}},
        {"icon, one per state", ELEMENT_TYPE_ICON, 0x4901, {{0x4901, false}, {0x4902, false}, {0x4903, false}}},
        {"needle without a bitmap", ELEMENT_TYPE_NEEDLE, RESOURCE_NONE, {}},
        // A module's id is not trusted: the mask's id wraps, it never overflows.
        {"sprite at the top of the id range", ELEMENT_TYPE_SPRITE, INT32_MAX, {{INT32_MAX, true}, {INT32_MIN, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so no type or id is left over from the one before.
        Elements e;
        // Set for every case, though only the icon row's expected ids depend on it.
        e.icon.switch_count = 3;
        EXPECT_EQ(flat(named_bitmaps(e.element(c.kind, c.id))), c.ids);
    }
}

TEST(ModuleBitmaps, AnIconsStateCountIsNotTrustedBeyondReason) {
    Elements e;
    // Type and id are written once; the loop then varies only the count and passes the same header
    // again.
    e.element(ELEMENT_TYPE_ICON, 0x100);
    for (int32_t count : {0, -1, INT32_MIN}) {
        SCOPED_TRACE(count);
        e.icon.switch_count = count;
        EXPECT_TRUE(named_bitmaps(e.icon.header).empty());
    }
    e.icon.switch_count = INT32_MAX;
    // Only an upper bound is fixed, so the exact cap may change below it. Without a cap this count
    // would ask for more than two thousand million entries.
    EXPECT_LE(named_bitmaps(e.icon.header).size(), 64u);
}

}  // namespace
