/*
 * Places labels greedily in one pass, keeping for each lane only the x from which it is free, so
 * labels out of time order would be judged against the wrong end.
 */
#include "demo_timeline.h"

#include <limits>

namespace panelhost {

std::vector<TimelinePlace> place_timeline_labels(std::span<const TimelineLabel> labels, int lanes, double right) {
    std::vector<double> free_from(size_t(lanes), -std::numeric_limits<double>::infinity());
    const auto clear = [&](int lane, double x) { return free_from[size_t(lane)] <= x; };
    // From `lane` down, the first lane a label covers at x (`lanes`: none).
    const auto first_busy_below = [&](int lane, double x) {
        while (lane < lanes && clear(lane, x)) ++lane;
        return lane;
    };
    std::vector<TimelinePlace> places;
    for (const TimelineLabel& label : labels) {
        const double start = label.x + TIMELINE_LABEL_OFFSET;
        int lane = 0;
        while (lane < lanes && !clear(lane, start)) ++lane;
        if (lane < lanes && start + label.width <= right) {
            free_from[size_t(lane)] = start + label.width + TIMELINE_LABEL_GAP;
            // After labels at x 10 and 20, all 20 wide, one at 37 takes lane 0 (free from 39,
            // start 40), but its tick stops at lane 1, busy until 49.
            places.push_back({lane, lane, first_busy_below(lane + 1, label.x)});
            continue;
        }
        // No lane is clear, or the label would pass `right`: only the tick is placed.
        int from = 0;
        while (from < lanes && !clear(from, label.x)) ++from;
        places.push_back({-1, from, from < lanes ? first_busy_below(from, label.x) : lanes});
    }
    return places;
}

}  // namespace panelhost
