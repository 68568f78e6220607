// The bitmaps of every gauge: each one an element can show is in the gauge's
// art folder with the size the gauge was drawn for, in the format the panel
// loads, and the generator makes the same files on every run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bmp_reader.h"
#include "host_error.h"
#include "panel_fixture.h"
#include "gauge_list.h"

// Checks the art from several sides: expected bitmaps against each gauge's elements and art
// folder, the pixels of chosen bitmaps, the callout waves, and the output of the generator itself.
// gauge_art() is the shared reference that the per-gauge, fringe and generator tests walk, so a
// new bitmap needs an entry there as well as a file. Tests that look at pixels mostly go through
// load(), which reports an unreadable file as a failure instead of letting the exception out. The
// generator runs as a child process that writes into scratch folders, and its files are compared
// with the art folder.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using panelhost::IndexedBitmap;
using Colour = panelhost::Rgb;

// Pure black is the see-through colour, so opaque art has to avoid exactly 0,0,0. WINDOW and COVER
// look almost the same to the eye, but the comparisons here are exact.
constexpr Colour TRANSPARENT{0, 0, 0};
constexpr Colour WINDOW{1, 1, 1};
constexpr Colour COVER{8, 8, 8};

struct Size {
    int width, height;
};

// An id in states_without_bitmap must stay out of `bitmaps`, or the folder test would want a file
// that the element test forbids. An id in `unreferenced` has an effect only if it is in `bitmaps`
// too.
struct GaugeArt {
    const char* gauge;
    std::map<int, Size> bitmaps;
    std::set<int> states_without_bitmap;   // icon states that deliberately show nothing
    std::set<int> unreferenced;            // resources no element names
};

// Masks of the navigation display's sprites are gauge-sized.
constexpr Size ND_MASK{180, 212};

