// Flat-earth geometry for the demo flight: positions in nautical miles east
// and north of the departure runway, bearings in degrees true, clockwise
// from north. The whole flight spans less than a hundred miles, where the
// earth's curvature changes no reading the panel shows.
#pragma once

namespace panelhost::demo {

struct Position {
    double east_nm = 0;
    double north_nm = 0;
};

inline constexpr double FEET_PER_NM = 6076.12;
inline constexpr double METRES_PER_NM = 1852.0;
inline constexpr double FEET_PER_METRE = 3.28084;
inline constexpr double PI = 3.14159265358979323846;

double deg_to_rad(double deg);
double rad_to_deg(double rad);
// Into [0, 360).
double wrap_360(double deg);
// Into [-180, 180).
double wrap_180(double deg);

double bearing_deg(Position from, Position to);
double distance_nm(Position from, Position to);
Position moved(Position from, double bearing, double nm);

// Where a point lies relative to the leg from `start` to `end`: distance
// still to go along the leg, and how far it is off the leg (positive when
// left of it, the side the navigation display's route line takes for a
// positive offset).
struct LegOffset {
    double along_to_go_nm;
    double left_of_leg_nm;
};
LegOffset leg_offset(Position start, Position end, Position point);

}  // namespace panelhost::demo
