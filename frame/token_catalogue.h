// The simulator values the gauges read, by token number: one row each, with
// the name traces, the live bench and the documents use for it, what it
// means and its unit as the gauges' arithmetic takes it. The key events the
// altimeter sends and the callout files the gauges play are listed here too,
// so that every such number and path is written once.
//
// Plain constant data: usable in a gauge's static declarations (consteval
// lookups by name) and by the host at run time.
#pragma once

#include <stdint.h>

#include <string_view>

// How a token's value reaches a gauge's variable record.
enum class TokenForm : int32_t {
    number,   // 64-bit float
    integer,  // 32-bit integer (packed decimal digits)
    text,     // pointer to a NUL-terminated text of at most 15 bytes
};

// How a number token moves between two key frames of a trace with times:
// a straight line, the short way round the compass, or not at all until the
// next key frame (a flag, a count, a clock's hour).
enum class TokenChange : int32_t {
    linear,
    angle,   // degrees, the short way round across north
    held,
};

struct TokenInfo {
    int32_t number;
    const char* name;
    const char* meaning;
    const char* unit;
    TokenForm form;
    TokenChange change = TokenChange::linear;
};

inline constexpr TokenInfo TOKEN_CATALOGUE[] = {
    {0x6, "gmt_hour", "UTC (GMT) hour", "hours", TokenForm::number, TokenChange::held},
    {0x7, "gmt_minute", "UTC (GMT) minute", "minutes", TokenForm::number, TokenChange::held},
    {0x18, "nav1_frequency", "NAV1 active frequency: four packed decimal digits after a leading 1 (0x1130 is 111.30)",
     "low 32 bits", TokenForm::integer},
    {0x1f, "nav1_dme", "NAV1 DME slant distance; negative when there is none", "nautical miles", TokenForm::number},
    {0x23, "nav2_dme", "NAV2 DME slant distance", "nautical miles", TokenForm::number},
    {0x28, "nav1_course_deviation", "NAV1 course deviation", "+-127 at full scale", TokenForm::number},
    {0x29, "nav1_glideslope_deviation", "NAV1 glideslope deviation", "+-127 at full scale", TokenForm::number},
    {0x2c, "nav1_glideslope_flag", "NAV1 glideslope flag, 1 when a glideslope is received", "0/1",
     TokenForm::number, TokenChange::held},
    {0x31, "nav1_signal", "NAV1 signal strength, usable above 20", "", TokenForm::number},
    {0x3a, "nav2_signal", "NAV2 signal strength, usable above 20", "", TokenForm::number},
    {0x3b, "nav2_relative_bearing", "bearing of the NAV2 station relative to the heading", "degrees",
     TokenForm::number, TokenChange::angle},
    {0x3c, "on_ground", "on the ground", "1 on the ground, 0 airborne", TokenForm::number, TokenChange::held},
    {0x3d, "ias", "indicated airspeed", "knots", TokenForm::number},
    {0x40, "mach", "Mach number", "1/20480 of Mach 1", TokenForm::number},
    {0x41, "vertical_speed", "vertical speed", "1/256 metre per second", TokenForm::number},
    {0x4a, "altitude", "altitude", "feet", TokenForm::number},
    {0x4b, "baro_mb", "barometric setting", "millibars", TokenForm::number},
    {0x4c, "baro_inhg", "barometric setting", "inches of mercury", TokenForm::number},
    {0x51, "heading", "magnetic heading", "degrees", TokenForm::number, TokenChange::angle},
    {0x6b, "selected_heading", "selected heading", "degrees", TokenForm::number, TokenChange::angle},
    {0x6d, "selected_altitude", "selected altitude", "feet", TokenForm::number},
    {0x11a, "heading_failure", "heading failure flag, 0 when heading data are good", "",
     TokenForm::number, TokenChange::held},
    {0x12f, "fuel_right", "right fuel quantity", "US gallons", TokenForm::number},
    {0x130, "fuel_left", "left fuel quantity", "US gallons", TokenForm::number},
    {0x155, "outside_air_temperature", "outside air temperature", "degrees Celsius", TokenForm::number},
    {0x157, "wind_speed", "wind speed", "knots", TokenForm::number},
    {0x158, "wind_direction", "wind direction", "degrees", TokenForm::number, TokenChange::angle},
    {0x226, "nav1_relative_bearing", "bearing of the NAV1 station relative to the heading", "degrees",
     TokenForm::number, TokenChange::angle},
    {0x228, "crosswind", "crosswind speed", "feet per second", TokenForm::number},
    {0x271, "eng1_running", "engine 1 running value; the engine counts as running above 10", "", TokenForm::number},
    {0x276, "eng1_epr", "engine 1 pressure ratio", "ratio; the gauge shows 1.1 x the token", TokenForm::number},
    {0x284, "eng2_running", "engine 2 running value; the engine counts as running above 10", "", TokenForm::number},
    {0x289, "eng2_epr", "engine 2 pressure ratio", "ratio; the gauge shows 1.1 x the token", TokenForm::number},
    {0x301, "altimeter_available", "altimeter available: 0 shows the OFF flag", "0/1",
     TokenForm::number, TokenChange::held},
    {0x317, "fuel_weight", "total fuel weight", "pounds", TokenForm::number},
    {0x33e, "magnetic_variation", "magnetic variation", "radians", TokenForm::number},
    {0x340, "ground_speed", "ground speed", "metres per second", TokenForm::number},
    {0x343, "waypoint_distance", "distance to the active waypoint", "metres", TokenForm::number},
    {0x345, "cross_track", "cross-track distance from the active leg", "metres", TokenForm::number},
    {0x347, "waypoint_id", "active waypoint identifier (text of at most 15 bytes)", "text", TokenForm::text},
    {0x34f, "desired_track", "desired track to the active waypoint", "degrees true",
     TokenForm::number, TokenChange::angle},
    {0x355, "nav1_to_from", "NAV1 TO/FROM flag: 1 TO, -1 FROM", "", TokenForm::number, TokenChange::held},
    {0x356, "nav1_course", "NAV1 selected course", "degrees", TokenForm::number, TokenChange::angle},
};

