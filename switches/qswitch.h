// The switch panel: the positions and bitmaps its module and its art share.
#pragma once

#include <stdint.h>

namespace qswitch {

// Gauge size, pixels.
inline constexpr int32_t PANEL_W = 320, PANEL_H = 130;

enum : int32_t {
    BMP_PANEL = 0x2000,          // plate with every legend, PANEL_W x PANEL_H
    BMP_TOGGLE = 0x2100,         // +0 down (off), +1 up (on)
    BMP_RATING_BUTTON = 0x2200,  // TO/GA; CLB, CRZ, CON at +0x10 each; +0 unlit, +1 lit
    BMP_MODE_KNOB = 0x2300,      // +0..+3: the pointer at each display mode
    BMP_RANGE_KNOB = 0x2400,     // +0..+5: the pointer at each range
    BMP_IRS_KNOB = 0x2500,       // +0 OFF, +1 ALIGN, +2 NAV
    BMP_ALIGN_LAMP = 0x2600,     // +0 unlit, +1 lit
};
inline constexpr int32_t RATING_BUTTON_STEP = 0x10;

struct Box {
    int32_t x, y, w, h;
};

inline constexpr Box TOGGLE_SIZE = {0, 0, 28, 36};
inline constexpr Box POWER_TOGGLE = {10, 22, 28, 36};
inline constexpr Box STBY_TOGGLE = {58, 22, 28, 36};
inline constexpr Box CALLOUTS_TOGGLE = {106, 22, 28, 36};
inline constexpr Box NAVAID_TOGGLE = {158, 82, 28, 36};

inline constexpr int32_t RATING_COUNT = 4;
inline constexpr Box RATING_BUTTONS[RATING_COUNT] = {
    {152, 26, 38, 26}, {194, 26, 38, 26}, {236, 26, 38, 26}, {278, 26, 38, 26}};
inline constexpr const char* RATING_LEGENDS[RATING_COUNT] = {"TO/GA", "CLB", "CRZ", "CON"};

// Knobs: a square bitmap, the pointer turning clockwise with the position.
inline constexpr int32_t KNOB_SIZE = 40;
inline constexpr Box MODE_KNOB = {22, 78, KNOB_SIZE, KNOB_SIZE};
inline constexpr Box RANGE_KNOB = {92, 78, KNOB_SIZE, KNOB_SIZE};
inline constexpr Box IRS_KNOB = {214, 78, KNOB_SIZE, KNOB_SIZE};
inline constexpr Box ALIGN_LAMP = {270, 88, 42, 20};

inline constexpr int32_t MODE_POSITIONS = 4;
inline constexpr int32_t RANGE_POSITIONS = 6;
inline constexpr int32_t IRS_POSITIONS = 3;
inline constexpr const char* MODE_LEGENDS[MODE_POSITIONS] = {"ROSE", "ARC", "MAP", "PLAN"};
inline constexpr const char* RANGE_LEGENDS[RANGE_POSITIONS] = {"5", "10", "20", "40", "80", "160"};
inline constexpr const char* IRS_LEGENDS[IRS_POSITIONS] = {"OFF", "ALIGN", "NAV"};

// The pointer's direction, degrees clockwise from up, at each position.
inline constexpr double MODE_ANGLES[MODE_POSITIONS] = {-60, -20, 20, 60};
inline constexpr double RANGE_ANGLES[RANGE_POSITIONS] = {-100, -60, -20, 20, 60, 100};
inline constexpr double IRS_ANGLES[IRS_POSITIONS] = {-45, 0, 45};

}  // namespace qswitch
