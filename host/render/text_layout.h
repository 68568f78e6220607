// How the panel sets each gauge's texts: the face, the font's size and the
// alignment are the host's to choose, per gauge, so that every text a gauge
// shows on a real flight stays inside its box and the part of the gauge
// where it can be seen, clear of the texts beside it.
#pragma once

#include <string_view>

namespace panelhost {

enum class TextAlign { left, right };

// Gauge pixels; x1 and y1 are one past the last column and row.
struct TextRoom {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

struct TextStyle {
    std::string_view family;           // installed face; empty: the one the element names
    int cell = 0;                      // font cell (ascent + descent), pixels; 0: the box's height
    TextAlign align = TextAlign::left; // left: from the box's left edge
    double right = 0;                  // right-aligned texts end at this column
    TextRoom room;                     // where the text may show besides its box; empty: the box alone
    // Pixels left of its box a right-aligned text may show in: a box that
    // starts too near the column its text ends at for the text's size.
    double reach_left = 0;
};

// The name without its trailing number: gauges built from one definition
// under numbered names (qthr1, qthr2) share their family's art and styles.
std::string_view gauge_family(std::string_view gauge);

// The style of a gauge's string element, by its name in the chain.
TextStyle text_style(std::string_view gauge, std::string_view element);

}  // namespace panelhost
