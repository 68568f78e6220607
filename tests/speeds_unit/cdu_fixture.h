// The speeds unit as the panel loads it: elements by name, pages, keys with
// their boxes, and a fixture that has already run the first cycle with the
// display powered, so the start values are stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "element_names.h"
#include "panel_fixture.h"
#include "token_catalogue.h"

namespace cdutest {

inline const char* const GAUGE = "qcdu";

// Elements by their names in the gauge's chain.
inline const char* const T_PATCH = "t_patch";
inline const char* const SCREEN_COVER = "screen_cover";
constexpr int CHAIN_LENGTH = 46;

// Lines 1-31 follow the page icons; the T patch sits between lines 31 and 32.
constexpr int LINE_COUNT = 33;
constexpr int line_element(int line) { return line <= 31 ? 11 + line : 12 + line; }

// In the order of the page images in the chain; each image's title is its
// page's name.
enum class Page {
    INIT_REF_INDEX, APPROACH_REF, TAKEOFF_REF, PERF_INIT, POS_INIT, PROGRESS, IDENT, ECON_CLB, ECON_CRZ, ECON_DES,
};
constexpr int PAGE_COUNT = 10;
const char* page_name(Page page);
std::vector<Page> all_pages();

// In the order of the gauge's mouse table.
enum class Key {
    PROG, MENU, LSK_6L, LSK_2L, LSK_3L, LSK_4L, LSK_5L, LSK_6R, ZFW_DOWN, ZFW_UP, PERF_CRZ_ALT_DOWN,
    PERF_CRZ_ALT_UP, ECON_CRZ_ALT_DOWN, ECON_CRZ_ALT_UP, LSK_1L, CLB, CRZ, DES, FUEL_USED, FLAPS_UP, FLAPS_DOWN,
};
constexpr int KEY_COUNT = 21;

struct KeyArea {
    Key key;
    const char* name;
    PIXBOX box;
    int32_t cursor;
};
// The 21 areas as the bezel lays them out.
const std::vector<KeyArea>& key_areas();
const KeyArea& area(Key key);

enum : int32_t {
    GMT_HOUR = token_number("gmt_hour"),
    GMT_MINUTE = token_number("gmt_minute"),
    ON_GROUND = token_number("on_ground"),
    AIRSPEED = token_number("ias"),
    MACH = token_number("mach"),
    ALTITUDE = token_number("altitude"),
    FUEL_RIGHT = token_number("fuel_right"),
    FUEL_LEFT = token_number("fuel_left"),
    OUTSIDE_TEMP = token_number("outside_air_temperature"),
    WIND_SPEED = token_number("wind_speed"),
    WIND_DIRECTION = token_number("wind_direction"),
    CROSSWIND = token_number("crosswind"),
    FUEL_WEIGHT = token_number("fuel_weight"),
};

inline const char* const CALL_80 = CALLOUT_80_KNOTS;
inline const char* const CALL_V1 = CALLOUT_V1;
inline const char* const CALL_VR = CALLOUT_VR;

inline const std::vector<std::string>& published_names() {
    static const std::vector<std::string> names = {"v1",  "vr", "v2",  "vref20",   "vref25", "vref30", "tas",
                                                   "to",  "app", "fmcflaps", "fmcvr", "fmcv1", "fmcv2"};
    return names;
}

class CduTest : public paneltest::PanelTest {
protected:
    void SetUp() override { restart(); }

    // A fresh load with the display powered and the first cycle run.
    void restart();
    int g() const { return gauge(GAUGE); }
    // The chain position of the element the gauge's list names so, or of the
    // page image titled with the page's name; a test fails without one.
    int at(std::string_view name) const;
    int page_image(Page page) const;

    // Clicks the middle of the key's area; fails when another area takes it.
    void press(Key key, int times = 1);
    // From any page, with the keys a pilot would use; runs a cycle.
    void go_to(Page page);
    // The page whose icon shows, or nullopt unless exactly one does.
    std::optional<Page> shown_page() const;
    // Steps ZFW on PERF INIT to the value and runs a cycle.
    void enter_zfw(int32_t target);

    std::string line_text(int line) const { return text(GAUGE, line_element(line)); }
    double line_value(int line) const { return value(GAUGE, line_element(line)); }
    bool line_hidden(int line) const { return hidden(GAUGE, line_element(line)); }
    int32_t published(const std::string& name) const;
    std::vector<std::string> sounds();

private:
    panelhost::ElementList elements_;
};

}  // namespace cdutest
