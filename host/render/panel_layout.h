// Where each gauge sits in the picture of the whole panel.
#pragma once

#include <string>
#include <vector>

#include "gauge_records.h"

namespace panelhost {

struct GaugeBox {
    std::string name;
    PIXPOINT size;   // the gauge's root bitmap
};

struct PanelLayout {
    PIXPOINT size;
    std::vector<PIXPOINT> origins;   // one per gauge, in the order given
};

// Lays the gauges out as on the aircraft's panel: the navigation display and
// the altimeter side by side with the two EPR gauges stacked beside them,
// and the speeds unit below, centred as on the pedestal. Gauges the
// arrangement does not know go in a row of their own at the bottom.
PanelLayout lay_out_panel(const std::vector<GaugeBox>& gauges);

inline constexpr int PANEL_MARGIN = 16;
inline constexpr int PANEL_GAP = 16;

}  // namespace panelhost
