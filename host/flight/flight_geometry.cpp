/*
 * Plane trigonometry on east and north offsets, with angles measured as compass bearings. The
 * other functions build on the wrapping, distance and degree conversions here.
 */
#include "flight_geometry.h"

#include <cmath>

namespace panelhost::demo {

double deg_to_rad(double deg) { return deg * PI / 180.0; }
double rad_to_deg(double rad) { return rad * 180.0 / PI; }

double wrap_360(double deg) {
    // fmod keeps the sign of its dividend: -30 stays -30 and needs the 360 added to become 330.
    const double r = std::fmod(deg, 360.0);
    return r < 0 ? r + 360.0 : r;
}

double wrap_180(double deg) {
    const double r = wrap_360(deg + 180.0);
    return r - 180.0;
}

double bearing_deg(Position from, Position to) {
    // East goes first into atan2, so zero is north and due east gives 90.
    return wrap_360(rad_to_deg(std::atan2(to.east_nm - from.east_nm, to.north_nm - from.north_nm)));
}

double distance_nm(Position from, Position to) {
    return std::hypot(to.east_nm - from.east_nm, to.north_nm - from.north_nm);
}

Position moved(Position from, double bearing, double nm) {
    const double b = deg_to_rad(bearing);
    return {from.east_nm + nm * std::sin(b), from.north_nm + nm * std::cos(b)};
}

LegOffset leg_offset(Position start, Position end, Position point) {
    const double length = distance_nm(start, end);
    // A leg of no length has no direction to divide out, so only the distance counts.
    if (length <= 0) return {distance_nm(point, end), 0};
    const double ux = (end.east_nm - start.east_nm) / length, uy = (end.north_nm - start.north_nm) / length;
    const double px = point.east_nm - start.east_nm, py = point.north_nm - start.north_nm;
    const double along = px * ux + py * uy;
    // Cross product of the leg direction with the offset: positive to the left.
    const double left = ux * py - uy * px;
    // Goes negative once the point is past the leg's end.
    return {length - along, left};
}

}  // namespace panelhost::demo
