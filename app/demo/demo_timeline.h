// Where the labels of one row of the flight plot's timeline go. Each event
// has a tick at its time and a label just right of it, on the first of a few
// lanes stacked in the row that is clear there. A tick runs from its label's
// lane down towards the foot of the row and stops above the first label it
// would cross, so no tick ever runs across a label.
#pragma once

#include <span>
#include <vector>

namespace panelhost {

inline constexpr double TIMELINE_LABEL_OFFSET = 3;   // from the tick to the label
inline constexpr double TIMELINE_LABEL_GAP = 6;      // after a label, before the next on its lane

struct TimelineLabel {
    double x;       // the tick
    double width;   // the label's
};

// Lanes are numbered from the top; `lanes` stands for the foot of the row.
struct TimelinePlace {
    int lane;        // the label's lane, or -1 when it fits on none (its tick alone shows it)
    int tick_from;   // the tick spans the lanes [tick_from, tick_to); a stub at the foot when both are `lanes`
    int tick_to;
};

// The events in time order; labels end before `right`.
std::vector<TimelinePlace> place_timeline_labels(std::span<const TimelineLabel> labels, int lanes, double right);

}  // namespace panelhost
