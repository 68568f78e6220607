/*
 * Drives the qcdu gauge as a user does: it turns a key into a click at the middle of its area,
 * runs a cycle, and reads the outcome from element values or published names. restart() must come
 * first, because it loads the panel and fills the element list that the name and title lookups
 * search. Clicks go straight to the panel, but what the elements show is current only after a
 * cycle, so the page and ZFW helpers run one before they check. Two static tables are indexed by
 * the Page and Key enums and must keep their order.
 */
#include "cdu_fixture.h"

#include <stdexcept>

namespace cdutest {

const char* page_name(Page page) {
    // Indexed by the enum's number, so the order must match Page: ECON_CLB is 7 and gives "ECON
    // CLB". page_image() also compares these strings with the titles of the images, so the
    // spelling matters too.
    static const char* const names[] = {"INIT/REF INDEX", "APPROACH REF", "TAKEOFF REF", "PERF INIT", "POS INIT",
                                        "PROGRESS",       "IDENT",        "ECON CLB",    "ECON CRZ",  "ECON DES"};
    return names[int(page)];
}

std::vector<Page> all_pages() {
    std::vector<Page> pages;
    for (int p = 0; p < PAGE_COUNT; ++p) pages.push_back(Page(p));
    return pages;
}

const std::vector<KeyArea>& key_areas() {
    static const std::vector<KeyArea> areas = {
        {Key::PROG, "PROG", {192, 262, 35, 22}, CURSOR_HAND},
        {Key::MENU, "MENU", {37, 232, 34, 23}, CURSOR_HAND},
        {Key::LSK_6L, "6L", {5, 180, 17, 16}, CURSOR_HAND},
        {Key::LSK_2L, "2L", {4, 84, 18, 14}, CURSOR_HAND},
        {Key::LSK_3L, "3L", {5, 108, 17, 15}, CURSOR_HAND},
        {Key::LSK_4L, "4L", {5, 133, 17, 14}, CURSOR_HAND},
        {Key::LSK_5L, "5L", {5, 156, 17, 16}, CURSOR_HAND},
        {Key::LSK_6R, "6R", {288, 182, 19, 15}, CURSOR_HAND},
        {Key::ZFW_DOWN, "ZFW down", {54, 113, 23, 13}, CURSOR_DOWNARROW},
        {Key::ZFW_UP, "ZFW up", {78, 113, 22, 13}, CURSOR_UPARROW},
        {Key::PERF_CRZ_ALT_DOWN, "PERF INIT CRZ ALT down", {215, 61, 27, 14}, CURSOR_DOWNARROW},
        {Key::PERF_CRZ_ALT_UP, "PERF INIT CRZ ALT up", {241, 59, 23, 18}, CURSOR_UPARROW},
        {Key::ECON_CRZ_ALT_DOWN, "ECON CRZ ALT down", {54, 61, 21, 14}, CURSOR_DOWNARROW},
        {Key::ECON_CRZ_ALT_UP, "ECON CRZ ALT up", {76, 61, 25, 15}, CURSOR_UPARROW},
        {Key::LSK_1L, "1L", {4, 58, 18, 15}, CURSOR_HAND},
        {Key::CLB, "CLB", {116, 234, 30, 20}, CURSOR_HAND},
        {Key::CRZ, "CRZ", {155, 233, 31, 20}, CURSOR_HAND},
        {Key::DES, "DES", {194, 233, 31, 21}, CURSOR_HAND},
        {Key::FUEL_USED, "FUEL USED", {123, 129, 77, 8}, CURSOR_NONE},
        {Key::FLAPS_UP, "FLAPS up", {150, 78, 24, 22}, CURSOR_UPARROW},
        {Key::FLAPS_DOWN, "FLAPS down", {132, 77, 20, 23}, CURSOR_DOWNARROW},
    };
    return areas;
}

// Relies on row n of the table holding the key numbered n. LSK_2L is 3 and takes the fourth row,
// "2L".
const KeyArea& area(Key key) { return key_areas()[size_t(key)]; }

void CduTest::restart() {
    load({GAUGE});
    // Taken after the load, since load() replaces the panel that the list is read from.
    elements_ = panelhost::element_list_of(panel().gauge(g()));
    set_switch("power", 1);
    set_switch("vf", 1);
    cycle();
    // Drops the events of loading and of the first cycle, so sounds() reports only what a test
    // causes.
    take_events();
}

void CduTest::press(Key key, int times) {
    const KeyArea& a = area(key);
    // For PROG, {192, 262, 35, 22}, this gives 192 + 17 = 209 and 262 + 11 = 273.
    const int32_t x = a.box.x + a.box.w / 2, y = a.box.y + a.box.h / 2;
    // Entry 0 of the mouse table is the parent frame, so the keys start at 1.
    const MOUSERECT* expected = &panel().gauge(g()).header().mouse_rect[1 + int(key)];
    ASSERT_EQ(panel().hit_test(g(), x, y), expected) << a.name << " at " << x << "," << y;
    // No cycle runs between the clicks. A failed assertion leaves only this helper, and the
    // calling test goes on.
    for (int i = 0; i < times; ++i) ASSERT_TRUE(panel().click(g(), x, y)) << a.name;
}

void CduTest::go_to(Page page) {
    switch (page) {
    case Page::PROGRESS: press(Key::PROG); break;
    case Page::ECON_CLB: press(Key::CLB); break;
    case Page::ECON_CRZ: press(Key::CRZ); break;
    case Page::ECON_DES: press(Key::DES); break;
    default:
        // The remaining pages are reached from the index by its left line keys, so MENU comes
        // first whatever page is showing. For INIT_REF_INDEX itself no second key follows.
        press(Key::MENU);
        if (page == Page::IDENT) press(Key::LSK_1L);
        if (page == Page::POS_INIT) press(Key::LSK_2L);
        if (page == Page::PERF_INIT) press(Key::LSK_3L);
        if (page == Page::TAKEOFF_REF) press(Key::LSK_4L);
        if (page == Page::APPROACH_REF) press(Key::LSK_5L);
        break;
    }
    cycle();
    ASSERT_EQ(shown_page(), page) << "could not reach " << page_name(page);
}

int CduTest::at(std::string_view name) const {
    const int position = elements_.position(name);
    // Position 0 means the name is not in the list.
    if (position == 0) throw std::runtime_error(std::string(GAUGE) + " has no element named " + std::string(name));
    return position;
}

int CduTest::page_image(Page page) const {
    for (const panelhost::TitledElement& e : panelhost::titled_elements(elements_))
        if (e.title == page_name(page)) return e.position;
    throw std::runtime_error(std::string(GAUGE) + " has no page image titled " + page_name(page));
}

std::optional<Page> CduTest::shown_page() const {
    std::optional<Page> shown;
    int count = 0;
    for (int p = 0; p < PAGE_COUNT; ++p) {
        if (value(GAUGE, page_image(Page(p))) == 1.0) {
            shown = Page(p);
            ++count;
        }
    }
    // With no icon at 1.0, or with two, the answer is nullopt, which compares unequal to every
    // Page and so fails a caller's comparison.
    return count == 1 ? shown : std::nullopt;
}

void CduTest::enter_zfw(int32_t target) {
    go_to(Page::PERF_INIT);
    // go_to() has just run a cycle, so the line is current. From 170 a target of 173 takes three
    // clicks up; a target equal to the present value takes none.
    const int32_t now = int32_t(line_value(2));
    if (target < now) press(Key::ZFW_DOWN, now - target);
    if (target > now) press(Key::ZFW_UP, target - now);
    cycle();
    ASSERT_EQ(line_value(2), target);
}

int32_t CduTest::published(const std::string& name) const {
    const std::optional<int32_t> v = panel_->registry().value(name);
    // EXPECT, because a fatal assertion cannot be used in a function that returns a value.
    EXPECT_TRUE(v.has_value()) << name << " is not published";
    return v.value_or(INT32_MIN);
}

std::vector<std::string> CduTest::sounds() {
    std::vector<std::string> paths;
    // Takes the whole event list, so events of other kinds are discarded as well and a second call
    // returns only newer sounds.
    for (const panelhost::Event& e : take_events())
        if (e.kind == "sound") paths.push_back(e.detail);
    return paths;
}

}  // namespace cdutest
