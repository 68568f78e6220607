// Every string element of every gauge, drawn as its gauge sets it with the
// widest texts a real flight gives it: the ink stays inside the element's
// box and the part of the gauge where it can be seen, and clear of every
// other text (live or on the artwork) that can show at the same time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>

#include "bmp_reader.h"
#include "bitmap_store.h"
#include "render_geometry.h"
#include "render_support.h"

namespace panelhost {
namespace {

// Gauge pixels, x1 and y1 one past the last column and row.
struct Box {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool inside(const Box& outer) const { return x0 >= outer.x0 && y0 >= outer.y0 && x1 <= outer.x1 && y1 <= outer.y1; }
    bool meets(const Box& other) const {
        return !empty() && !other.empty() && x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
    }
    void take(const Box& b) {
        x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0), x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
    }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "x " << b.x0 << ".." << b.x1 << ", y " << b.y0 << ".." << b.y1;
}

// Ink: pixels at least a quarter covered, in gauge pixels at `scale`.
constexpr int INK_ALPHA = 64;

Box ink_of(const Image& image, double scale) {
    Box ink;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (rendertest::alpha_at(image, x, y) >= INK_ALPHA)
                ink.take({x / scale, y / scale, (x + 1) / scale, (y + 1) / scale});
    return ink;
}

// The artwork's own ink (any colour but the transparent and window ones) in a region of a bitmap.
Box art_ink(const std::string& folder, int32_t id, const Box& region) {
    const IndexedBitmap bitmap = read_bmp(bitmap_file(paneltest::art_dir() / folder, id));
    Box ink;
    for (int y = std::max(0, int(region.y0)); y < std::min(bitmap.height, int(region.y1)); ++y)
        for (int x = std::max(0, int(region.x0)); x < std::min(bitmap.width, int(region.x1)); ++x)
            if (const Rgb c = bitmap.at(x, y); c.r + c.g + c.b > 3)
                ink.take({double(x), double(y), double(x + 1), double(y + 1)});
    return ink;
}

struct StringRow {
    int element;                      // chain position
    const char* what;
    std::vector<const char*> texts;   // the widest it shows on a real flight
    double reach_left = 0;            // pixels left of its box it may show in (the screen is empty there)
};

// Fixed texts of the artwork beside the strings: a bitmap region holding them.
struct ArtText {
    const char* what;
    int32_t bitmap;
    Box region;
};

// A set of strings (and artwork texts) that show at the same time.
struct Screen {
    const char* what;
    std::vector<int> elements;
    std::vector<ArtText> art = {};
};

struct GaugeRows {
    const char* gauge;
    Box visible;   // where a text can be seen
    std::vector<StringRow> strings;
    std::vector<Screen> screens;
};

const GaugeRows gauges[] = {
    {"qthr1",
     {107, 8, 188, 52},   // inside the readout's white frame
     {{2, "EPR readout", {"0.00", "1.32", "2.20"}}},
     {{"readout", {2}}}},
    {"qcdu",
     {54, 38, 257, 198},   // the screen
     {
         {12, "FUEL", {"42.1", "60.0"}},
         {13, "ZFW", {"170.0", "250.0"}},
         {14, "GROSS WT", {"212.1", "310.0"}},
         {15, "RESERVES", {"4.8"}},
         {16, "COST INDEX", {"20"}},
         {17, "CRZ ALT (PERF INIT)", {"35000", "41000"}},
         {18, "CRZ ALT (ECON)", {"35000", "41000"}},
         {19, "WIND direction", {"270", "360"}},
         {20, "WIND speed", {"05", "145"}},
         {21, "SAT", {"-56", " 45"}},
         {22, "TAS", {"453", "520"}},
         {23, "TOTALIZER", {"42.1", "60.0"}},
         {24, "CALCULATED", {"42.3", "60.2"}, 4},
         {25, "FUEL USED TOT", {"-0.0", "24.9"}},
         {26, "FUEL USED L", {"12.5"}},
         {27, "FUEL USED R", {"12.5"}},
         {28, "GW", {"212.1", "310.0"}},
         {29, "FLAPS", {" 5", "20"}},
         {30, "ACTUAL WIND direction", {"270", "360"}},
         {31, "ACTUAL WIND speed", {"05", "145"}},
         {32, "GMT hour", {"14:", "23:"}},
         {33, "GMT minute", {"07", "59"}},
         {34, "ECON SPD (CLB, DES)", {"290/.800"}},
         {35, "ECON SPD (CRZ)", {".800"}},
         {36, "V1", {"143"}},
         {37, "VR", {"148"}},
         {38, "V2", {"153"}},
         {39, "VREF 20", {"150"}},
         {40, "VREF 25", {"147"}},
         {41, "VREF 30", {"144"}},
         {42, "H/WIND", {"145", "-10"}},
         {44, "X/WIND", {"-10", "100"}},
         {45, "MAX EPR", {"1.46"}},
     },
     {
         {"PERF INIT", {12, 13, 14, 15, 16, 17}},
         {"APPROACH REF", {14, 39, 40, 41}},
         {"TAKEOFF REF", {28, 29, 36, 37, 38, 45}},
         {"POS INIT", {32, 33}},
         {"PROGRESS", {19, 20, 21, 22, 23, 24, 25, 26, 27, 42, 44}},
         {"ECON CLB", {18, 34}},
         {"ECON CRZ", {18, 30, 31, 35}},
         {"ECON DES", {34}},
     }},
    {"qNavdsp",
     {4, 5, 176, 208},   // the black screen inside the bezel
     {
         {6, "heading", {"000", "360"}},
         {8, "DME distance", {"12.5", "123.4", "288.8"}},
         {11, "wind speed", {"145"}},
         {15, "ILS frequency", {"108.10", "111.95"}},
         {16, "TO", {"TO"}},
         {17, "FROM", {"FROM"}},
         {27, "waypoint distance", {"20.0NM", "288.8NM"}},
         {28, "waypoint identifier", {"BOSOX", "MWMWM"}},
         {29, "ETA hour", {"9", "13", "23"}},
         {30, "ETA minutes", {"07Z", "56Z"}},
         {31, "range label", {"  5", " 80", "160"}},
     },
     {
         // The rose's HDG legend stands left of the heading box.
         {"rose, ILS", {6, 8, 11, 15}, {{"HDG legend", 0x4501, {10, 10, 76, 30}}}},
         {"rose, TO", {6, 8, 11, 16}, {{"HDG legend", 0x4501, {10, 10, 76, 30}}}},
         {"rose, FROM", {6, 8, 11, 17}, {{"HDG legend", 0x4501, {10, 10, 76, 30}}}},
         // The range label stands beside the track line and its ticks.
         {"heading-up map", {6, 11, 27, 28, 29, 30, 31}, {{"track line", 0x1601, {73, 97, 182, 109}}}},
         {"north-up map", {6, 27, 28, 29, 30}},
     }},
};

class TextLayout : public paneltest::PanelTest {};

TEST_F(TextLayout, EveryTextStaysInItsBoxAndItsGaugesViewClearOfItsNeighbours) {
    for (const GaugeRows& g : gauges) {
        load({g.gauge});
        cycle();
        const PanelRenderer renderer(panel(), paneltest::art_dir());
        for (double scale : {1.0, 2.0}) {
            std::map<int, Box> inks;   // each element's ink over all its texts
            for (const StringRow& row : g.strings) {
                const ElementState& state = panel().element(0, row.element);
                ASSERT_EQ(state.kind, ELEMENT_TYPE_STRING) << g.gauge << " element " << row.element;
                const auto& e = *reinterpret_cast<const ELEMENT_STRING*>(state.element);
                const Box box{double(e.header.position.x) - row.reach_left, double(e.header.position.y),
                              double(e.header.position.x + e.img_size.x), double(e.header.position.y + e.img_size.y)};
                for (const char* text : row.texts) {
                    SCOPED_TRACE(testing::Message() << g.gauge << " " << row.what << " \"" << text << "\" at scale " << scale);
                    const Box ink = ink_of(renderer.render_text(0, row.element, text, scale), scale);
                    ASSERT_FALSE(ink.empty()) << "nothing drawn";
                    EXPECT_TRUE(ink.inside(box)) << "ink " << ink << " leaves the box " << box;
                    EXPECT_TRUE(ink.inside(g.visible)) << "ink " << ink << " leaves the visible area " << g.visible;
                    inks[row.element].take(ink);
                }
            }
            for (const Screen& screen : g.screens) {
                SCOPED_TRACE(testing::Message() << g.gauge << " " << screen.what << " at scale " << scale);
                for (size_t i = 0; i < screen.elements.size(); ++i) {
                    const Box& a = inks.at(screen.elements[i]);
                    for (size_t j = i + 1; j < screen.elements.size(); ++j) {
                        const Box& b = inks.at(screen.elements[j]);
                        EXPECT_FALSE(a.meets(b)) << "elements " << screen.elements[i] << " (" << a << ") and "
                                                 << screen.elements[j] << " (" << b << ") overlap";
                    }
                    for (const ArtText& art : screen.art) {
                        const Box art_box = art_ink(g.gauge, art.bitmap, art.region);
                        ASSERT_FALSE(art_box.empty()) << art.what << " not found in its bitmap";
                        EXPECT_FALSE(a.meets(art_box)) << "element " << screen.elements[i] << " (" << a << ") meets the "
                                                       << art.what << " (" << art_box << ")";
                    }
                }
            }
        }
    }
}

// ---- artwork beside artwork ---------------------------------------------------

// Pixel centres of the ink of a part of a bitmap, in gauge pixels: the
// bitmap drawn at `at`, its pixels in `region` (bitmap pixels) for which
// `ink` holds.
struct ArtPart {
    const char* what;
    int32_t bitmap;
    PIXPOINT at;
    Box region;
    bool (*ink)(Rgb);
};

bool bright(Rgb c) { return c.r + c.g + c.b > 3 * 150; }
bool any_colour(Rgb c) { return c.r + c.g + c.b > 3; }
bool hub_grey(Rgb c) { return c == Rgb{120, 120, 120}; }

std::vector<Point> ink_points(const std::string& folder, const ArtPart& part) {
    const IndexedBitmap bitmap = read_bmp(bitmap_file(paneltest::art_dir() / folder, part.bitmap));
    std::vector<Point> points;
    for (int y = std::max(0, int(part.region.y0)); y < std::min(bitmap.height, int(part.region.y1)); ++y)
        for (int x = std::max(0, int(part.region.x0)); x < std::min(bitmap.width, int(part.region.x1)); ++x)
            if (part.ink(bitmap.at(x, y))) points.push_back({part.at.x + x + 0.5, part.at.y + y + 0.5});
    return points;
}

// The least distance between two sets of pixel centres: 2 or more leaves
// a clear pixel between them, 1 is touching.
double nearest(const std::vector<Point>& a, const std::vector<Point>& b) {
    double best = 1e9;
    for (const Point& p : a)
        for (const Point& q : b) best = std::min(best, std::max(std::abs(p.x - q.x), std::abs(p.y - q.y)));
    return best;
}

constexpr Box WHOLE{0, 0, 1e4, 1e4};

// Artwork that shows together and reads as two things keeps a clear pixel
// between them.
TEST(ArtLayout, ArtworkThatShowsTogetherKeepsAClearPixelBetween) {
    const struct {
        const char* folder;
        ArtPart a, b;
    } rows[] = {
        // On the centred rose the glideslope scale stands beside the
        // 90-degree tick of the rose's frame.
        {"qNavdsp",
         {"rose frame's 90-degree tick", 0x4501, {0, 0}, {150, 105, 165, 120}, bright},
         {"glideslope scale", 0x2701, {158, 80}, WHOLE, any_colour}},
        // The needle's hub below the readout's frame.
        {"qthr1",
         {"readout frame", 0x1600, {0, 0}, {100, 0, 193, 60}, bright},
         {"needle hub", 0x1600, {0, 0}, {95, 47, 126, 78}, hub_grey}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.folder << ": " << row.a.what << " and " << row.b.what);
        const std::vector<Point> a = ink_points(row.folder, row.a), b = ink_points(row.folder, row.b);
        ASSERT_FALSE(a.empty() || b.empty()) << "a part has no ink";
        EXPECT_GE(nearest(a, b), 2.0);
    }
}

// At idle the pressure-ratio needle rests on 1.0 (the reading is held there
// below it): the numeral and the EPR legend beside it stay clear of it.
class IdleNeedle : public paneltest::PanelTest {};

TEST_F(IdleNeedle, LiesClearOfTheNumeralsAndTheLegend) {
    load({"qthr1"});
    const ElementState& state = panel().element(0, 3);
    ASSERT_EQ(state.kind, ELEMENT_TYPE_NEEDLE);
    const auto& needle = *reinterpret_cast<const ELEMENT_NEEDLE*>(state.element);
    const std::span<const NONLINEARITY> table(needle.nonlinearity_table, size_t(needle.nonlinearity_table_size));
    const auto direction = needle_direction(table, needle.header.position, 1.0);
    ASSERT_TRUE(direction.has_value());
    const Affine turned = needle_transform(needle.header.position, needle.header.ofs, *direction);
    std::vector<Point> needle_ink;
    for (const Point& p : ink_points("qthr1", {"needle", 0x1100, {0, 0}, WHOLE, any_colour}))
        needle_ink.push_back(turned.apply(p));
    const std::vector<Point> legends =
        ink_points("qthr1", {"1.0 and EPR", 0x1600, {0, 0}, {130, 64, 190, 112}, bright});
    ASSERT_FALSE(needle_ink.empty() || legends.empty());
    // The turned needle's pixel centres fall between the dial's: two
    // pixels' distance leaves a clear one between.
    double least = 1e9;
    for (const Point& p : needle_ink)
        for (const Point& q : legends) least = std::min(least, std::hypot(p.x - q.x, p.y - q.y));
    EXPECT_GE(least, 2.0);
}

// Texts that stand side by side on a screen read at one size: the same
// characters give ink as high and as wide; texts of a right-hand column end
// at one column.
TEST_F(TextLayout, NeighbouringTextsAreDrawnAtOneSize) {
    enum class Same { size, right_end };
    const struct {
        const char* what;
        const char* gauge;
        int element, neighbour;
        const char *text, *neighbour_text;
        Same same;
    } rows[] = {
        {"CALCULATED beside TOTALIZER", "qcdu", 24, 23, "15.7", "15.7", Same::size},
        {"CALCULATED under X/WIND's column", "qcdu", 24, 44, "15.7", "17", Same::right_end},
        {"MAX EPR under CRZ ALT's column", "qcdu", 45, 17, "1.46", "35006", Same::right_end},
    };
    for (const auto& row : rows) {
        load({row.gauge});
        cycle();
        const PanelRenderer renderer(panel(), paneltest::art_dir());
        for (double scale : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << row.what << " at scale " << scale);
            const Box ink = ink_of(renderer.render_text(0, row.element, row.text, scale), scale);
            const Box other = ink_of(renderer.render_text(0, row.neighbour, row.neighbour_text, scale), scale);
            const double pixel = 1 / scale;
            if (row.same == Same::size) {
                EXPECT_NEAR(ink.y1 - ink.y0, other.y1 - other.y0, pixel) << ink << " beside " << other;
                EXPECT_NEAR(ink.x1 - ink.x0, other.x1 - other.x0, pixel) << ink << " beside " << other;
            } else {
                EXPECT_NEAR(ink.x1, other.x1, pixel) << ink << " under " << other;
            }
        }
    }
}

}  // namespace
}  // namespace panelhost
