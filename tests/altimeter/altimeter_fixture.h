// The altimeter as the panel loads it: chain positions, tokens and a fixture
// that has already run the first cycle, so the start values are stored and
// every later cycle shows the tokens as they are set.
#pragma once

#include <string>
#include <vector>

#include "panel_fixture.h"
#include "token_catalogue.h"

namespace alttest {

inline const char* const GAUGE = "qheightind";

// 1-based chain positions, the root first.
enum Element {
    DIAL = 1,
    ALT_LAST_TWO,
    ALT_HUNDREDS,
    ALT_THOUSANDS,
    ALT_TEN_THOUSANDS,
    INHG_UNITS,
    INHG_TENS,
    INHG_HUNDREDS,
    INHG_THOUSANDS,
    MB_UNITS,
    MB_TENS,
    MB_HUNDREDS,
    MB_THOUSANDS,
    ALERT_LAMP,
    NEG_FLAG,
    OFF_FLAG,
    ALTITUDE_NEEDLE,
    REF_MARKER,
    CHAIN_LENGTH = REF_MARKER,
};

enum : int32_t {
    ON_GROUND = token_number("on_ground"),
    ALTITUDE = token_number("altitude"),
    BARO_MB = token_number("baro_mb"),
    BARO_INHG = token_number("baro_inhg"),
    SELECTED_ALTITUDE = token_number("selected_altitude"),
    AVAILABLE = token_number("altimeter_available"),
};

constexpr int X = 0, Y = 1;

inline const char* const ONE_TO_GO = CALLOUT_ONE_TO_GO;

// A trace's column header for a token.
std::string token_column(int32_t token);
// The detail of a key event as the events file gives it, value 0.
std::string key_detail(uint32_t event);

class AltimeterTest : public paneltest::PanelTest {
protected:
    void SetUp() override { start(); }

    void start(const std::vector<std::string>& switches = panelhost::panel_switch_names()) {
        load({GAUGE}, switches);
        cycle();
        take_events();
    }
    int g() const { return gauge(GAUGE); }
    double shown(int element, int channel = 0) const { return value(GAUGE, element, channel); }
    double drum(int element) const { return shown(element, Y); }

    void fly(double altitude) {
        set(ALTITUDE, altitude);
        cycle();
    }
    // Steps the altitude from `from` to `to` (both included), one cycle a
    // step, and returns the altitudes at which the callout sounded.
    std::vector<double> fly(double from, double to, double step);
    // The sound and key events since the last call, as "sound <path>" or "key <id:value>".
    std::vector<std::string> events_seen();

    // A flight within the callout range, every switch for the callout set.
    void arm_approach(double selected = 10000) {
        set_switch("vf", 1);
        set_switch("power", 1);
        set(ON_GROUND, 0);
        set(SELECTED_ALTITUDE, selected);
        fly(selected - 5000);
        take_events();
    }
};

}  // namespace alttest
