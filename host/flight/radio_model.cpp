/*
 * Turns the aircraft's place relative to a station into receiver readings. Both readers take
 * bearing and distance, derive the signal from the distance, and give a DME distance only while
 * there is a signal. Angular errors then become needle deflections, held at full scale.
 */
#include "radio_model.h"

#include <algorithm>
#include <cmath>

namespace panelhost::demo {
namespace {

double slant_nm(Position station, double station_elevation_ft, const AircraftState& aircraft) {
    // Height is converted to miles to match the ground distance: 6076 feet straight above the
    // station reads about 1 nm.
    const double height_nm = (aircraft.altitude_ft - station_elevation_ft) / FEET_PER_NM;
    return std::hypot(distance_nm(aircraft.position, station), height_nm);
}

// Full strength overhead, fading to nothing at the edge of the range.
double signal_strength(double distance, double range_nm) {
    // Also keeps a range of zero out of the division below.
    if (distance >= range_nm) return 0;
    return std::round(255.0 * (1.0 - distance / range_nm));
}

double needle(double error_deg, double full_scale_deg) {
    return std::clamp(error_deg / full_scale_deg * 127.0, -127.0, 127.0);
}

}  // namespace

double frequency_mhz(int32_t bcd) {
    // Each hex digit is one decimal digit, tens of MHz first: 0x0955 is 100 + 0 + 9 + 0.5 + 0.05 =
    // 109.55.
    return 100.0 + ((bcd >> 12) & 15) * 10.0 + ((bcd >> 8) & 15) + ((bcd >> 4) & 15) * 0.1 + (bcd & 15) * 0.01;
}

NavReading read_vor(const Station& station, const AircraftState& aircraft, double course_true_deg) {
    NavReading r;
    const double to_station = bearing_deg(aircraft.position, station.position);
    const double distance = distance_nm(aircraft.position, station.position);
    r.relative_bearing_deg = wrap_360(to_station - aircraft.heading_true_deg);
    r.signal = signal_strength(distance, station.range_nm);
    r.dme_nm = r.signal > 0 ? slant_nm(station.position, station.elevation_ft, aircraft) : -1.0;
    // TO while the selected course points within 90 degrees of the station.
    const double off_course = wrap_180(to_station - course_true_deg);
    const bool to = std::fabs(off_course) < 90.0;
    r.to_from = to ? 1.0 : -1.0;
    const double radial = wrap_360(to_station + 180.0);
    // Past the station the course is compared with the radial instead, so the needle keeps its
    // sense. With course 90, a station bearing of 95 (TO) and one of 265 (FROM, radial 85) both
    // give 5 degrees, or 63.5.
    r.course_deviation = needle(to ? off_course : wrap_180(course_true_deg - radial), VOR_FULL_SCALE_DEG);
    return r;
}

double glide_path_angle_deg(const Ils& ils, const AircraftState& aircraft) {
    const double ground_ft = distance_nm(aircraft.position, ils.glideslope) * FEET_PER_NM;
    // The localizer's elevation stands for the height of the glide path's origin too. The ground
    // distance is held to at least 1 foot.
    return rad_to_deg(std::atan2(aircraft.altitude_ft - ils.localizer.elevation_ft, std::max(ground_ft, 1.0)));
}

NavReading read_ils(const Ils& ils, const AircraftState& aircraft) {
    NavReading r;
    const Station& loc = ils.localizer;
    const double to_antenna = bearing_deg(aircraft.position, loc.position);
    const double off_course = wrap_180(to_antenna - ils.course_true_deg);
    // Outside 35 degrees of the course there is no signal, which also removes the DME and the
    // glideslope.
    const bool in_front = std::fabs(off_course) < 35.0;
    r.relative_bearing_deg = wrap_360(to_antenna - aircraft.heading_true_deg);
    r.signal = in_front ? signal_strength(distance_nm(aircraft.position, loc.position), loc.range_nm) : 0.0;
    r.dme_nm = r.signal > 0 ? slant_nm(ils.glideslope, loc.elevation_ft, aircraft) : -1.0;
    r.to_from = 1.0;
    r.course_deviation = needle(off_course, LOCALIZER_FULL_SCALE_DEG);
    const double to_glideslope = distance_nm(aircraft.position, ils.glideslope);
    // When this fails the deviation keeps its default of 0, so the flag tells a centred needle
    // from no reception. At 3.35 degrees on a 3 degree path it is 0.35 / 0.7 * 127 = 63.5.
    r.glideslope_received = r.signal > 0 && std::fabs(off_course) < 8.0 && to_glideslope < GLIDESLOPE_RANGE_NM;
    if (r.glideslope_received)
        r.glideslope_deviation = needle(glide_path_angle_deg(ils, aircraft) - ils.glide_path_deg, GLIDESLOPE_FULL_SCALE_DEG);
    return r;
}

}  // namespace panelhost::demo
