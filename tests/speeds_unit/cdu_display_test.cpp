// What the unit draws: the element chain as declared, which lines show on
// which page, and what the lines print.
#include <cmath>
#include <cstring>

#include "cdu_fixture.h"

namespace cdutest {
namespace {

// Compares the gauge's element chain with the tables written here, then changes pages, tokens and
// switches and checks what shows and what is printed. line_declarations serves both the test of
// the declarations and the test of the pages, indexed by line number minus one. Between a change
// and its check the tests run go_to() or cycle(), so that the gauge has worked on the new input;
// the screen cover test walks the elements without an update on purpose. Visibility, value and
// text are checked separately, because a hidden line goes on holding and printing its value.
class CduDisplayTest : public CduTest {
protected:
    // Positions count from 1, as in the chain table. The position must exist in the chain, since
    // the pointer found there is dereferenced at once.
    const ELEMENT_HEADER& element(int position) { return *panel().element(g(), position).element; }
};

struct LineDeclaration {
    PIXPOINT position;
    // In each row x plus width is 312, as in 62 + 250 or 230 + 82. The lines share a right edge,
    // so a line moved sideways needs a new width too.
    int32_t width;
    // The first source slot's token id; 0 stands for a line without a token there.
    int32_t token;
    std::vector<Page> pages;
};

using P = Page;
const LineDeclaration line_declarations[LINE_COUNT] = {
    {{62, 85}, 250, FUEL_WEIGHT, {P::PERF_INIT}},
    {{54, 110}, 258, 0, {P::PERF_INIT}},
    {{54, 60}, 258, FUEL_WEIGHT, {P::PERF_INIT, P::APPROACH_REF}},
    {{70, 135}, 242, 0, {P::PERF_INIT}},
    {{62, 160}, 250, 0, {P::PERF_INIT}},
    {{217, 60}, 95, 0, {P::PERF_INIT}},
    {{54, 60}, 258, 0, {P::ECON_CLB, P::ECON_CRZ}},
    {{123, 60}, 189, WIND_DIRECTION, {P::PROGRESS}},
    {{165, 60}, 147, WIND_SPEED, {P::PROGRESS}},
    {{222, 110}, 90, OUTSIDE_TEMP, {P::PROGRESS}},
    {{54, 110}, 258, 0, {P::PROGRESS}},
    {{54, 185}, 258, FUEL_WEIGHT, {P::PROGRESS}},
    {{230, 185}, 82, FUEL_WEIGHT, {P::PROGRESS}},
    {{147, 135}, 165, 0, {P::PROGRESS}},
    {{62, 135}, 250, 0, {P::PROGRESS}},
    {{225, 135}, 87, 0, {P::PROGRESS}},
    {{127, 135}, 185, FUEL_WEIGHT, {P::TAKEOFF_REF}},
    {{142, 85}, 170, 0, {P::TAKEOFF_REF}},
    {{192, 110}, 120, WIND_DIRECTION, {P::ECON_CRZ}},
    {{234, 110}, 78, WIND_SPEED, {P::ECON_CRZ}},
    {{54, 160}, 258, GMT_HOUR, {P::POS_INIT}},
    {{77, 160}, 235, GMT_MINUTE, {P::POS_INIT}},
    {{62, 85}, 250, 0, {P::ECON_CLB, P::ECON_DES}},
    {{62, 85}, 250, 0, {P::ECON_CRZ}},
    {{215, 85}, 97, 0, {P::TAKEOFF_REF}},
    {{215, 110}, 97, 0, {P::TAKEOFF_REF}},
    {{215, 135}, 97, 0, {P::TAKEOFF_REF}},
    {{215, 60}, 97, 0, {P::APPROACH_REF}},
    {{215, 85}, 97, 0, {P::APPROACH_REF}},
    {{215, 110}, 97, 0, {P::APPROACH_REF}},
    {{62, 60}, 250, 0, {P::PROGRESS}},
    {{222, 60}, 90, 0, {P::PROGRESS}},
    {{217, 60}, 95, 0, {P::TAKEOFF_REF}},  // and only with power
};

bool shown_on(const LineDeclaration& line, Page page) {
    for (Page p : line.pages)
        if (p == page) return true;
    return false;
}

TEST_F(CduDisplayTest, ChainOfImagesAndIcons) {
    struct Case {
        int position;
        const char* name;
        int32_t kind;
        int32_t resource;
        PIXPOINT at;
    };
    const Case cases[] = {
        {1, "bezel", ELEMENT_TYPE_STATIC_IMAGE, 0x100, {0, 0}},
        {2, "page_init_ref_index", ELEMENT_TYPE_ICON, 0x3900, {54, 38}},
        {3, "page_approach_ref", ELEMENT_TYPE_ICON, 0x4000, {54, 38}},
        {4, "page_takeoff_ref", ELEMENT_TYPE_ICON, 0x4100, {54, 38}},
        {5, "page_perf_init", ELEMENT_TYPE_ICON, 0x4200, {54, 38}},
        {6, "page_pos_init", ELEMENT_TYPE_ICON, 0x4300, {54, 38}},
        {7, "page_progress", ELEMENT_TYPE_ICON, 0x4400, {54, 38}},
        {8, "page_ident", ELEMENT_TYPE_ICON, 0x4500, {54, 38}},
        {9, "page_econ_clb", ELEMENT_TYPE_ICON, 0x4600, {54, 38}},
        {10, "page_econ_crz", ELEMENT_TYPE_ICON, 0x4700, {54, 38}},
        {11, "page_econ_des", ELEMENT_TYPE_ICON, 0x4800, {54, 38}},
        {43, T_PATCH, ELEMENT_TYPE_ICON, 0x4901, {54, 38}},
        {CHAIN_LENGTH, SCREEN_COVER, ELEMENT_TYPE_ICON, 0x5000, {0, 0}},
    };
    // An assert, because the lookups by position below need a chain of this length.
    ASSERT_EQ(int(panel().elements(g()).size()), CHAIN_LENGTH);
    EXPECT_EQ(element(CHAIN_LENGTH).next_element, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Other tests find the T patch and the screen cover by name through at(), so the names are
        // tied to positions here.
        EXPECT_EQ(at(c.name), c.position);
        const ELEMENT_HEADER& e = element(c.position);
        EXPECT_EQ(e.element_type, c.kind);
        EXPECT_EQ(e.resource_id, c.resource);
        EXPECT_EQ(e.position.x, c.at.x);
        EXPECT_EQ(e.position.y, c.at.y);
        // The hidden flag is masked out because it may change while the gauge runs; the other
        // flags must be as declared.
        EXPECT_EQ(e.image_flags & ~IMAGE_FLAG_HIDDEN, IMAGE_FLAGS_DEFAULT);
        // The bezel is a static image, and the cast below is only right for an icon.
        if (c.kind != ELEMENT_TYPE_ICON) continue;
        const auto& icon = reinterpret_cast<const ELEMENT_ICON&>(e);
        EXPECT_EQ(icon.switch_type, ICON_SWITCH_TYPE_STEP_TO);
        EXPECT_EQ(icon.switch_count, 2);
        EXPECT_NE(icon.update_cb, nullptr);
    }
}

// The host names the page shown by the titles of the page images: each page
// once, on the image its own page shows, and no other element has a title.
TEST_F(CduDisplayTest, EachPageImageIsTitledWithItsPage) {
    const std::vector<panelhost::TitledElement> titled = panelhost::titled_elements(panelhost::element_list_of(panel().gauge(g())));
    // Together with one match per page below, this count leaves no room for a title on any other
    // element.
    ASSERT_EQ(int(titled.size()), PAGE_COUNT);
    for (Page page : all_pages()) {
        SCOPED_TRACE(page_name(page));
        go_to(page);
        int shown = 0;
        for (const panelhost::TitledElement& e : titled) {
            const bool own = e.title == page_name(page);
            EXPECT_EQ(value(GAUGE, e.position), own ? 1.0 : 0.0) << e.title;
            shown += own;
        }
        // Zero would mean that the page has no titled image, two that a title is used twice.
        EXPECT_EQ(shown, 1);
    }
}

TEST_F(CduDisplayTest, EveryLineAsDeclared) {
    for (int n = 1; n <= LINE_COUNT; ++n) {
        SCOPED_TRACE(::testing::Message() << "line " << n);
        const LineDeclaration& want = line_declarations[n - 1];
        const ELEMENT_HEADER& e = element(line_element(n));
        // The cast to ELEMENT_STRING below depends on this type, so a mismatch ends the test.
        ASSERT_EQ(e.element_type, ELEMENT_TYPE_STRING);
        const auto& line = reinterpret_cast<const ELEMENT_STRING&>(e);
        EXPECT_EQ(e.resource_id, RESOURCE_NONE);
        EXPECT_EQ(e.position.x, want.position.x);
        EXPECT_EQ(e.position.y, want.position.y);
        EXPECT_EQ(line.img_size.x, want.width);
        EXPECT_EQ(line.img_size.y, 18);
        EXPECT_EQ(line.source_var[0].id, want.token);
        EXPECT_EQ(line.source_var[1].id, 0);
        EXPECT_EQ(line.source_var[2].id, 0);
        EXPECT_EQ(line.fg_color, n <= 5 ? 0x31FF14u : 0x31FF28u);
        EXPECT_EQ(line.bg_color, 0u);
        EXPECT_EQ(line.hilite_color, 0u);
        EXPECT_STREQ(line.font_face, "Courier New");
        EXPECT_EQ(line.font_weight, 100);
        EXPECT_EQ(line.font_charset, 1);
        EXPECT_EQ(line.font_size, 0);
        EXPECT_EQ(line.draw_text_flags, 0x4240u);
        EXPECT_EQ(e.image_flags & ~IMAGE_FLAG_HIDDEN, IMAGE_FLAGS_DEFAULT);
    }
}

TEST_F(CduDisplayTest, EachLineShowsOnlyOnItsPages) {
    for (Page page : all_pages()) {
        SCOPED_TRACE(page_name(page));
        go_to(page);
        for (int n = 1; n <= LINE_COUNT; ++n)
            EXPECT_EQ(line_hidden(n), !shown_on(line_declarations[n - 1], page)) << "line " << n;
        for (int p = 0; p < PAGE_COUNT; ++p)
            EXPECT_EQ(value(GAUGE, page_image(Page(p))), Page(p) == page ? 1.0 : 0.0) << page_name(Page(p));
        // These two names follow the page in both directions: 1 on their own page and back to 0 on
        // each of the others.
        EXPECT_EQ(published("to"), page == Page::TAKEOFF_REF ? 1 : 0);
        EXPECT_EQ(published("app"), page == Page::APPROACH_REF ? 1 : 0);
    }
}

TEST_F(CduDisplayTest, HiddenLinesKeepPrinting) {
    set(FUEL_WEIGHT, 12300);
    cycle();
    ASSERT_EQ(shown_page(), Page::INIT_REF_INDEX);
    EXPECT_TRUE(line_hidden(1));
    EXPECT_EQ(line_text(1), "12.3");
    EXPECT_EQ(line_text(17), "182.3");
    EXPECT_EQ(line_text(33), "1.46");
}

TEST_F(CduDisplayTest, TakeoffRefAtGrossWeight185) {
    struct Case {
        Key key;
        const char* flaps;
        const char* v1;
        const char* vr;
        const char* v2;
    };
    // The rows build on each other: from the starting flaps of 15 one press down gives 5, and two
    // presses up give 15 and then 20. Reordering them would change the expected speeds.
    const Case cases[] = {
        {Key::FLAPS_DOWN, " 5", "135", "138", "143"},
        {Key::FLAPS_UP, "15", "129", "132", "137"},
        {Key::FLAPS_UP, "20", "123", "126", "131"},
    };
    set(FUEL_WEIGHT, 15000);
    go_to(Page::TAKEOFF_REF);
    EXPECT_EQ(line_text(17), "185.0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flaps);
        press(c.key);
        cycle();
        EXPECT_EQ(line_text(18), c.flaps);
        EXPECT_EQ(line_text(25), c.v1);
        EXPECT_EQ(line_text(26), c.vr);
        EXPECT_EQ(line_text(27), c.v2);
        // std::stoi skips leading blanks, so a padded text such as " 5" for the flaps compares as
        // the number 5.
        EXPECT_EQ(published("fmcv1"), std::stoi(c.v1));
        EXPECT_EQ(published("fmcvr"), std::stoi(c.vr));
        EXPECT_EQ(published("fmcv2"), std::stoi(c.v2));
        EXPECT_EQ(published("fmcflaps"), std::stoi(c.flaps));
    }
}

TEST_F(CduDisplayTest, ShownTakeoffSpeedsFollowTheWeightOnEveryPage) {
    set(FUEL_WEIGHT, 15000);
    go_to(Page::TAKEOFF_REF);
    press(Key::FLAPS_DOWN);
    // Leaves the takeoff page before the weight changes, so the new speeds must come from lines
    // that are hidden.
    go_to(Page::PROGRESS);
    set(FUEL_WEIGHT, 30000);  // 200
    cycle();
    EXPECT_TRUE(line_hidden(25));
    // At flaps 5 the weight went from 185 to 30 + 170 = 200, which raises V1 from 135 to 139.
    EXPECT_EQ(published("fmcv1"), 139);
    EXPECT_EQ(published("fmcvr"), 142);
    EXPECT_EQ(published("fmcv2"), 146);
}

TEST_F(CduDisplayTest, GrossWeightLinesShowOneDecimalOfTheFuel) {
    set(FUEL_WEIGHT, 15550);
    go_to(Page::APPROACH_REF);
    // The float nearest 185.55 is about 185.550003, just above the half, so one decimal prints
    // 185.6.
    EXPECT_EQ(line_value(3), double(185.55f));
    EXPECT_EQ(line_text(3), "185.6");
    EXPECT_EQ(line_text(17), "185.6");
    EXPECT_EQ(published("v1"), 129) << "the band takes the truncated weight";
}

TEST_F(CduDisplayTest, ValuesAreShownAtFloatPrecision) {
    struct Case {
        int line;
        Page page;
        int32_t token;
        double token_value;
        double shown;
        const char* text;
    };
    const Case cases[] = {
        {1, P::PERF_INIT, FUEL_WEIGHT, 12345.678, double(float(12.345678)), "12.3"},
        {12, P::PROGRESS, FUEL_WEIGHT, 12345.678, double(float(12.345678)), "12.3"},
        {13, P::PROGRESS, FUEL_WEIGHT, 12345.678, double(float(12.545678)), "12.5"},
        {8, P::PROGRESS, WIND_DIRECTION, 7.4, double(7.4f), "007"},
        {9, P::PROGRESS, WIND_SPEED, 5.0, 5.0, "05"},
        {10, P::PROGRESS, OUTSIDE_TEMP, -5.4, double(-5.4f), " -5"},
        {19, P::ECON_CRZ, WIND_DIRECTION, 270.0, 270.0, "270"},
        {20, P::ECON_CRZ, WIND_SPEED, 45.2, double(45.2f), "45"},
        {21, P::POS_INIT, GMT_HOUR, 7.0, 7.0, "07:"},
        {22, P::POS_INIT, GMT_MINUTE, 5.0, 5.0, "05"},
        {10, P::PROGRESS, OUTSIDE_TEMP, 1e300, INFINITY, "inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "line " << c.line);
        set(c.token, c.token_value);
        go_to(c.page);
        EXPECT_EQ(line_value(c.line), c.shown);
        EXPECT_EQ(line_text(c.line), c.text);
        // Holds only if the row names a page its line is declared for; line_declarations has the
        // list.
        EXPECT_FALSE(line_hidden(c.line));
    }
}

TEST_F(CduDisplayTest, PerfInitConstants) {
    go_to(Page::PERF_INIT);
    // 4.8 has no exact float, so the expected value takes the same rounding; 20 is exact and needs
    // none.
    EXPECT_EQ(line_value(4), double(4.8f));
    EXPECT_EQ(line_text(4), "4.8");
    EXPECT_EQ(line_value(5), 20.0);
    EXPECT_EQ(line_text(5), "20");
    EXPECT_EQ(line_text(2), "170.0");
    EXPECT_EQ(line_text(6), "35000");
}

TEST_F(CduDisplayTest, CrossWindPrintsTenLess) {
    struct Case {
        double feet_per_second;
        double shown;
        const char* text;
    };
    // The input is scaled by about 0.68, its magnitude is cut to a whole number, and 10 is taken
    // off. So 44 gives 30 and then 20, and 1000 gives 681.8, then 681 and 671. In the wrapping
    // rows -2147483648 less 10 comes round to 2147483638.
    const Case cases[] = {
        {6.0, -6, " -6"},   // 4.09 knots
        {-6.0, -6, " -6"},  // the magnitude
        {0.0, -10, "-10"},
        {1.4, -10, "-10"},  // 0.95 truncates to 0
        {44.0, 20, " 20"},
        {1000.0, 671, "671"},
        // Past the 32-bit range the crosswind holds the most negative integer,
        // and ten less wraps round to the top as the 32-bit arithmetic does.
        {1e12, 2147483638, "2147483638"},
        {-1e12, 2147483638, "2147483638"},
        {std::nan(""), 2147483638, "2147483638"},
    };
    go_to(Page::PROGRESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feet_per_second);
        set(CROSSWIND, c.feet_per_second);
        cycle();
        EXPECT_EQ(line_value(32), c.shown);
        EXPECT_EQ(line_text(32), c.text);
        EXPECT_FALSE(line_hidden(32));
    }
}

TEST_F(CduDisplayTest, TPatchFollowsTheWindOnProgressOnly) {
    struct Case {
        Page page;
        int32_t groundspeed;
        double state;
    };
    // On PROGRESS the patch is 0 from a groundspeed of 533 upwards. The other pages need 1 even at
    // 600, where PROGRESS would have 0.
    const Case cases[] = {
        {P::PROGRESS, 600, 0},      {P::PROGRESS, 533, 0},     {P::PROGRESS, 500, 1},
        {P::TAKEOFF_REF, 600, 1},   {P::INIT_REF_INDEX, 600, 1}, {P::ECON_CRZ, 600, 1},
        {P::APPROACH_REF, 500, 1},
    };
    set(MACH, 16384);
    set(OUTSIDE_TEMP, 15);  // 533 knots true
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << page_name(c.page) << " " << c.groundspeed);
        set_switch("groundspeed", c.groundspeed);
        go_to(c.page);
        EXPECT_EQ(value(GAUGE, at(T_PATCH)), c.state);
        // The patch does its work through its state alone; the hidden flag stays clear in both
        // states.
        EXPECT_FALSE(hidden(GAUGE, at(T_PATCH)));
    }
}

