#include "text_layout.h"

#include <span>

namespace panelhost {
namespace {

constexpr std::string_view NARROW_SANS = "Liberation Sans Narrow";

// A string element, by its name in the gauge's chain.
struct ElementStyle {
    std::string_view element;
    TextStyle style;
};

struct GaugeStyles {
    std::string_view family;
    TextStyle every_string;               // unless the element has a row of its own
    std::span<const ElementStyle> elements;
};

// EPR: the readout stands in the white frame at the upper right, a pixel
// inside its border; the box the gauge declares reaches past the frame and
// the dial. Four digits of a 35-pixel cell leave a margin of some 5 pixels
// each side.
constexpr TextRoom EPR_FRAME = {108, 9, 187, 51};
constexpr ElementStyle epr_elements[] = {
    {"readout", {{}, 35, TextAlign::left, 0, EPR_FRAME}},
};

// Speeds unit: the screen, x 54-256, y 38-197. A 14-pixel cell gives
// characters 7.4 pixels wide: POS INIT's hour and its colon end before the
// minutes at x 77, and CRZ ALT's five digits fit between the box's left edge
// and the screen's. Values in the right-hand column end where the page's own
// right-hand texts end (x 255.5), as the page's "18000" and "3°C" do; their
// boxes run on past the screen. CALCULATED's box starts 26 pixels before
// that column: its four characters, at the size of TOTALIZER's beside it,
// begin a few pixels left of it, on the screen that is empty there.
constexpr TextRoom CDU_SCREEN = {54, 38, 257, 198};
constexpr double CDU_RIGHT_COLUMN = 255.5;
constexpr int CDU_CELL = 14;
constexpr double CDU_CALCULATED_REACH = 4;
constexpr TextStyle CDU_LINE = {{}, CDU_CELL, TextAlign::left, 0, CDU_SCREEN};
constexpr TextStyle CDU_RIGHT_LINE = {{}, CDU_CELL, TextAlign::right, CDU_RIGHT_COLUMN, CDU_SCREEN};
constexpr ElementStyle cdu_elements[] = {
    {"perf_crz_alt", CDU_RIGHT_LINE},
    {"fuel_calculated", {{}, CDU_CELL, TextAlign::right, CDU_RIGHT_COLUMN, CDU_SCREEN, CDU_CALCULATED_REACH}},
    {"crosswind", CDU_RIGHT_LINE},
    {"max_epr", CDU_RIGHT_LINE},
};

// Navigation display: the black screen inside the bezel. The narrow face at
// an 11-pixel cell keeps the DME distance clear of the HDG legend and the
// ETA's hour clear of its minutes; the hour ends a pixel before the minutes
// begin at x 153, so the two read as one time (1356Z). The range label ends
// left of the track line, right-aligned as "%3.0f" means it whatever the
// width of the padding. The heading readout keeps the regular face and the
// cell of its box; its three digits fill the heading box.
constexpr TextRoom ND_SCREEN = {4, 5, 176, 208};
constexpr TextRoom ND_HEADING_BOX = {78, 14, 104, 28};
constexpr int ND_CELL = 11;
constexpr ElementStyle nd_elements[] = {
    {"heading_readout", {{}, 0, TextAlign::left, 0, ND_HEADING_BOX}},
    {"eta_hour_field", {NARROW_SANS, ND_CELL, TextAlign::right, 152, ND_SCREEN}},
    {"range_label", {NARROW_SANS, ND_CELL, TextAlign::right, 87.5, ND_SCREEN}},   // the line is at x 89-90
};

constexpr GaugeStyles gauges[] = {
    {"qthr", {}, epr_elements},
    {"qcdu", CDU_LINE, cdu_elements},
    {"qNavdsp", {NARROW_SANS, ND_CELL, TextAlign::left, 0, ND_SCREEN}, nd_elements},
};

}  // namespace

std::string_view gauge_family(std::string_view gauge) {
    const size_t end = gauge.find_last_not_of("0123456789");
    return end == std::string_view::npos ? gauge : gauge.substr(0, end + 1);
}

TextStyle text_style(std::string_view gauge, std::string_view element) {
    for (const GaugeStyles& g : gauges) {
        if (g.family != gauge && g.family != gauge_family(gauge)) continue;
        for (const ElementStyle& e : g.elements)
            if (e.element == element) return e.style;
        return g.every_string;
    }
    return {};
}

}  // namespace panelhost