inline constexpr int32_t TOKEN_CATALOGUE_SIZE = int32_t(sizeof TOKEN_CATALOGUE / sizeof TOKEN_CATALOGUE[0]);

// The catalogue row of a token number or name, or null.
constexpr const TokenInfo* find_token(int32_t number) {
    for (const TokenInfo& token : TOKEN_CATALOGUE)
        if (token.number == number) return &token;
    return nullptr;
}
constexpr const TokenInfo* find_token(std::string_view name) {
    for (const TokenInfo& token : TOKEN_CATALOGUE)
        if (name == token.name) return &token;
    return nullptr;
}

// A token's number by its catalogue name, at compile time: a name that is
// not in the catalogue does not compile.
// (Read by index: the sanitizer build checks every access through a
// pointer, and a checked access is no longer a constant expression.)
consteval int32_t token_number(std::string_view name) {
    for (int32_t i = 0; i < TOKEN_CATALOGUE_SIZE; ++i)
        if (name == TOKEN_CATALOGUE[i].name) return TOKEN_CATALOGUE[i].number;
    throw "no token of that name in the catalogue";
}

// The simulator's key events that step its barometric setting.
inline constexpr uint32_t KEY_BARO_UP = 65883;
inline constexpr uint32_t KEY_BARO_DOWN = 65884;

// Callout files, relative to the simulator's folder.
inline constexpr const char* CALLOUT_80_KNOTS = "sound\\rw30280knots.wav";
inline constexpr const char* CALLOUT_V1 = "sound\\rw302v1.wav";
inline constexpr const char* CALLOUT_VR = "sound\\rw302vr.wav";
inline constexpr const char* CALLOUT_ONE_TO_GO = "sound\\rw302onetogo.wav";
inline constexpr const char* CALLOUT_PATHS[] = {CALLOUT_80_KNOTS, CALLOUT_V1, CALLOUT_VR, CALLOUT_ONE_TO_GO};
