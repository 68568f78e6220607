/*
 * Builds the two caption lines of a moment, one from the model's snapshot and one from what the
 * gauges' elements show. gauge_readings collects the texts from the panel, and an empty string
 * stands for a readout that is absent, hidden or dark. gauges_line then leaves the empty ones out.
 */
#include "demo_caption.h"

#include <cstdio>

#include "element_names.h"

namespace panelhost::demo {
namespace {

constexpr const char* EPR_GAUGES[] = {"qthr1", "qthr2"};
constexpr const char* NAV_DISPLAY = "qNavdsp";
constexpr const char* SPEEDS_UNIT = "qcdu";
constexpr std::string_view EPR_READOUT = "readout";
constexpr std::string_view HEADING_READOUT = "heading_readout";
constexpr std::string_view SCREEN_COVER = "screen_cover";

// The named string element's text while it is shown, else empty.
std::string shown_text(const Panel& panel, const char* gauge_name, std::string_view element) {
    // A negative index means the gauge is not on the panel. Element positions count from 1, so 0
    // means the gauge has no element of that name.
    const int gauge = panel.gauge_index(gauge_name);
    if (gauge < 0) return {};
    const int position = element_list_of(panel.gauge(gauge)).position(element);
    if (position == 0) return {};
    const ElementState& state = panel.element(gauge, position);
    return state.hidden || !state.text ? std::string() : std::string(state.text);
}

// The title of the page image shown, unless the screen cover darkens it.
std::string shown_page(const Panel& panel) {
    const int cdu = panel.gauge_index(SPEEDS_UNIT);
    if (cdu < 0) return {};
    const ElementList list = element_list_of(panel.gauge(cdu));
    if (const int cover = list.position(SCREEN_COVER)) {
        const ElementState& c = panel.element(cdu, cover);
        if (!c.hidden && c.values[0] >= 0 && c.values[0] < 1) return {};   // its dark state
    }
    // A page image counts as shown at exactly 1.0, and the first such page in list order gives the
    // title.
    for (const TitledElement& page : titled_elements(list)) {
        const ElementState& s = panel.element(cdu, page.position);
        if (!s.hidden && s.values[0] == 1.0) return page.title;
    }
    return {};
}

void add_item(std::string& line, const std::string& item) { line += (line.empty() ? "" : "   ") + item; }

}  // namespace

GaugeReadings gauge_readings(const Panel& panel) {
    GaugeReadings r;
    for (size_t i = 0; i < 2; ++i) r.epr[i] = shown_text(panel, EPR_GAUGES[i], EPR_READOUT);
    r.heading = shown_text(panel, NAV_DISPLAY, HEADING_READOUT);
    r.page = shown_page(panel);
    return r;
}

std::string aircraft_line(const Snapshot& state) {
    char text[96];
    std::snprintf(text, sizeof text, "Aircraft: IAS %.1f kt   ALT %.0f ft", state.indicated_kt, state.altitude_ft);
    return text;
}

std::string gauges_line(const GaugeReadings& shown) {
    std::string items;
    // With both readouts the item is "EPR 1.02 / 1.01". With one alone the engine number is added,
    // as in "EPR 2 1.01", so the reader knows which gauge it came from.
    const bool both = !shown.epr[0].empty() && !shown.epr[1].empty();
    if (both)
        add_item(items, "EPR " + shown.epr[0] + " / " + shown.epr[1]);
    else
        for (size_t i = 0; i < 2; ++i)
            if (!shown.epr[i].empty()) add_item(items, "EPR " + std::to_string(i + 1) + " " + shown.epr[i]);
    if (!shown.heading.empty()) add_item(items, "HDG " + shown.heading);
    if (!shown.page.empty()) add_item(items, "CDU " + shown.page);
    return "Gauges: " + (items.empty() ? std::string("no readout shown") : items);
}

}  // namespace panelhost::demo