const std::vector<GaugeArt>& gauge_art() {
    // Built once, on the first call, and kept until the program ends, so the pointers art_of hands
    // out stay valid.
    static const std::vector<GaugeArt> table = [] {
        const std::map<int, Size> thrust = {
            {0x1600, {193, 167}}, {0x1100, {84, 12}}, {0x1700, {105, 12}}, {0x1800, {193, 167}}, {0x1801, {193, 167}},
        };
        std::map<int, Size> cdu = {{0x100, {310, 288}},   {0x4900, {14, 23}},  {0x4901, {14, 23}},
                                   {0x5000, {310, 223}},  {0x5001, {310, 223}}};
        // Each page takes two ids of one size. fill_cases expects 0x3900 and 0x4400 to be wholly
        // transparent and 0x3901 and 0x4401 to be opaque.
        for (int page : {0x3900, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400, 0x4500, 0x4600, 0x4700, 0x4800}) {
            cdu[page] = {203, 160};
            cdu[page + 1] = {203, 160};
        }
        std::map<int, Size> nav = {
            {0x1700, {180, 212}}, {0x4300, {275, 275}}, {0x3000, {275, 275}}, {0x4500, {134, 133}},
            {0x1400, {285, 285}}, {0x1200, {285, 285}}, {0x3500, {141, 140}}, {0x2000, {275, 275}},
            {0x3400, {134, 133}}, {0x4700, {275, 275}}, {0x3200, {134, 133}}, {0x4000, {161, 275}},
            {0x2600, {161, 275}}, {0x3600, {161, 275}}, {0x3800, {161, 275}}, {0x1600, {275, 275}},
            {0x4600, {275, 275}}, {0x4200, {51, 9}},    {0x2700, {15, 65}},   {0x2701, {15, 65}},
            {0x2800, {6, 5}},     {0x1300, {7, 25}},    {0x4400, {14, 13}},   {0x2400, {17, 7}},
            {0x1800, {43, 6}},    {0x1801, {43, 6}},    {0x2300, {43, 6}},    {0x2301, {43, 6}},
            {0x2200, {23, 6}},    {0x2201, {23, 6}},    {0x2202, {23, 6}},    {0x100, {180, 212}},
            {0x101, {180, 212}},  {0x102, {119, 190}},  {0x103, {119, 190}},
        };
        // A sprite's mask has the id after its image. Its size is the gauge's and not the
        // sprite's: 0x4300 is 275 by 275, while 0x4301 is 180 by 212. A sprite left out of this
        // list fails as a bitmap the art does not have.
        for (int sprite : {0x4300, 0x1400, 0x2000, 0x4700, 0x4500, 0x3500, 0x3400, 0x3200, 0x3600, 0x4000, 0x1600,
                           0x3000, 0x1200, 0x3800, 0x2600, 0x4600})
            nav[sprite + 1] = ND_MASK;
        return std::vector<GaugeArt>{
            {"qthr1", thrust, {}, {}},
            {"qthr2", thrust, {}, {}},
            {"qheightind",
             {{0x100, {259, 259}}, {0x1100, {116, 23}}, {0x1200, {43, 240}}, {0x1201, {43, 40}},
              {0x2400, {25, 440}}, {0x2401, {25, 40}},  {0x1600, {30, 440}}, {0x1601, {30, 40}},
              {0x1800, {30, 400}}, {0x1801, {30, 40}},  {0x1400, {15, 241}}, {0x1401, {15, 23}},
              {0x2000, {202, 113}}, {0x2001, {202, 113}}, {0x2300, {202, 113}}, {0x2301, {202, 113}},
              {0x2100, {258, 52}}, {0x2101, {258, 52}}, {0x2200, {133, 23}}},
             {},
             {}},
            // The T patch's second state shows nothing.
            {"qcdu", cdu, {0x4902}, {0x4900}},
            // The failure overlay declares five states and only four have bitmaps.
            {"qNavdsp", nav, {0x104}, {}},
            {"qswitch",
             {{0x2000, {320, 130}}, {0x2100, {28, 36}}, {0x2101, {28, 36}}, {0x2200, {38, 26}}, {0x2201, {38, 26}},
              {0x2210, {38, 26}},   {0x2211, {38, 26}}, {0x2220, {38, 26}}, {0x2221, {38, 26}}, {0x2230, {38, 26}},
              {0x2231, {38, 26}},   {0x2300, {40, 40}}, {0x2301, {40, 40}}, {0x2302, {40, 40}}, {0x2303, {40, 40}},
              {0x2400, {40, 40}},   {0x2401, {40, 40}}, {0x2402, {40, 40}}, {0x2403, {40, 40}}, {0x2404, {40, 40}},
              {0x2405, {40, 40}},   {0x2500, {40, 40}}, {0x2501, {40, 40}}, {0x2502, {40, 40}}, {0x2600, {42, 20}},
              {0x2601, {42, 20}}},
             {},
             {}},
        };
    }();
    return table;
}

// The gauge's table, or null for a gauge the tables do not know yet.
const GaugeArt* art_of(const std::string& gauge) {
    for (const GaugeArt& art : gauge_art())
        if (gauge == art.gauge) return &art;
    return nullptr;
}

// Lower case and without padding, because the file names are built from it: 256 gives "0x100".
std::string hex(int id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", unsigned(id));
    return text;
}

fs::path bitmap_file(const fs::path& art_dir, const std::string& gauge, int id) {
    return art_dir / gauge / (hex(id) + ".bmp");
}

// A file that cannot be read is recorded as a failure and an empty bitmap is returned, so a test
// looping over many ids goes on to the next one.
IndexedBitmap load(const std::string& gauge, int id) {
    try {
        return panelhost::read_bmp(bitmap_file(paneltest::art_dir(), gauge, id));
    } catch (const panelhost::HostError& e) {
        ADD_FAILURE() << e.what();
        return {};
    }
}

// The form the panel system's loader takes for granted: a 40-byte info
// header and a positive height (rows stored bottom up).
bool plain_bottom_up_bitmap(const fs::path& file) {
    std::FILE* in = std::fopen(file.string().c_str(), "rb");
    if (!in) return false;
    // 26 bytes reach just past the height: the file header takes 14, then come the info header's
    // size at 14, the width at 18 and the height at 22.
    uint8_t header[26] = {};
    const bool whole = std::fread(header, 1, sizeof header, in) == sizeof header;
    std::fclose(in);
    // Puts the bytes together in little-endian order whatever the host's own order is. The result
    // is signed because a bitmap stored top down has a negative height, which must fail the test
    // below.
    auto i32 = [&header](int at) {
        return int32_t(uint32_t(header[at]) | uint32_t(header[at + 1]) << 8 | uint32_t(header[at + 2]) << 16 |
                       uint32_t(header[at + 3]) << 24);
    };
    return whole && i32(14) == 40 && i32(22) > 0;
}

