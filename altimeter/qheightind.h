// Drum altimeter: the state its service callback keeps and its element
// callbacks read. The drums, needle and flags are drawn as qheightind_display.cpp
// declares them; the altitude alert, the one-to-go callout and the two knobs
// live in qheightind_alert.cpp.
#pragma once

#include "gauge_frame.h"

namespace qheightind {

extern int32_t ref_marker_steps;  // dial marks the reference marker stands from the top
extern int32_t power_state;
extern int32_t alt_alert;         // 1 while the amber lamp is due

// The NEG flag has no element variable; it shows the altitude of the latest update.
extern MODULE_VAR neg_altitude;

void gauge_service(GAUGEHDR* gauge, int32_t service_id, uint32_t extra_data);

inline constexpr size_t MOUSE_AREAS = 4;
extern MouseRecords<MOUSE_AREAS> mouse;

}  // namespace qheightind