TEST_F(CduDisplayTest, MaxEprNeedsPowerExactlyOne) {
    struct Case {
        Page page;
        int32_t power;
        bool shown;
    };
    // The last row repeats the first to show that the line comes back after power was off and
    // after other pages.
    const Case cases[] = {
        {P::TAKEOFF_REF, 1, true}, {P::TAKEOFF_REF, 0, false}, {P::TAKEOFF_REF, 2, false},
        {P::TAKEOFF_REF, -1, false}, {P::PERF_INIT, 1, false}, {P::TAKEOFF_REF, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << page_name(c.page) << " power " << c.power);
        set_switch("power", c.power);
        go_to(c.page);
        EXPECT_EQ(line_hidden(33), !c.shown);
        // Value and text are the same in each row, so power and page decide only whether the line
        // is visible.
        EXPECT_EQ(line_value(33), double(1.46f));
        EXPECT_EQ(line_text(33), "1.46");
    }
}

TEST_F(CduDisplayTest, ScreenCoverTakesTheLivePowerValue) {
    for (int32_t power : {0, 1, 2, -3, 1}) {
        SCOPED_TRACE(power);
        set_switch("power", power);
        panel().walk_elements(g());  // no update in between: the cover reads the switch itself
        // The raw value reaches the icon, neither clamped nor turned into 0 or 1: 2 and -3 come
        // through although the icon has two states.
        EXPECT_EQ(value(GAUGE, at(SCREEN_COVER)), power);
        EXPECT_FALSE(hidden(GAUGE, at(SCREEN_COVER)));
    }
}

TEST_F(CduDisplayTest, EconLinesBeforeAnyBandMatch) {
    set(ALTITUDE, 36000);
    for (Page page : {P::ECON_CLB, P::ECON_CRZ, P::ECON_DES}) {
        SCOPED_TRACE(page_name(page));
        go_to(page);
        EXPECT_EQ(line_text(23), "290/.000");
        EXPECT_EQ(line_text(24), ".0");
        // The text above is not a print of this value, so both have to be checked.
        EXPECT_EQ(line_value(23), 0.0);
    }
}

TEST_F(CduDisplayTest, NegativeEntriesPrintWithTheirSign) {
    go_to(Page::PERF_INIT);
    // One press is 1000 feet, so 36 presses take 35000 to -1000. One ZFW press is 1, so 171 of
    // them take 170 to -1. Neither entry stops at zero.
    press(Key::PERF_CRZ_ALT_DOWN, 36);
    press(Key::ZFW_DOWN, 171);
    cycle();
    EXPECT_EQ(line_text(6), "-1000");
    EXPECT_EQ(line_text(2), "-1.0");
    go_to(Page::ECON_CLB);
    EXPECT_EQ(line_text(7), "-1000");
}

}  // namespace
}  // namespace cdutest
