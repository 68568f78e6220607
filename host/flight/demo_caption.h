// What a moment's caption says: the aircraft's airspeed and altitude from
// the model, and beside them what the gauges themselves show in that cycle
// (the EPR readouts, the heading readout, the speeds unit's page), read from
// their elements as printed, so a caption never quotes a figure the panel
// does not show.
#pragma once

#include <string>

#include "demo_flight.h"
#include "panel.h"

namespace panelhost::demo {

// Each text as its gauge printed it; empty when the gauge is not on the
// panel or does not show it (hidden, or the screen dark).
struct GaugeReadings {
    std::string epr[2];    // the two EPR gauges' readouts
    std::string heading;   // the navigation display's heading readout
    std::string page;      // the speeds unit's page title
};

// The readings of the panel as its last cycle left it.
GaugeReadings gauge_readings(const Panel& panel);

// "Aircraft: IAS 128.7 kt   ALT 150 ft"
std::string aircraft_line(const Snapshot& state);
// "Gauges: EPR 1.02 / 1.01   HDG 092   CDU PROGRESS"; only what is shown.
std::string gauges_line(const GaugeReadings& shown);

}  // namespace panelhost::demo
