// The step tables the unit looks its speeds up in. Nothing is interpolated:
// each lookup returns the value of the band that holds its input.
#include "qcdu.h"

namespace qcdu {
namespace {

// Takeoff speeds for flaps 15 and the approach speeds, by gross weight.
const WeightBand weight_bands[] = {
    // up to     V1   VR   V2  Vref20 Vref25 Vref30
    {140,       106, 111, 117, 119, 111, 109},
    {150,       111, 115, 121, 124, 115, 113},
    {160,       115, 119, 125, 128, 119, 117},
    {170,       120, 123, 129, 132, 123, 121},
    {180,       124, 127, 133, 136, 127, 125},
    {190,       129, 132, 137, 140, 131, 129},
    {200,       133, 136, 140, 144, 135, 133},
    {210,       137, 140, 144, 148, 139, 137},
    {220,       141, 144, 147, 151, 142, 140},
    {230,       145, 148, 151, 155, 146, 144},
    {240,       149, 152, 154, 158, 150, 148},
    {250,       153, 156, 158, 162, 154, 152},
    {INT32_MAX, 157, 160, 161, 165, 157, 155},
};

// Economy Mach by altitude. Both bounds are strict, so an altitude exactly on
// a boundary falls in no band; an infinite bound is open.
struct MachBand {
    double above;
    double below;
    float mach;
};
const MachBand mach_bands[] = {
    {-INFINITY, 28000.0, 0.76f},
    {28000.0, 30000.0, 0.765f},
    {30000.0, 32000.0, 0.77f},
    {32000.0, 34000.0, 0.775f},
    {34000.0, 36000.0, 0.78f},
    {36000.0, 38000.0, 0.785f},
    {38000.0, 40000.0, 0.79f},
    {40000.0, INFINITY, 0.795f},
};

// Speed of sound at 30, 20, ... -50 degrees C, truncated to whole knots; each
// band starts at its lowest temperature and runs up to the next band's.
struct TemperatureBand {
    double from;
    int32_t knots;
};
const TemperatureBand temperature_bands[] = {
    {21.0, 678}, {11.0, 667}, {1.0, 655}, {-9.0, 644}, {-19.0, 632},
    {-29.0, 620}, {-39.0, 607}, {-49.0, 595}, {-INFINITY, 582},
};

// The tabled takeoff speeds hold for flaps 15.
struct FlapCorrection {
    int32_t flaps;
    int32_t knots;
};
const FlapCorrection flap_corrections[] = {{5, 6}, {15, 0}, {20, -6}};

bool in_open_band(double v, const MachBand& band) {
    return (band.above == -INFINITY || v > band.above) && (band.below == INFINITY || v < band.below);
}

}  // namespace

const WeightBand& weight_band_for(int32_t gross_weight) {
    for (const WeightBand& band : weight_bands)
        if (gross_weight <= band.up_to) return band;
    return weight_bands[GAUGE_COUNT_OF(weight_bands) - 1];
}

const WeightBand& lightest_weight_band() { return weight_bands[0]; }

const float* econ_mach_for(double altitude_ft) {
    for (const MachBand& band : mach_bands)
        if (in_open_band(altitude_ft, band)) return &band.mach;
    return nullptr;
}

const int32_t* sound_speed_for(double temperature_c) {
    // -INFINITY >= -INFINITY holds, so only NaN finds no band.
    for (const TemperatureBand& band : temperature_bands)
        if (temperature_c >= band.from) return &band.knots;
    return nullptr;
}

const int32_t* flap_correction_for(int32_t flaps) {
    for (const FlapCorrection& row : flap_corrections)
        if (row.flaps == flaps) return &row.knots;
    return nullptr;
}

}  // namespace qcdu