bool module_built(const std::string& gauge) { return fs::exists(paneltest::module_dir() / (gauge + ".gau")); }

// Every bitmap id an element can show: icons every state, moving images and
// sprites their image and mask, strings none.
std::set<int> ids_the_elements_show(panelhost::Panel& panel) {
    std::set<int> ids;
    for (const panelhost::ElementState& state : panel.elements(0)) {
        const ELEMENT_HEADER& header = *state.element;
        switch (header.element_type) {
        // A string draws text and so must name no resource; the check only records a failure, and
        // the walk goes on.
        case ELEMENT_TYPE_STRING: EXPECT_EQ(header.resource_id, RESOURCE_NONE); break;
        case ELEMENT_TYPE_ICON: {
            // The cast relies on element_type having just been found to be an icon. An icon shows
            // its first id plus its state, so 0x2400 with six states gives 0x2400 to 0x2405.
            const auto& icon = reinterpret_cast<const ELEMENT_ICON&>(header);
            for (int s = 0; s < icon.switch_count; ++s) ids.insert(header.resource_id + s);
            break;
        }
        case ELEMENT_TYPE_MOVING_IMAGE:
        case ELEMENT_TYPE_SPRITE:
            ids.insert(header.resource_id);
            ids.insert(header.resource_id + 1);
            break;
        // The remaining types show one bitmap and have no mask id to add.
        default: ids.insert(header.resource_id); break;
        }
    }
    return ids;
}

class ArtOfEachGauge : public ::testing::TestWithParam<std::string_view> {};

TEST_P(ArtOfEachGauge, EveryBitmapAnElementCanShowIsThereWithItsSizeAndFormat) {
    const std::string gauge(GetParam());
    // The elements can be listed only from a loaded module, so this test is skipped without one.
    // The folder test below needs no module and still runs.
    if (!module_built(gauge)) GTEST_SKIP() << gauge << ".gau is not built";
    // This must be an ASSERT, since the next line dereferences the pointer.
    ASSERT_NE(art_of(gauge), nullptr) << "no table of " << gauge << "'s bitmaps above";
    const GaugeArt& art = *art_of(gauge);
    auto panel = paneltest::start_panel({gauge});
    const std::set<int> shown = ids_the_elements_show(*panel);
    for (int id : shown) {
        SCOPED_TRACE(gauge + " " + hex(id));
        const fs::path file = bitmap_file(paneltest::art_dir(), gauge, id);
        // Handled before the size lookup, because these ids have no entry in `bitmaps` and would
        // fail there. For qcdu 0x4902 the absence of a file is what is checked.
        if (art.states_without_bitmap.count(id)) {
            EXPECT_FALSE(fs::exists(file)) << "a state that shows nothing has a bitmap";
            continue;
        }
        const auto expected = art.bitmaps.find(id);
        ASSERT_NE(expected, art.bitmaps.end()) << "an element names a bitmap the gauge's art does not have";
        // The host's reader refuses anything but uncompressed 8-bit pixels.
        const IndexedBitmap bmp = load(gauge, id);
        EXPECT_EQ(bmp.width, expected->second.width);
        EXPECT_EQ(bmp.height, expected->second.height);
        EXPECT_EQ(bmp.palette.size(), 256u);
        EXPECT_TRUE(plain_bottom_up_bitmap(file)) << "not the plain 40-byte header with rows bottom up";
    }
    // The loop above finds elements without art; this one finds art without an element. The ids in
    // `unreferenced` are excused.
    for (const auto& [id, size] : art.bitmaps) {
        const bool named = shown.count(id) || art.unreferenced.count(id);
        EXPECT_TRUE(named) << gauge << " " << hex(id) << " is named by no element";
    }
}

