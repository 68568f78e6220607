// The demo's radio navigation: VOR/DME stations and an ILS with its DME,
// read by a receiver from the aircraft's position, height and heading.
#pragma once

#include <cstdint>

#include "flight_geometry.h"
#include "flight_model.h"

namespace panelhost::demo {

struct Station {
    const char* ident;
    Position position;
    double elevation_ft;
    int32_t frequency_bcd;   // the four digits after the leading 1 (0x1390 is 113.90)
    double range_nm;
};

// A runway's ILS: localizer antenna beyond the far end, glideslope antenna
// and DME abeam the touchdown point.
struct Ils {
    Station localizer;        // position: the localizer antenna
    Position glideslope;      // glideslope antenna, also the DME
    double course_true_deg;
    double glide_path_deg = 3.0;
};

// What a NAV receiver gives the panel, in the panel's units.
struct NavReading {
    double relative_bearing_deg = 0;   // station bearing minus heading, 0..360
    double dme_nm = -1;                // slant distance; -1 with no DME in range
    double signal = 0;                 // usable above 20
    double course_deviation = 0;       // +-127 at full scale; positive: the course lies to the right
    double to_from = 1;                // 1 TO, -1 FROM
    bool glideslope_received = false;
    double glideslope_deviation = 0;   // +-127; positive: the glide path lies below the aircraft
};

inline constexpr double VOR_FULL_SCALE_DEG = 10.0;
inline constexpr double LOCALIZER_FULL_SCALE_DEG = 2.5;
inline constexpr double GLIDESLOPE_FULL_SCALE_DEG = 0.7;
inline constexpr double GLIDESLOPE_RANGE_NM = 10.0;

NavReading read_vor(const Station& station, const AircraftState& aircraft, double course_true_deg);
NavReading read_ils(const Ils& ils, const AircraftState& aircraft);

// Height above the glide path's origin divided by distance, as an angle.
double glide_path_angle_deg(const Ils& ils, const AircraftState& aircraft);

// 0x1390 -> 113.90
double frequency_mhz(int32_t bcd);

}  // namespace panelhost::demo
