// The display's static declarations as the panel reads them: header, mouse
// table, and every element of the chain with its settings.
#include <cstring>

#include "nav_fixture.h"

namespace navtest {
namespace {

// Loads the nav display gauge for each test and compares its static structures, field by field,
// with tables of literals written out here. One test covers the linkage, header and mouse table,
// one walks the whole element chain, and the others take the elements of one kind and check the
// settings that kind adds. No test runs an update callback, so the values compared are the
// declared ones. SCOPED_TRACE names the element or entry in each failure, since a loop shares its
// checks among many rows.
class NavDeclarationsTest : public NavDisplayTest {
protected:
    // Fresh from the file: no cycle has touched the flags yet.
    void SetUp() override { load({GAUGE}); }
    panelhost::GaugeModule& module() { return panel().gauge(gauge(GAUGE)); }
};

TEST_F(NavDeclarationsTest, HeaderAndMouseTable) {
    GAUGESLINKAGE& linkage = module().linkage();
    EXPECT_EQ(linkage.module_id, GAUGE_MODULE_ID);
    EXPECT_EQ(linkage.module_version, GAUGE_MODULE_VERSION);
    EXPECT_EQ(linkage.flags, 0u);
    // The null in slot 1 ends the list, so the module declares no second gauge.
    EXPECT_EQ(linkage.gauge_header_list[1], nullptr);

    const GAUGEHDR& header = module().header();
    EXPECT_EQ(header.gauge_header_version, GAUGE_HEADER_VERSION);
    EXPECT_STREQ(header.gauge_name, "qNavdsp");
    EXPECT_EQ(header.size_x_mm, 100u);
    EXPECT_EQ(header.size_y_mm, 0u);
    EXPECT_EQ(header.user_data, 0u);
    EXPECT_NE(header.gauge_callback, nullptr);

    // No clicks: the bare frame of three entries.
    const int32_t kinds[] = {MOUSE_RECT_PARENT, MOUSE_RECT_END_PARENT, MOUSE_RECT_EOL};
    // The parent entry opens, the next closes it and the last ends the table. With nothing between
    // the first two there is no area to click. Adding a mouse rectangle to the gauge would shift
    // the later entries and fail here.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(row(i));
        const MOUSERECT& rect = header.mouse_rect[i];
        EXPECT_EQ(rect.rect_type, kinds[i]);
        EXPECT_EQ(rect.cursor, CURSOR_NONE);
        EXPECT_EQ(rect.mouse_function, nullptr);
        EXPECT_EQ(rect.relative_box.w, 0);
    }
    // The same rule seen from outside: the panel reports a click in the display as not taken.
    EXPECT_FALSE(panel().click(gauge(GAUGE), 90, 100));
}

// Pins the order of the chain as well as each element's common header, because drawing order
// decides which image covers which. Inserting or moving an element shifts every row after it.
TEST_F(NavDeclarationsTest, ElementChainInDrawingOrder) {
    struct Row {
        int32_t kind;
        int32_t resource;
        PIXPOINT position;
        PIXPOINT ofs;
    };
    // Each sprite row gives its point twice, as position and as ofs, because the two are equal for
    // sprites. Needles differ: 0x4400 sits at NORTH with an ofs of {7, 6}.
    constexpr int32_t S = ELEMENT_TYPE_SPRITE, T = ELEMENT_TYPE_STRING, I = ELEMENT_TYPE_ICON,
                      N = ELEMENT_TYPE_NEEDLE, L = ELEMENT_TYPE_SLIDER;
    constexpr PIXPOINT ARC = {90, 171}, ROSE = {90, 112}, NORTH = {90, 125}, NONE = {0, 0};
    // An image may occur more than once: 0x2700 is used at y 130 and again at y 80, so a resource
    // number doesn't identify an element. Strings have no image and carry -1. Too many rows here
    // won't compile, while a missing one would be compared as zeros.
    const Row rows[ELEMENT_COUNT] = {
        {ELEMENT_TYPE_STATIC_IMAGE, 0x1700, {0, 0}, NONE},
        {S, 0x4300, ARC, ARC},   {S, 0x1400, ARC, ARC},   {S, 0x2000, ARC, ARC},   {S, 0x4700, ARC, ARC},
        {T, -1, {80, 14}, NONE}, {I, 0x1800, {10, 20}, NONE}, {T, -1, {30, 17}, NONE},
        {I, 0x2300, {10, 20}, NONE}, {N, 0x2400, {19, 173}, {9, 3}}, {T, -1, {14, 182}, NONE},
        {I, 0x2200, {25, 195}, NONE}, {I, 0x2700, {158, 130}, NONE}, {L, 0x2800, {158, 160}, NONE},
        {T, -1, {128, 195}, NONE}, {T, -1, {128, 195}, NONE}, {T, -1, {128, 195}, NONE},
        {S, 0x4500, ROSE, ROSE}, {I, 0x2700, {158, 80}, NONE}, {L, 0x2800, {158, 110}, NONE},
        {S, 0x3500, ROSE, ROSE}, {S, 0x3400, ROSE, ROSE}, {S, 0x3200, ROSE, ROSE},
        {S, 0x3600, ARC, ARC},   {S, 0x4000, ARC, ARC},   {S, 0x1600, ARC, ARC},
        {T, -1, {10, 17}, NONE}, {T, -1, {128, 195}, NONE}, {T, -1, {143, 17}, NONE},
        {T, -1, {153, 17}, NONE}, {T, -1, {73, 97}, NONE}, {L, 0x4200, {65, 168}, NONE},
        {S, 0x3000, ARC, ARC},   {S, 0x1200, ARC, ARC},   {L, 0x1300, {141, 148}, NONE},
        {S, 0x3800, NORTH, NORTH}, {S, 0x2600, NORTH, NORTH}, {N, 0x4400, NORTH, {7, 6}},
        {S, 0x4600, NORTH, NORTH}, {I, 0x100, {0, 0}, NONE},
    };
    // Stops the test on a chain of another length, before the loop asks for elements by number.
    ASSERT_EQ(panel().elements(gauge(GAUGE)).size(), size_t(ELEMENT_COUNT));
    // Elements are numbered from 1 and the table from 0, so element 1 is checked against rows[0],
    // the static image 0x1700.
    for (int e = 1; e <= ELEMENT_COUNT; ++e) {
        SCOPED_TRACE(row(e));
        const Row& r = rows[e - 1];
        const ELEMENT_HEADER* h = header(e);
        EXPECT_EQ(h->element_type, r.kind);
        EXPECT_EQ(h->resource_id, r.resource);
        EXPECT_EQ(h->position.x, r.position.x);
        EXPECT_EQ(h->position.y, r.position.y);
        EXPECT_EQ(h->ofs.x, r.ofs.x);
        EXPECT_EQ(h->ofs.y, r.ofs.y);
        EXPECT_EQ(h->image_flags, IMAGE_FLAGS_DEFAULT);
        // Compares addresses: each element must point at the module's own header, and a copy with
        // equal contents would fail.
        EXPECT_EQ(h->gauge_header, &module().header());
        ASSERT_NE(h->failure_systems, nullptr);
        // A zero key in the first entry means the list is present but empty.
        EXPECT_EQ(h->failure_systems[0].failure_key, 0);
        // Every element but the last has a list of two entries, its successor and a null. The last
        // has no list at all, so its pointer is null itself.
        if (e < ELEMENT_COUNT) {
            ASSERT_NE(h->next_element, nullptr);
            EXPECT_EQ(h->next_element[0], header(e + 1));
            EXPECT_EQ(h->next_element[1], nullptr) << "a chain: one element after each";
        } else {
            EXPECT_EQ(h->next_element, nullptr);
        }
    }
}

TEST_F(NavDeclarationsTest, SpriteChannels) {
    struct Row {
        int element;
        int32_t x_token;
        double x_scale;
        int32_t y_token;
        double y_scale;
        int32_t angle_token;
        double angle_scale;
    };
    // The deviation scales map a reading of 127 to the full travel: 127 * (-32.5 / 127) gives
    // -32.5 on the arc and -32 on the rose. They are compared exactly, so the gauge's constants
    // must round to the same doubles.
    const double arc_dev = -32.5 / 127, rose_dev = -32.0 / 127, unit = 3.4375;
    // The three roses turn with HEADING at scale 1, and every other sprite has an angle scale of
    // -1. The waypoint rows use the same unit on both axes, negated on x.
    const Row rows[] = {
        {ARC_ROSE, 0, 0, 0, 0, HEADING, 1},           {ARC_HEADING_MARKER, 0, 0, 0, 0, 0, -1},
        {ARC_COURSE_POINTER, 0, 0, 0, 0, 0, -1},      {ARC_DEVIATION_BAR, NAV1_DEVIATION, arc_dev, 0, 0, 0, -1},
        {SMALL_ROSE, 0, 0, 0, 0, HEADING, 1},         {ROSE_HEADING_MARKER, 0, 0, 0, 0, 0, -1},
        {ROSE_COURSE_POINTER, 0, 0, 0, 0, 0, -1},     {ROSE_DEVIATION_BAR, NAV1_DEVIATION, rose_dev, 0, 0, 0, -1},
        {MAP_NAV2, 0, 0, 0, unit, NAV2_BEARING, -1},  {MAP_NAV1, 0, 0, 0, unit, NAV1_BEARING, -1},
        {MAP_WAYPOINT, 0, -unit, 0, unit, 0, -1},     {NORTH_ROSE, 0, 0, 0, 0, HEADING, 1},
        {NORTH_HEADING_MARKER, 0, 0, 0, 0, 0, -1},    {NORTH_NAV2, 0, 0, 0, unit, 0, -1},
        {NORTH_NAV1, 0, 0, 0, unit, 0, -1},           {NORTH_WAYPOINT, 0, -unit, 0, unit, 0, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(row(r.element));
        const auto* s = element_as<ELEMENT_SPRITE>(r.element);
        // The kind is asserted before any sprite field is read, as those fields mean nothing for
        // another kind of element.
        ASSERT_EQ(s->header.element_type, ELEMENT_TYPE_SPRITE);
        EXPECT_EQ(s->texture_scale_x, 1.0f);
        EXPECT_EQ(s->texture_scale_y, 1.0f);
        EXPECT_EQ(s->source_var_x.id, r.x_token);
        EXPECT_EQ(s->scale_x, r.x_scale);
        EXPECT_EQ(s->source_var_y.id, r.y_token);
        EXPECT_EQ(s->scale_y, r.y_scale);
        EXPECT_EQ(s->source_var_0.id, r.angle_token);
        EXPECT_EQ(s->scale_0, r.angle_scale);
        // All three callbacks are required, even on a channel whose token and scale are both 0.
        EXPECT_NE(s->update_x, nullptr);
        EXPECT_NE(s->update_y, nullptr);
        EXPECT_NE(s->update_0, nullptr);
    }
}

TEST_F(NavDeclarationsTest, SliderChannels) {
    struct Row {
        int element;
        int32_t y_token;
        double y_scale;
    };
    // Sliders here have a source or scale on y alone. A glideslope reading of 127 moves the
    // pointer by 34, and NORTH_ARROW has neither token nor scale on either axis.
    const Row rows[] = {{ARC_GS_POINTER, GLIDESLOPE_DEVIATION, 34.0 / 127},
                        {ROSE_GS_POINTER, GLIDESLOPE_DEVIATION, 34.0 / 127},
                        {ALTITUDE_ARC, 0, -3.35},
                        {NORTH_ARROW, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(row(r.element));
        const auto* s = element_as<ELEMENT_SLIDER>(r.element);
        ASSERT_EQ(s->header.element_type, ELEMENT_TYPE_SLIDER);
        EXPECT_EQ(s->source_var_x.id, 0);
        EXPECT_EQ(s->scale_x, 0.0);
        EXPECT_EQ(s->source_var_y.id, r.y_token);
        EXPECT_EQ(s->scale_y, r.y_scale);
        EXPECT_NE(s->update_x, nullptr);
        EXPECT_NE(s->update_y, nullptr);
    }
}

TEST_F(NavDeclarationsTest, Strings) {
    struct Row {
        int element;
        PIXPOINT box;
        uint32_t colour, background;
        int32_t token;
    };
    const uint32_t white = 0xFFFFFF, green = 0x40FF00, magenta = 0xFF00FF;
    // Token 0 marks a string with no source variable of its own, such as the ETA fields.
    // DME_DISTANCE is the one row with a background other than 0.
    const Row rows[] = {
        {HEADING_READOUT, {102, 16}, white, 0, HEADING},     {DME_DISTANCE, {152, 12}, white, 0x080808, NAV1_DME},
        {WIND_SPEED, {168, 12}, white, 0, WIND_SPEED_TOKEN}, {ILS_FREQUENCY, {54, 12}, green, 0, NAV1_FREQUENCY},
        {TO_LABEL, {54, 10}, white, 0, 0},                   {FROM_LABEL, {54, 10}, white, 0, 0},
        {WAYPOINT_DISTANCE, {172, 12}, white, 0, 0},         {WAYPOINT_IDENT, {54, 12}, magenta, 0, WAYPOINT_ID},
        {ETA_HOUR, {39, 12}, white, 0, 0},                   {ETA_MINUTES, {29, 12}, white, 0, 0},
        {RANGE_LABEL, {109, 12}, white, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(row(r.element));
        const auto* s = element_as<ELEMENT_STRING>(r.element);
        ASSERT_EQ(s->header.element_type, ELEMENT_TYPE_STRING);
        EXPECT_EQ(s->img_size.x, r.box.x);
        EXPECT_EQ(s->img_size.y, r.box.y);
        EXPECT_EQ(s->fg_color, r.colour);
        EXPECT_EQ(s->bg_color, r.background);
        // The highlight colour has no column in the table because it must equal the background.
        EXPECT_EQ(s->hilite_color, r.background);
        EXPECT_EQ(s->source_var[0].id, r.token);
        EXPECT_EQ(s->source_var[1].id, 0);
        EXPECT_EQ(s->source_var[2].id, 0);
        // From here the settings are the same for all the strings, so they are literals and not
        // columns.
        EXPECT_STREQ(s->font_face, "Arial");
        EXPECT_EQ(s->font_weight, 200);
        EXPECT_EQ(s->font_charset, 1);
        EXPECT_EQ(s->font_size, 0);
        EXPECT_EQ(s->draw_text_flags, 0x4240u);
        EXPECT_EQ(s->hilite_list, nullptr);
        EXPECT_NE(s->update_cb, nullptr);
    }
}

TEST_F(NavDeclarationsTest, NeedlesAndIcons) {
    struct NeedleRow {
        int element;
        int32_t token;
        NONLINEARITY first, last;
    };
    // Each needle's table has two points, for values 0 and 359. The points may differ slightly:
    // the aircraft symbol's x goes from 92 to 91.
    const NeedleRow needles[] = {
        {WIND_ARROW, WIND_DIRECTION, {{19, 162}, 0, 0}, {{18, 153}, 359, 0}},
        {AIRCRAFT_SYMBOL, HEADING, {{92, 43}, 0, 0}, {{91, 43}, 359, 0}},
    };
    for (const NeedleRow& r : needles) {
        SCOPED_TRACE(row(r.element));
        const auto* n = element_as<ELEMENT_NEEDLE>(r.element);
        EXPECT_EQ(n->source_var.id, r.token);
        // Asserted because the loop below indexes both entries.
        ASSERT_EQ(n->nonlinearity_table_size, 2);
        for (int i = 0; i < 2; ++i) {
            const NONLINEARITY& want = i == 0 ? r.first : r.last;
            EXPECT_EQ(n->nonlinearity_table[i].pt.x, want.pt.x);
            EXPECT_EQ(n->nonlinearity_table[i].pt.y, want.pt.y);
            EXPECT_EQ(n->nonlinearity_table[i].value, want.value);
            EXPECT_EQ(n->nonlinearity_table[i].degrees, 0.0);
        }
    }

    struct IconRow {
        int element;
        int32_t states;
    };
    // The count is the number of states an icon can step through, from 2 for a legend shown or not
    // up to 5 for the failure overlay. None of them names a source token.
    const IconRow icons[] = {{DME_LEGEND, 2},   {DME_DASHES, 2},    {VOR_ILS_LEGEND, 3},
                             {ARC_GS_SCALE, 2}, {ROSE_GS_SCALE, 2}, {FAILURE_OVERLAY, 5}};
    for (const IconRow& r : icons) {
        SCOPED_TRACE(row(r.element));
        const auto* i = element_as<ELEMENT_ICON>(r.element);
        EXPECT_EQ(i->switch_type, ICON_SWITCH_TYPE_STEP_TO);
        EXPECT_EQ(i->switch_count, r.states);
        EXPECT_EQ(i->source_var.id, 0);
    }
}

}  // namespace
}  // namespace navtest
