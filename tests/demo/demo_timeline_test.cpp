// The timeline's labels: each on a lane clear at its tick, none running past
// the row's end, and no tick drawn across a label.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_timeline.h"

namespace {

using panelhost::place_timeline_labels;
using panelhost::TIMELINE_LABEL_OFFSET;
using panelhost::TimelineLabel;
using panelhost::TimelinePlace;

// Lanes count down from 0 at the top. LANES itself is the foot of the row, one past the last lane,
// so a tick that reaches the foot ends at LANES.
constexpr int LANES = 3;
constexpr double RIGHT = 1000;

// The text begins a fixed offset after its tick, so x is the tick's position and not the label's
// left edge.
double label_start(const TimelineLabel& l) { return l.x + TIMELINE_LABEL_OFFSET; }
double label_end(const TimelineLabel& l) { return label_start(l) + l.width; }

// Every label against every other event's tick and label.
void expect_nothing_crosses(const std::vector<TimelineLabel>& labels, const std::vector<TimelinePlace>& places) {
    // A fatal assertion leaves only this helper, not the test that called it, so a caller that
    // indexes the places has to check the size again.
    ASSERT_EQ(places.size(), labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
        const TimelinePlace& p = places[i];
        EXPECT_LE(p.tick_from, p.tick_to) << "event " << i;
        // A negative lane means the event has no label. Its tick may then start at any lane, so
        // only the order of its ends is checked.
        if (p.lane < 0) continue;
        EXPECT_EQ(p.tick_from, p.lane) << "event " << i << ": the tick starts at its label";
        EXPECT_LE(label_end(labels[i]), RIGHT) << "event " << i;
        for (size_t j = 0; j < labels.size(); ++j) {
            if (j == i) continue;
            // Both ends count as under the label, so a tick that just touches the text's edge is
            // held to the rule too.
            const bool under = labels[j].x >= label_start(labels[i]) && labels[j].x <= label_end(labels[i]);
            if (under) {
                // A tick covers the lanes from tick_from up to but not including tick_to. One
                // placed at 0 to 1 crosses lane 0 only and may stand above a label on lane 1,
                // while 3 to 3 crosses none.
                EXPECT_FALSE(places[j].tick_from <= p.lane && p.lane < places[j].tick_to)
                    << "the tick of event " << j << " runs across the label of event " << i;
            }
            // The comparisons are strict, so one label may begin exactly where another on its lane
            // ends.
            const bool overlap = places[j].lane == p.lane && label_start(labels[j]) < label_end(labels[i]) &&
                                 label_start(labels[i]) < label_end(labels[j]);
            EXPECT_FALSE(overlap) << "events " << i << " and " << j << " share lane " << p.lane;
        }
    }
}

// Labels are given as x and width, places as lane, tick_from and tick_to, both in event order.
struct TimelineCase {
    const char* name;
    std::vector<TimelineLabel> labels;
    std::vector<TimelinePlace> expected;
};

const TimelineCase CASES[] = {
    {"far apart: each on the top lane, its tick to the foot",
     {{10, 40}, {100, 40}, {200, 40}},
     {{0, 0, LANES}, {0, 0, LANES}, {0, 0, LANES}}},
    // The flight's last steps: a long label with the next step's tick under it.
    {"a tick under a long label starts below it",
     {{100, 30}, {110, 40}, {140, 90}, {190, 55}, {215, 30}},
     {{0, 0, LANES}, {1, 1, LANES}, {0, 0, 1}, {1, 1, LANES}, {2, 2, LANES}}},
    {"a tick under every lane's label is a stub at the foot",
     {{0, 200}, {10, 200}, {20, 200}, {30, 10}},
     {{0, 0, LANES}, {1, 1, LANES}, {2, 2, LANES}, {-1, LANES, LANES}}},
    {"a tick between two labels stops above the lower",
     {{0, 300}, {10, 20}, {40, 300}, {50, 20}},
     {{0, 0, LANES}, {1, 1, LANES}, {1, 1, LANES}, {2, 2, LANES}}},
    {"a label past the row's end is left out, its tick kept",
     {{0, 50}, {RIGHT - 20, 40}},
     {{0, 0, LANES}, {-1, 0, LANES}}},
};

TEST(DemoTimeline, LabelsTakeTheFirstClearLaneAndNoTickCrossesOne) {
    for (const TimelineCase& c : CASES) {
        SCOPED_TRACE(c.name);
        const std::vector<TimelinePlace> places = place_timeline_labels(c.labels, LANES, RIGHT);
        expect_nothing_crosses(c.labels, places);
        ASSERT_EQ(places.size(), c.expected.size());
        for (size_t i = 0; i < places.size(); ++i) {
            EXPECT_EQ(places[i].lane, c.expected[i].lane) << "event " << i;
            EXPECT_EQ(places[i].tick_from, c.expected[i].tick_from) << "event " << i;
            EXPECT_EQ(places[i].tick_to, c.expected[i].tick_to) << "event " << i;
        }
    }
}

// A crowded row, ticks every few pixels with labels of every length: still
// nothing crosses.
TEST(DemoTimeline, ACrowdedRowHasNoCrossings) {
    // Ticks stand 4.5 apart and widths run from 10 to 99, so neighbouring labels can never share a
    // lane. No exact places are expected here, only that the rules hold.
    std::vector<TimelineLabel> labels;
    for (int i = 0; i < 200; ++i) labels.push_back({i * 4.5, double(10 + (i * 37) % 90)});
    expect_nothing_crosses(labels, place_timeline_labels(labels, LANES, RIGHT));
}

}  // namespace