// The module carries every file of its folder, so nothing may lie there
// that the gauge does not have.
TEST_P(ArtOfEachGauge, ArtFolderHoldsExactlyTheGaugesBitmaps) {
    const std::string gauge(GetParam());
    ASSERT_NE(art_of(gauge), nullptr) << "no table of " << gauge << "'s bitmaps above";
    const GaugeArt& art = *art_of(gauge);
    std::set<std::string> expected, found;
    for (const auto& [id, size] : art.bitmaps) expected.insert(hex(id) + ".bmp");
    for (const fs::directory_entry& entry : fs::directory_iterator(paneltest::art_dir() / gauge))
        found.insert(entry.path().filename().string());
    // Comparing whole sets catches both a missing file and a stray one, and the failure message
    // lists the two.
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(AllGauges, ArtOfEachGauge, ::testing::ValuesIn(panel_gauges::MODULES));

// ---- contents ---------------------------------------------------------------------

size_t count_colour(const IndexedBitmap& bmp, Colour colour) {
    size_t n = 0;
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x) n += bmp.at(x, y) == colour;
    return n;
}

// The first three ask that every pixel be their colour. `opaque` asks only that no pixel be
// TRANSPARENT, so it says nothing about which colours are there.
enum class Fill { transparent, cover, window, opaque };

struct FillCase {
    const char* gauge;
    int id;
    Fill fill;
};

// Empty states, covers and drum windows are one colour throughout; faces,
// strips, pages and patches have no see-through pixel.
const FillCase fill_cases[] = {
    {"qthr1", 0x1801, Fill::transparent},   {"qthr1", 0x1800, Fill::cover},         {"qthr1", 0x1600, Fill::opaque},
    {"qheightind", 0x2000, Fill::transparent}, {"qheightind", 0x2301, Fill::transparent},
    {"qheightind", 0x100, Fill::opaque},    {"qheightind", 0x1201, Fill::window},  {"qheightind", 0x2401, Fill::window},
    {"qheightind", 0x1601, Fill::window},   {"qheightind", 0x1801, Fill::window},  {"qheightind", 0x1401, Fill::window},
    {"qheightind", 0x1200, Fill::opaque},   {"qheightind", 0x2400, Fill::opaque},  {"qheightind", 0x1600, Fill::opaque},
    {"qheightind", 0x1800, Fill::opaque},   {"qheightind", 0x1400, Fill::opaque},
    {"qcdu", 0x100, Fill::opaque},          {"qcdu", 0x3900, Fill::transparent},   {"qcdu", 0x3901, Fill::opaque},
    {"qcdu", 0x4400, Fill::transparent},    {"qcdu", 0x4401, Fill::opaque},        {"qcdu", 0x4801, Fill::opaque},
    {"qcdu", 0x4900, Fill::transparent},    {"qcdu", 0x4901, Fill::opaque},        {"qcdu", 0x5000, Fill::opaque},
    {"qcdu", 0x5001, Fill::transparent},
    {"qNavdsp", 0x1700, Fill::opaque},      {"qNavdsp", 0x100, Fill::transparent}, {"qNavdsp", 0x1800, Fill::transparent},
    {"qNavdsp", 0x2300, Fill::transparent}, {"qNavdsp", 0x2200, Fill::transparent}, {"qNavdsp", 0x2700, Fill::transparent},
    {"qswitch", 0x2000, Fill::opaque},      {"qswitch", 0x2200, Fill::opaque},     {"qswitch", 0x2601, Fill::opaque},
};

TEST(ArtContents, EmptyCoverWindowAndOpaqueBitmapsAreFilledSo) {
    for (const FillCase& c : fill_cases) {
        SCOPED_TRACE(std::string(c.gauge) + " " + hex(c.id));
        const IndexedBitmap bmp = load(c.gauge, c.id);
        const size_t pixels = size_t(bmp.width) * size_t(bmp.height);
        switch (c.fill) {
        case Fill::transparent: EXPECT_EQ(count_colour(bmp, TRANSPARENT), pixels); break;
        case Fill::cover: EXPECT_EQ(count_colour(bmp, COVER), pixels); break;
        case Fill::window: EXPECT_EQ(count_colour(bmp, WINDOW), pixels); break;
        case Fill::opaque: EXPECT_EQ(count_colour(bmp, TRANSPARENT), 0u); break;
        }
    }
}

struct PixelCase {
    const char* gauge;
    int id;
    int x, y;
    Colour colour;
};

