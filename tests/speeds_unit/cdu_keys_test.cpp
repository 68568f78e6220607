// The bezel's mouse areas: the table as declared, page turning, the entries
// and the flap selection.
#include <map>

#include "cdu_fixture.h"

namespace cdutest {
namespace {

using P = Page;

class CduKeysTest : public CduTest {
protected:
    // The pointer belongs to the currently loaded panel, so fetch it again after a restart().
    const MOUSERECT* mouse_table() { return panel().gauge(g()).header().mouse_rect; }
};

// The entries that frame the key areas have an empty box, no cursor, no flags and no handler; only
// their type differs.
void expect_frame_entry(const MOUSERECT& rect, int32_t kind) {
    EXPECT_EQ(rect.rect_type, kind);
    EXPECT_EQ(rect.relative_box.x, 0);
    EXPECT_EQ(rect.relative_box.y, 0);
    EXPECT_EQ(rect.relative_box.w, 0);
    EXPECT_EQ(rect.relative_box.h, 0);
    EXPECT_EQ(rect.cursor, CURSOR_NONE);
    EXPECT_EQ(rect.mouse_flags, 0u);
    EXPECT_EQ(rect.mouse_function, nullptr);
}

TEST_F(CduKeysTest, MouseTableAsDeclared) {
    const MOUSERECT* table = mouse_table();
    // The table is laid out as the parent at 0, the keys at 1 to 21, the end of the parent at 22
    // and the end of the list at 23.
    expect_frame_entry(table[0], MOUSE_RECT_PARENT);
    for (const KeyArea& a : key_areas()) {
        SCOPED_TRACE(a.name);
        const MOUSERECT& rect = table[1 + int(a.key)];
        EXPECT_EQ(rect.rect_type, MOUSE_RECT_CHILD);
        EXPECT_EQ(rect.relative_box.x, a.box.x);
        EXPECT_EQ(rect.relative_box.y, a.box.y);
        EXPECT_EQ(rect.relative_box.w, a.box.w);
        EXPECT_EQ(rect.relative_box.h, a.box.h);
        EXPECT_EQ(rect.cursor, a.cursor);
        EXPECT_EQ(rect.help_id, 0);
        EXPECT_EQ(rect.mouse_flags, MOUSE_LEFTSINGLE);
        EXPECT_EQ(rect.event_id, 0u);
        EXPECT_NE(rect.mouse_function, nullptr);
        EXPECT_EQ(rect.api_data, nullptr);
    }
    // Compares each pair of the 21 handlers once, 210 pairs, so two areas that share a function
    // are reported with both indexes.
    for (int i = 1; i <= KEY_COUNT; ++i)
        for (int j = 1; j < i; ++j) EXPECT_NE(table[i].mouse_function, table[j].mouse_function) << i << " " << j;
    expect_frame_entry(table[1 + KEY_COUNT], MOUSE_RECT_END_PARENT);
    expect_frame_entry(table[2 + KEY_COUNT], MOUSE_RECT_EOL);
}

TEST_F(CduKeysTest, EveryHandlerReturnsFalse) {
    for (Page page : all_pages()) {
        for (const KeyArea& a : key_areas()) {
            // Repeated for each key, because the handler called before may have turned the page.
            go_to(page);
            PIXPOINT point{1, 1};
            const MOUSERECT& rect = mouse_table()[1 + int(a.key)];
            // Calls the handler directly instead of through click(), which makes its own return
            // value visible.
            EXPECT_EQ(rect.mouse_function(&point, MOUSE_LEFTSINGLE), 0) << a.name << " on " << page_name(page);
        }
    }
}

TEST_F(CduKeysTest, ClicksOutsideEveryAreaDoNothing) {
    go_to(P::PERF_INIT);
    // The last point lies one pixel left of the ZFW down area, which starts at x = 54. The third
    // is beyond the right edge of 6R (288 + 19 = 307) and below PROG (262 + 22 = 284).
    for (PIXPOINT at : {PIXPOINT{0, 0}, PIXPOINT{150, 150}, PIXPOINT{309, 287}, PIXPOINT{-5, 90}, PIXPOINT{53, 113}}) {
        SCOPED_TRACE(::testing::Message() << at.x << "," << at.y);
        EXPECT_FALSE(panel().click(g(), at.x, at.y));
        cycle();
        EXPECT_EQ(shown_page(), P::PERF_INIT);
        // 170 is the ZFW the gauge starts with, so a stray step would show here.
        EXPECT_EQ(line_value(2), 170);
    }
}

// The transitions of the bezel; every other combination leaves the page.
const std::map<std::pair<P, Key>, P>& transitions() {
    // Holds 62 entries: five keys that work from all ten pages, five line keys on the index, five
    // ways back by 6L and two forward by 6R. A new transition must be added here, or
    // EveryKeyOnEveryPage expects the page to stay.
    static const std::map<std::pair<P, Key>, P> table = [] {
        std::map<std::pair<P, Key>, P> t;
        for (Page from : all_pages()) {
            t[{from, Key::MENU}] = P::INIT_REF_INDEX;
            t[{from, Key::PROG}] = P::PROGRESS;
            t[{from, Key::CLB}] = P::ECON_CLB;
            t[{from, Key::CRZ}] = P::ECON_CRZ;
            t[{from, Key::DES}] = P::ECON_DES;
        }
        t[{P::INIT_REF_INDEX, Key::LSK_1L}] = P::IDENT;
        t[{P::INIT_REF_INDEX, Key::LSK_2L}] = P::POS_INIT;
        t[{P::INIT_REF_INDEX, Key::LSK_3L}] = P::PERF_INIT;
        t[{P::INIT_REF_INDEX, Key::LSK_4L}] = P::TAKEOFF_REF;
        t[{P::INIT_REF_INDEX, Key::LSK_5L}] = P::APPROACH_REF;
        for (Page from : {P::IDENT, P::POS_INIT, P::PERF_INIT, P::TAKEOFF_REF, P::APPROACH_REF})
            t[{from, Key::LSK_6L}] = P::INIT_REF_INDEX;
        t[{P::IDENT, Key::LSK_6R}] = P::POS_INIT;
        t[{P::PERF_INIT, Key::LSK_6R}] = P::TAKEOFF_REF;
        return t;
    }();
    return table;
}

TEST_F(CduKeysTest, EveryKeyOnEveryPage) {
    for (Page from : all_pages()) {
        for (const KeyArea& a : key_areas()) {
            SCOPED_TRACE(::testing::Message() << a.name << " on " << page_name(from));
            go_to(from);
            press(a.key);
            cycle();
            const auto it = transitions().find({from, a.key});
            // A pair that is not in the table must leave the page as it was.
            EXPECT_EQ(shown_page(), it == transitions().end() ? from : it->second);
        }
    }
}

TEST_F(CduKeysTest, TwoClicksActTwice) {
    go_to(P::PERF_INIT);
    // The six clicks all come before a single cycle, so each must act at once. ZFW goes from 170
    // to 172, the first 6R turns the page in time for the flap keys, and flaps go from 15 to 20
    // and stay there on the second click.
    press(Key::ZFW_UP, 2);
    press(Key::LSK_6R, 2);  // to TAKEOFF REF, where 6R does nothing
    press(Key::FLAPS_UP, 2);
    cycle();
    EXPECT_EQ(line_value(2), 172);
    EXPECT_EQ(shown_page(), P::TAKEOFF_REF);
    EXPECT_EQ(line_value(18), 20);
}

TEST_F(CduKeysTest, FlapsStepOneDetentPerClick) {
    struct Case {
        Key key;
        int32_t flaps;
    };
    // The detents are 5, 15 and 20, starting from 15. Each case continues from the one before, and
    // the repeated 20 and 5 show that a click at either end changes nothing.
    const Case cases[] = {
        {Key::FLAPS_UP, 20},   {Key::FLAPS_UP, 20},   {Key::FLAPS_DOWN, 15}, {Key::FLAPS_DOWN, 5},
        {Key::FLAPS_DOWN, 5},  {Key::FLAPS_UP, 15},   {Key::FLAPS_UP, 20},   {Key::FLAPS_UP, 20},
    };
    go_to(P::TAKEOFF_REF);
    ASSERT_EQ(line_value(18), 15);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.key == Key::FLAPS_UP ? "up to " : "down to ") << c.flaps);
        press(c.key);
        cycle();
        EXPECT_EQ(line_value(18), c.flaps);
        // The displayed line and the published name must agree after each step.
        EXPECT_EQ(published("fmcflaps"), c.flaps);
    }
}

