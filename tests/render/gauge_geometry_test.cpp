// The placement rules applied to the gauges' own declarations, loaded from
// the built modules: needles on their dial points, drum labels in their
// windows, map symbols at their scaled distances.
#include <gtest/gtest.h>

#include <cmath>

#include "bitmap_store.h"
#include "bmp_reader.h"
#include "panel_fixture.h"
#include "render_geometry.h"

namespace panelhost {
namespace {

double angle_between(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

const ELEMENT_NEEDLE& needle_of(Panel& panel, const std::string& gauge, int element) {
    const ElementState& state = panel.element(panel.gauge_index(gauge), element);
    EXPECT_EQ(state.kind, ELEMENT_TYPE_NEEDLE) << gauge << " element " << element;
    return *reinterpret_cast<const ELEMENT_NEEDLE*>(state.element);
}

std::span<const NONLINEARITY> table_of(const ELEMENT_NEEDLE& needle) {
    return {needle.nonlinearity_table, size_t(needle.nonlinearity_table_size)};
}

IndexedBitmap art(const std::string& folder, int32_t id) {
    return read_bmp(bitmap_file(paneltest::art_dir() / folder, id));
}

class GaugeGeometry : public paneltest::PanelTest {
protected:
    void SetUp() override { load({"qthr1", "qheightind", "qNavdsp"}); }
};

struct NeedleRow {
    const char* gauge;
    int element;
    const char* what;
};
const NeedleRow needles[] = {
    {"qthr1", 3, "pressure-ratio needle"}, {"qthr1", 4, "limit marker"},  {"qheightind", 17, "altitude needle"},
    {"qheightind", 18, "reference marker"}, {"qNavdsp", 10, "wind arrow"}, {"qNavdsp", 38, "aircraft symbol"},
};

TEST_F(GaugeGeometry, ANeedleAtEachCalibrationValuePointsAtItsDialPoint) {
    for (const NeedleRow& row : needles) {
        const ELEMENT_NEEDLE& needle = needle_of(panel(), row.gauge, row.element);
        const PIXPOINT pivot = needle.header.position;
        for (const NONLINEARITY& entry : table_of(needle)) {
            SCOPED_TRACE(testing::Message() << row.gauge << " " << row.what << " at " << entry.value);
            const auto direction = needle_direction(table_of(needle), pivot, entry.value);
            ASSERT_TRUE(direction.has_value());
            // The bitmap's pointing axis, carried by the transform, runs through the dial point.
            const Affine m = needle_transform(pivot, needle.header.ofs, *direction);
            const Point base = m.apply({needle.header.ofs.x + 0.5, needle.header.ofs.y + 0.5});
            const Point ahead = m.apply({needle.header.ofs.x + 50.5, needle.header.ofs.y + 0.5});
            const double drawn = std::atan2(ahead.x - base.x, base.y - ahead.y) * 180 / std::acos(-1.0);
            EXPECT_LT(angle_between(drawn, direction_degrees(pivot, entry.pt)), 1e-9);
        }
    }
}

TEST_F(GaugeGeometry, NeedlesKeepTurningAtTheEndSegmentsRate) {
    // Values one nominal turn apart point (nearly) the same way: the altimeter
    // needle turns once per 1000 ft to within about 1.4 degrees, the reference
    // marker once per 50 steps to within about 4, the wind arrow once per 359
    // units to within about 3. A needle held at its table's ends would be
    // tens of degrees off in every row.
    struct Row {
        const char* gauge;
        int element;
        double value, same_as;
        double within;
    } rows[] = {
        {"qheightind", 17, 1000, 0, 1.5},  {"qheightind", 17, -100, 900, 1.5}, {"qheightind", 17, 1450, 450, 1.5},
        {"qheightind", 18, 50, 0, 4.5},    {"qheightind", 18, -5, 45, 4.5},    {"qNavdsp", 10, -179, 180, 3.0},
        {"qNavdsp", 10, 540, 181, 3.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.gauge << " element " << row.element << " at " << row.value);
        const ELEMENT_NEEDLE& needle = needle_of(panel(), row.gauge, row.element);
        const auto a = needle_direction(table_of(needle), needle.header.position, row.value);
        const auto b = needle_direction(table_of(needle), needle.header.position, row.same_as);
        ASSERT_TRUE(a && b);
        EXPECT_LT(angle_between(*a, *b), row.within) << *a << " vs " << *b;
    }
}

// What the needle points at on the 1000-ft dial, in feet, 0..1000.
double dial_reading(const ELEMENT_NEEDLE& needle, double value) {
    const auto direction = needle_direction(table_of(needle), needle.header.position, value);
    EXPECT_TRUE(direction.has_value());
    return direction.value_or(0) / 360.0 * 1000.0;
}

double feet_apart_on_the_dial(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 1000.0);
    return std::min(d, 1000.0 - d);
}

TEST_F(GaugeGeometry, TheAltitudeNeedleReadsWhatTheDrumsRead) {
    // The drums read hundreds and the last two digits; the needle must point
    // at the same place on the dial at any altitude, and below zero too
    // (-50 ft: the last drum's -50 is 950 on the dial).
    enum { LAST_TWO = 2, HUNDREDS = 3, NEEDLE = 17 };
    cycle();
    for (double altitude : {1000.0, 9002.0, 20000.0, 35000.0, 41999.0, -50.0}) {
        SCOPED_TRACE(altitude);
        set(0x4A, altitude);
        cycle();
        const double drums = value("qheightind", HUNDREDS, 1) * 100 + value("qheightind", LAST_TWO, 1);
        const double needle = dial_reading(needle_of(panel(), "qheightind", NEEDLE), value("qheightind", NEEDLE));
        EXPECT_LT(feet_apart_on_the_dial(needle, drums), 4.0) << "needle " << needle << " ft, drums " << drums;
    }
}

TEST_F(GaugeGeometry, FiftyMarkerClicksBringTheMarkerBackToWhereStepZeroDrawsIt) {
    enum { MARKER = 18 };
    const int gauge = panel().gauge_index("qheightind");
    const ELEMENT_NEEDLE& marker = needle_of(panel(), "qheightind", MARKER);
    cycle();
    const auto at_zero = needle_direction(table_of(marker), marker.header.position, value("qheightind", MARKER));
    for (int turn = 1; turn <= 2; ++turn) {
        for (int i = 0; i < 50; ++i) ASSERT_TRUE(panel().click(gauge, 240, 230));   // right half of the knob
        cycle();
        const auto after = needle_direction(table_of(marker), marker.header.position, value("qheightind", MARKER));
        ASSERT_TRUE(at_zero && after);
        EXPECT_EQ(*after, *at_zero) << turn << " turns";
    }
}

// One drum: the strip's labels top to bottom and the values that must show them.
struct DrumRow {
    int element;
    const char* what;
    std::vector<int> labels;   // top to bottom, equal heights
    std::vector<int> values;
};

TEST_F(GaugeGeometry, ADrumAtADigitShowsThatLabelInItsWindow) {
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<int> downwards = {0, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    const DrumRow rows[] = {
        {2, "last two digits", {0, 80, 60, 40, 20, 0}, {0, 20, 40, 60, 80}},
        {3, "hundreds", downwards, all},
        {4, "thousands", downwards, all},
        // The ten-thousands strip has one label fewer than its range assumes,
        // so digits above 5 drift into the label below; no airliner gets there.
        {5, "ten-thousands", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5}},
        {6, "inches hundredths", all, all},
        {7, "inches tenths", all, all},
        {8, "inches units", all, all},
        {9, "inches tens", all, all},
        {10, "millibar units", all, all},
        {11, "millibar tens", all, all},
        {12, "millibar hundreds", all, all},
        {13, "millibar thousands", all, all},
    };
    const int gauge = panel().gauge_index("qheightind");
    for (const DrumRow& row : rows) {
        const ElementState& state = panel().element(gauge, row.element);
        ASSERT_EQ(state.kind, ELEMENT_TYPE_MOVING_IMAGE) << row.what;
        const auto& drum = *reinterpret_cast<const ELEMENT_MOVING_IMAGE*>(state.element);
        const IndexedBitmap strip = art("qheightind", drum.header.resource_id);
        const IndexedBitmap window = art("qheightind", drum.header.resource_id + 1);
        const double label_height = double(strip.height) / double(row.labels.size());
        for (int value : row.values) {
            SCOPED_TRACE(testing::Message() << row.what << " at " << value);
            const double offset = strip_offset(value, drum.min_y, drum.max_y, strip.height, window.height);
            const double centre_row = -offset + window.height / 2.0;
            const auto label = size_t(centre_row / label_height);
            ASSERT_LT(label, row.labels.size());
            EXPECT_EQ(row.labels[label], value);
        }
    }
}

TEST_F(GaugeGeometry, TheInchesDigitsStandCentredInTheirWindows) {
    // The four inches drums share one strip of ten labels; each digit of the
    // setting must stand in the middle of its window, as drawn (whole pixels).
    enum { HUNDREDTHS = 6, TENTHS, UNITS, TENS };
    struct Row {
        double inhg;
        int digits[4];   // hundredths, tenths, units, tens
    } rows[] = {{29.92, {2, 9, 9, 2}}, {29.99, {9, 9, 9, 2}}, {29.09, {9, 0, 9, 2}}};
    const int gauge = panel().gauge_index("qheightind");
    cycle();
    for (const Row& row : rows) {
        set(0x4C, row.inhg);
        cycle();
        for (int element = HUNDREDTHS; element <= TENS; ++element) {
            SCOPED_TRACE(testing::Message() << row.inhg << " inHg, element " << element);
            const auto& drum = *reinterpret_cast<const ELEMENT_MOVING_IMAGE*>(panel().element(gauge, element).element);
            const IndexedBitmap strip = art("qheightind", drum.header.resource_id);
            const IndexedBitmap window = art("qheightind", drum.header.resource_id + 1);
            const double offset = std::round(
                strip_offset(value("qheightind", element, 1), drum.min_y, drum.max_y, strip.height, window.height));
            const double window_centre_on_strip = -offset + window.height / 2.0;
            const double label_height = strip.height / 10.0;
            const double digit_centre = (row.digits[element - HUNDREDTHS] + 0.5) * label_height;
            EXPECT_LE(std::abs(window_centre_on_strip - digit_centre), 1.0);
        }
    }
}

TEST_F(GaugeGeometry, AStationAtTenMapUnitsLiesThirtyFourPixelsAheadTurnedByItsBearing) {
    // NAV1 station on the heading-up map (element 25): y scale 3.4375, angle scale -1.
    const ElementState& state = panel().element(panel().gauge_index("qNavdsp"), 25);
    ASSERT_EQ(state.kind, ELEMENT_TYPE_SPRITE);
    const auto& sprite = *reinterpret_cast<const ELEMENT_SPRITE*>(state.element);
    const PIXPOINT centre = sprite_centre(sprite.header);
    EXPECT_EQ(centre.x, 90);
    EXPECT_EQ(centre.y, 171);
    const IndexedBitmap bitmap = art("qNavdsp", sprite.header.resource_id);
    struct Row {
        double bearing;
        double right, ahead;
    } rows[] = {{0, 0, 34.375}, {30, 34.375 / 2, 34.375 * std::sqrt(3.0) / 2}, {-90, -34.375, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bearing);
        const SpriteChannels c{0, 10, row.bearing, sprite.scale_x, sprite.scale_y, sprite.scale_0,
                               sprite.texture_scale_x, sprite.texture_scale_y};
        const auto m = sprite_transform(centre, bitmap.width, bitmap.height, c);
        ASSERT_TRUE(m.has_value());
        const Point symbol = m->apply({bitmap.width / 2.0, bitmap.height / 2.0});
        EXPECT_NEAR(symbol.x - (centre.x + 0.5), row.right, 1e-9);
        EXPECT_NEAR((centre.y + 0.5) - symbol.y, row.ahead, 1e-9);
    }
}

TEST_F(GaugeGeometry, EverySpriteMaskCoversTheGaugeFromItsTopLeft) {
    const int gauge = panel().gauge_index("qNavdsp");
    const IndexedBitmap root = art("qNavdsp", panel().element(gauge, 1).element->resource_id);
    int sprites = 0;
    for (const ElementState& state : panel().elements(gauge)) {
        if (state.kind != ELEMENT_TYPE_SPRITE) continue;
        ++sprites;
        SCOPED_TRACE(testing::Message() << "sprite 0x" << std::hex << state.element->resource_id);
        const PIXPOINT origin = sprite_mask_origin(*state.element);
        EXPECT_EQ(origin.x, 0);
        EXPECT_EQ(origin.y, 0);
        const IndexedBitmap mask = art("qNavdsp", state.element->resource_id + 1);
        EXPECT_EQ(mask.width, root.width);
        EXPECT_EQ(mask.height, root.height);
    }
    EXPECT_GT(sprites, 0);
}

}  // namespace
}  // namespace panelhost
