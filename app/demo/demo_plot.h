// The demo flight as plots on one time axis: altitude with the selected
// altitude, indicated airspeed with the takeoff speeds and the 80-knot line,
// both EPRs with their limit markers, heading, and a timeline of what the
// gauges and the crew did. Drawn once with Cairo, as PNG and as SVG.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace panelhost {

struct PlotSample {
    double minutes = 0;   // flight time
    double altitude_ft = 0, selected_altitude_ft = 0;
    double indicated_kt = 0;
    double heading = 0;
    double epr[2] = {0, 0};          // as the needles show it; not a number while hidden
    double epr_limit[2] = {0, 0};
};

struct PlotEvent {
    enum Row { callout, key, page, nd_mode, nd_range, flight, ROWS };
    double minutes = 0;
    Row row = flight;
    std::string label;
};

struct TakeoffSpeedMarks {
    int v1 = 0, vr = 0, v2 = 0;
};

struct PlotFiles {
    std::string png;
    std::string svg;
};

PlotFiles flight_plots(std::span<const PlotSample> samples, std::span<const PlotEvent> events,
                       const TakeoffSpeedMarks& speeds);

}  // namespace panelhost