TEST_F(CduKeysTest, FlapArrowsWorkOnlyOnTakeoffRef) {
    for (Page page : all_pages()) {
        if (page == P::TAKEOFF_REF) continue;
        SCOPED_TRACE(page_name(page));
        go_to(page);
        press(Key::FLAPS_UP);
        press(Key::FLAPS_DOWN);
        // The second down click is needed: with one up and one down, working arrows would go 15,
        // 20, 15 and look idle. With two they would end at 5.
        press(Key::FLAPS_DOWN);
        cycle();
        EXPECT_EQ(line_value(18), 15);
    }
}

TEST_F(CduKeysTest, EntriesStepOnlyOnTheirPages) {
    struct Case {
        Page page;
        Key key;
        int32_t zfw_step;
        int32_t crz_alt_step;
    };
    std::vector<Case> cases;
    for (Page page : all_pages()) {
        // Cruise altitude can be stepped from PERF INIT and from ECON CLB and ECON CRZ, by a
        // separate pair of arrows for each kind of page. ECON DES is left out on purpose of the
        // table: nothing steps there.
        const bool perf = page == P::PERF_INIT, econ = page == P::ECON_CLB || page == P::ECON_CRZ;
        cases.push_back({page, Key::ZFW_DOWN, perf ? -1 : 0, 0});
        cases.push_back({page, Key::ZFW_UP, perf ? 1 : 0, 0});
        cases.push_back({page, Key::PERF_CRZ_ALT_DOWN, 0, perf ? -1000 : 0});
        cases.push_back({page, Key::PERF_CRZ_ALT_UP, 0, perf ? 1000 : 0});
        cases.push_back({page, Key::ECON_CRZ_ALT_DOWN, 0, econ ? -1000 : 0});
        cases.push_back({page, Key::ECON_CRZ_ALT_UP, 0, econ ? 1000 : 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << area(c.key).name << " on " << page_name(c.page));
        go_to(c.page);
        // Read after go_to() has run a cycle. The panel is not reloaded between cases, so the
        // steps add up and only the difference from these values can be checked.
        const double zfw = line_value(2), crz_alt = line_value(6);
        press(c.key);
        cycle();
        EXPECT_EQ(line_value(2), zfw + c.zfw_step);
        EXPECT_EQ(line_value(6), crz_alt + c.crz_alt_step);
        EXPECT_EQ(line_value(7), line_value(6));
    }
}

TEST_F(CduKeysTest, EntriesHaveNoLimits) {
    go_to(P::PERF_INIT);
    press(Key::ZFW_DOWN, 400);
    press(Key::PERF_CRZ_ALT_UP, 100);
    cycle();
    // 170 - 400 = -230, and 35000 + 100 * 1000 = 135000.
    EXPECT_EQ(line_value(2), -230);
    EXPECT_EQ(line_value(6), 135000);
    EXPECT_EQ(published("v1"), 106) << "a negative weight takes the lowest band";
    go_to(P::ECON_CRZ);
    press(Key::ECON_CRZ_ALT_DOWN, 200);
    cycle();
    // Starts from the 135000 left above: 135000 - 200 * 1000 = -65000.
    EXPECT_EQ(line_value(7), -65000);
    EXPECT_EQ(line_text(7), "-65000");
}

TEST_F(CduKeysTest, KeysActWhileUnpowered) {
    set_switch("power", 0);
    cycle();
    EXPECT_EQ(value(GAUGE, at(SCREEN_COVER)), 0.0);
    press(Key::MENU);
    press(Key::LSK_3L);
    press(Key::ZFW_UP, 3);
    press(Key::PERF_CRZ_ALT_DOWN);
    press(Key::LSK_6R);
    press(Key::FLAPS_DOWN);
    cycle();
    EXPECT_EQ(shown_page(), P::TAKEOFF_REF);
    EXPECT_EQ(line_value(2), 173);
    EXPECT_EQ(line_value(6), 34000);
    EXPECT_EQ(line_value(18), 5);
    EXPECT_FALSE(line_hidden(18));
    EXPECT_TRUE(line_hidden(33)) << "MAX EPR waits for power";
    set_switch("power", 1);
    cycle();
    EXPECT_EQ(value(GAUGE, at(SCREEN_COVER)), 1.0);
    EXPECT_FALSE(line_hidden(33));
    EXPECT_EQ(shown_page(), P::TAKEOFF_REF);
}

}  // namespace
}  // namespace cdutest
