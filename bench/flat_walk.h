// The yardstick for the host's panel cycle: the same services and update
// callbacks in the same order, over the source bindings the panel resolved
// at load, keeping nothing of the results but their sum. What the host does
// beyond this (the elements' values and flags for drawing and the dump) is
// what its cycle is judged on.
#pragma once

#include <vector>

#include "panel.h"

namespace panelbench {

class FlatWalk {
public:
    explicit FlatWalk(panelhost::Panel& panel);
    void run_cycle();
    double sum() const { return sum_; }

private:
    struct Gauge {
        GAUGEHDR* header;
        std::vector<ELEMENT_HEADER*> elements;
    };
    double call_element(ELEMENT_HEADER* element);

    panelhost::Panel& panel_;
    std::vector<Gauge> gauges_;
    double sum_ = 0;
};

}  // namespace panelbench