// The navigation display's masks: see-through inside their window, nothing
// outside it (gauge pixels).
const PixelCase mask_cases[] = {
    {"qNavdsp", 0x3201, 130, 150, WINDOW},      {"qNavdsp", 0x3201, 90, 40, TRANSPARENT},
    {"qNavdsp", 0x4501, 60, 80, WINDOW},        {"qNavdsp", 0x3401, 175, 5, TRANSPARENT},
    {"qNavdsp", 0x3501, 90, 40, WINDOW},        {"qNavdsp", 0x3501, 150, 60, TRANSPARENT},
    {"qNavdsp", 0x4301, 40, 150, WINDOW},       {"qNavdsp", 0x4301, 12, 40, TRANSPARENT},
    {"qNavdsp", 0x4301, 90, 200, TRANSPARENT},  {"qNavdsp", 0x2001, 160, 190, WINDOW},
    {"qNavdsp", 0x3001, 40, 150, WINDOW},       {"qNavdsp", 0x4601, 5, 100, TRANSPARENT},
    {"qNavdsp", 0x1401, 60, 26, WINDOW},        {"qNavdsp", 0x1201, 60, 26, WINDOW},
    {"qNavdsp", 0x4301, 60, 26, TRANSPARENT},
};

TEST(ArtContents, NavigationMasksShowTheSymbolsOnlyInsideTheirWindow) {
    for (const PixelCase& c : mask_cases) {
        SCOPED_TRACE(std::string(c.gauge) + " " + hex(c.id) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        const IndexedBitmap bmp = load(c.gauge, c.id);
        // Both coordinates are checked with ASSERT before the pixel is read, so an undersized or
        // unread bitmap ends the test instead of being read out of bounds.
        ASSERT_LT(c.x, bmp.width);
        ASSERT_LT(c.y, bmp.height);
        EXPECT_EQ(bmp.at(c.x, c.y), c.colour);
    }
}

// The brightest channel decides, so 0,255,64 is not dark although two of its channels are low,
// while 8,8,8 is.
bool dark(Colour c) { return std::max({c.r, c.g, c.b}) < 64; }

// Art that always lies on one colour keeps anti-aliased edges: blends of its
// inks into that colour, nothing darker.
struct BlendedEdges {
    const char* gauge;
    int id;
    Colour backdrop;
    std::vector<Colour> inks;
};
constexpr Colour ND_SCREEN{8, 8, 8}, WHITE{255, 255, 255}, ND_GREEN{0, 255, 64};
constexpr Colour EPR_DIAL_FACE{24, 24, 24}, EPR_GREEN{0, 230, 60};
const std::vector<Colour> rose_frame_inks = {WHITE, ND_GREEN};
const BlendedEdges blended_edges[] = {
    {"qthr1", 0x1700, EPR_DIAL_FACE, {EPR_GREEN}},     {"qthr2", 0x1700, EPR_DIAL_FACE, {EPR_GREEN}},
    {"qNavdsp", 0x1801, ND_SCREEN, {WHITE}},           {"qNavdsp", 0x2201, ND_SCREEN, {ND_GREEN}},
    {"qNavdsp", 0x2202, ND_SCREEN, {ND_GREEN}},        {"qNavdsp", 0x101, ND_SCREEN, rose_frame_inks},
    {"qNavdsp", 0x3201, ND_SCREEN, rose_frame_inks},   {"qNavdsp", 0x3401, ND_SCREEN, rose_frame_inks},
    {"qNavdsp", 0x3501, ND_SCREEN, rose_frame_inks},   {"qNavdsp", 0x4501, ND_SCREEN, rose_frame_inks},
};

// Within the palette's steps of the straight blend from `from` to `to`.
bool on_blend(Colour c, Colour from, Colour to) {
    constexpr double TOLERANCE = 12;
    const double d[3] = {double(to.r) - from.r, double(to.g) - from.g, double(to.b) - from.b};
    const double v[3] = {double(c.r) - from.r, double(c.g) - from.g, double(c.b) - from.b};
    // This is the divisor below, so an ink must differ from its backdrop.
    const double length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // Projects the colour onto the line between the two ends, held between them; what is left over
    // is its distance from the blend. From 8,8,8 to white, 60,60,60 gives t = 52/247 and no
    // distance, so it passes. 60,20,20 gives t of about 0.10 and a distance of about 33, well over
    // the tolerance of 12.
    const double t = std::clamp((v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / length2, 0.0, 1.0);
    double off2 = 0;
    for (int i = 0; i < 3; ++i) off2 += (v[i] - t * d[i]) * (v[i] - t * d[i]);
    return off2 <= TOLERANCE * TOLERANCE;
}

bool blended_edge(const std::string& gauge, int id, Colour c) {
    // The first row for a bitmap decides, so all the inks of one bitmap belong in a single row.
    for (const BlendedEdges& b : blended_edges)
        if (gauge == b.gauge && id == b.id)
            return std::any_of(b.inks.begin(), b.inks.end(), [&](Colour ink) { return on_blend(c, b.backdrop, ink); });
    return false;
}

// Art drawn over the transparent background keeps its own colour to the
// edge: no dark halo where it meets what lies below, but for the edges
// blended into the one colour the art lies on.
TEST(ArtContents, NoDarkFringeWhereArtMeetsTransparency) {
    for (const GaugeArt& art : gauge_art()) {
        for (const auto& [id, size] : art.bitmaps) {
            const IndexedBitmap bmp = load(art.gauge, id);
            size_t fringe = 0;
            for (int y = 0; y < bmp.height; ++y) {
                for (int x = 0; x < bmp.width; ++x) {
                    const Colour c = bmp.at(x, y);
                    // WINDOW is passed over by name because at 1,1,1 it would count as dark, and
                    // it marks an area of a mask, not art.
                    if (c == TRANSPARENT || c == WINDOW || !dark(c)) continue;
                    if (blended_edge(art.gauge, id, c)) continue;
                    // The bounds tests come first in each pair so that no pixel outside the bitmap
                    // is read. The bitmap's own border does not count as transparent, and neither
                    // do diagonal neighbours.
                    const bool beside_transparent = (x > 0 && bmp.at(x - 1, y) == TRANSPARENT) ||
                                                    (x + 1 < bmp.width && bmp.at(x + 1, y) == TRANSPARENT) ||
                                                    (y > 0 && bmp.at(x, y - 1) == TRANSPARENT) ||
                                                    (y + 1 < bmp.height && bmp.at(x, y + 1) == TRANSPARENT);
                    fringe += beside_transparent;
                }
            }
            EXPECT_EQ(fringe, 0u) << art.gauge << " " << hex(id) << ": dark pixels beside transparent ones";
        }
    }
}

struct PointerCase {
    const char* gauge;
    int id;
    int pivot_y;
};

// Needles point right: the tip, their rightmost column of art, lies on the
// pivot's row. The aircraft symbol is turned by the heading, so its nose
// points right too.
const PointerCase pointer_cases[] = {
    {"qthr1", 0x1100, 6}, {"qheightind", 0x1100, 11}, {"qNavdsp", 0x2400, 3}, {"qNavdsp", 0x4400, 6},
};

TEST(ArtContents, NeedlesPointRightFromTheirPivotRow) {
    for (const PointerCase& c : pointer_cases) {
        SCOPED_TRACE(std::string(c.gauge) + " " + hex(c.id));
        const IndexedBitmap bmp = load(c.gauge, c.id);
        int tip_x = -1, top = bmp.height, bottom = -1;
        // Scans columns from the right and stops after the first one with any art. The inner loop
        // has no early exit, so that column is read to its end and top and bottom span all of its
        // art.
        for (int x = bmp.width - 1; x >= 0 && tip_x < 0; --x)
            for (int y = 0; y < bmp.height; ++y)
                if (bmp.at(x, y) != TRANSPARENT) {
                    tip_x = x;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        // The tip may lie in the last four columns, 80 to 83 for a needle 84 wide. A bitmap with
        // no art leaves tip_x at -1 and fails here too.
        ASSERT_GE(tip_x, bmp.width - 4) << "the art does not reach the right end";
        // Anti-aliasing may spread the tip over one row either side: a pivot at 6 allows rows 5 to
        // 7.
        EXPECT_GE(top, c.pivot_y - 1);
        EXPECT_LE(bottom, c.pivot_y + 1);
    }
}

// The map turns the aircraft symbol as a needle, and a needle's bitmap points
// right: the symbol is drawn nose to the right, so it is symmetric about its
// pivot row (wings up and down) and not about its pivot column.
TEST(ArtContents, AircraftSymbolHasItsNoseToTheRight) {
    const IndexedBitmap bmp = load("qNavdsp", 0x4400);
    // 13 rows are 2 * 6 + 1, so the mirrored row 12 - y below always lies inside the bitmap. With
    // another height the read could leave it.
    ASSERT_EQ(bmp.height, 13);
    constexpr int PIVOT_Y = 6;
    size_t top_bottom_differences = 0, left_right_differences = 0, art = 0;
    for (int y = 0; y < bmp.height; ++y) {
        for (int x = 0; x < bmp.width; ++x) {
            const bool here = bmp.at(x, y) != TRANSPARENT;
            art += here;
            // Each mismatched pair is counted twice, once from either side, which does not matter
            // because the total is only compared with zero.
            top_bottom_differences += here != (bmp.at(x, 2 * PIVOT_Y - y) != TRANSPARENT);
            left_right_differences += here != (bmp.at(bmp.width - 1 - x, y) != TRANSPARENT);
        }
    }
    EXPECT_GT(art, 0u);
    EXPECT_EQ(top_bottom_differences, 0u);
    // A symbol drawn with its nose up would be the same left and right, and this is the line that
    // would catch it.
    EXPECT_GT(left_right_differences, 0u);
}

// ---- callouts ---------------------------------------------------------------------

uint32_t le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    // Takes the highest byte first and shifts it up, so the bytes 01 02 give 2 * 256 + 1 = 513.
    // The cast to uint8_t keeps a negative char from spreading its sign bits over the result.
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
    return v;
}

// The files the gauges' "sound\..." paths name: plain 16-bit mono PCM waves
// with some sound in them.
TEST(ArtSounds, EachIsA16BitMonoPcmWave) {
    for (const char* name : {"rw30280knots.wav", "rw302v1.wav", "rw302vr.wav", "rw302onetogo.wav"}) {
        SCOPED_TRACE(name);
        const std::string b = paneltest::read_file(paneltest::art_dir() / "sound" / name);
        // 44 bytes hold the headers of a plain wave, so every fixed offset read below lies inside
        // the file.
        ASSERT_GE(b.size(), 44u);
        EXPECT_EQ(b.substr(0, 4), "RIFF");
        EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(le(b, 20, 2), 1u);    // PCM
        EXPECT_EQ(le(b, 22, 2), 1u);    // mono
        EXPECT_EQ(le(b, 34, 2), 16u);   // bits per sample
        // The sample count at 40 and the samples at 44 are meaningful only if the data chunk
        // follows the 16-byte format chunk directly. A wave with another chunk between them stops
        // here.
        ASSERT_EQ(b.substr(36, 4), "data");
        const uint32_t samples = le(b, 40, 4) / 2;
        // Rules out a truncated file and trailing chunks, and also keeps the peak loop below
        // within the string.
        ASSERT_EQ(44 + size_t(samples) * 2, b.size());
        // Offset 24 holds the sample rate, so 22050 samples at 22050 Hz make one second.
        const double seconds = double(samples) / le(b, 24, 4);
        EXPECT_GT(seconds, 0.3);
        EXPECT_LT(seconds, 3.0);
        int peak = 0;
        // The two bytes are read as a signed sample and widened to int before abs, so -32768 gives
        // 32768.
        for (uint32_t i = 0; i < samples; ++i) peak = std::max(peak, std::abs(int(int16_t(le(b, 44 + size_t(i) * 2, 2)))));
        EXPECT_GT(peak, 8000) << "too quiet to hear";
    }
}

// ---- the generator ----------------------------------------------------------------

int run_artgen(std::vector<std::string> args) {
    // posix_spawn takes pointers to writable characters, so the name and the arguments are held in
    // strings that live until the call is over. The loop below must go by reference, or argv would
    // point into copies already destroyed.
    std::string exe = ARTGEN_EXE;
    std::vector<char*> argv{exe.data()};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The path is used as it stands, with no search of PATH, and the child gets this process's
    // environment. A failure to start is returned as an error number, not through errno.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal also gives -1, so a crash can match neither the 0 nor the 2 the
    // tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The keys are paths relative to `root`, which lets trees in different folders be compared name by
// name.
std::map<std::string, std::string> tree_contents(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = paneltest::read_file(entry.path());
    return files;
}

TEST(ArtGenerator, TwoRunsWriteTheSameBytesAsTheArtFolder) {
    const fs::path first = paneltest::scratch_dir() / "first", second = paneltest::scratch_dir() / "second";
    ASSERT_EQ(run_artgen({first.string()}), 0);
    ASSERT_EQ(run_artgen({second.string()}), 0);
    const auto a = tree_contents(first), b = tree_contents(second);
    // Without this, a generator that wrote nothing would pass the loop below, which would have
    // nothing to compare.
    ASSERT_FALSE(a.empty());
    // Equal counts, together with every name of the first run being found in the second, mean that
    // both runs wrote the same set of files.
    EXPECT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        const auto other = b.find(name);
        ASSERT_NE(other, b.end()) << name << " missing from the second run";
        // Comparing inside EXPECT_TRUE keeps the raw bytes of a whole bitmap out of the failure
        // message.
        EXPECT_TRUE(bytes == other->second) << name << " differs between runs";
    }
    // Every gauge's table is what the generator writes.
    for (const GaugeArt& art : gauge_art())
        for (const auto& [id, size] : art.bitmaps) EXPECT_TRUE(a.count(std::string(art.gauge) + "/" + hex(id) + ".bmp"))
            << art.gauge << " " << hex(id);
    // The bitmaps in the repository are the generator's, unchanged.
    for (const auto& [name, bytes] : a)
        EXPECT_TRUE(bytes == paneltest::read_file(paneltest::art_dir() / name)) << name << " differs from art/";
}

// The sets for larger pictures: every bitmap of the art folder, each that
// many times its size and drawn there, not its pixels repeated.
TEST(ArtGenerator, DrawsEachSetAtItsScale) {
    const fs::path sets = paneltest::scratch_dir() / "sets";
    ASSERT_EQ(run_artgen({"--scales", "2,3", sets.string()}), 0);
    for (int k : {2, 3}) {
        const fs::path set = sets / (std::to_string(k) + "x");
        size_t repeated = 0, bitmaps = 0;
        for (const GaugeArt& art : gauge_art())
            for (const auto& [id, size] : art.bitmaps) {
                SCOPED_TRACE(std::string(art.gauge) + " " + hex(id) + " at " + std::to_string(k) + "x");
                const IndexedBitmap one = load(art.gauge, id);
                // Read directly because load() looks only in the art folder and this file lies in
                // the scratch set.
                const IndexedBitmap drawn = panelhost::read_bmp(bitmap_file(set, art.gauge, id));
                ASSERT_EQ(drawn.width, k * one.width);
                ASSERT_EQ(drawn.height, k * one.height);
                // Looks for one pixel that differs from the enlarged original and stops at the
                // first. At scale 3, drawn columns 0 to 2 are compared with source column 0 and
                // columns 3 to 5 with column 1.
                bool same_as_repeated = true;
                for (int y = 0; y < drawn.height && same_as_repeated; ++y)
                    for (int x = 0; x < drawn.width && same_as_repeated; ++x)
                        same_as_repeated = drawn.at(x, y) == one.at(x / k, y / k);
                repeated += same_as_repeated;
                ++bitmaps;
            }
        // Plain fills (covers, empty states, windows) look the same either way.
        EXPECT_LT(repeated * 2, bitmaps) << repeated << " of " << bitmaps << " bitmaps are their 1x pixels repeated";
    }
}

TEST(ArtGenerator, RefusesAScaleItCannotDraw) {
    const fs::path out = paneltest::scratch_dir() / "refused";
    for (const char* scales : {"1", "2,", "x", "9", ""}) {
        SCOPED_TRACE(std::string("--scales '") + scales + "'");
        // The status must be exactly 2, and the output folder must not exist afterwards, so the
        // scales have to be rejected before anything is created.
        EXPECT_EQ(run_artgen({"--scales", scales, out.string()}), 2);
        EXPECT_FALSE(fs::exists(out));
    }
}

}  // namespace
