// Figures shown beside the floors they are judged against. The machine is
// shared and its speed drifts, so a goal is a ratio to a floor measured in the
// same run, or, where there is no floor, a figure of its own.
#pragma once

#include <string>

namespace panelbench {

struct Goal {
    std::string figure;     // benchmark name as printed, without the aggregate suffix
    std::string floor;      // empty: the goal is on the figure alone
    std::string counter;    // empty: real time per iteration
    bool at_most = true;    // figure / floor (or figure) at most `limit`, else at least
    double limit = 0;
    std::string unit;       // for a goal on the figure alone: "us", "cycles/s", "MB/s"
};

// Registers a goal; a static `GoalRegistration` in a benchmark file does it.
void add_goal(Goal goal);
struct GoalRegistration {
    explicit GoalRegistration(Goal goal) { add_goal(std::move(goal)); }
};

// main() of every benchmark program: five repetitions reported as their
// aggregates unless the command line asks otherwise, then the goals' table.
int run_benchmarks(int argc, char** argv);

}  // namespace panelbench
