// The speed goals as a user sees them, printed under the benchmarks' own
// table: each a figure of one benchmark (its median over the repetitions)
// against its limit.
#pragma once

#include <string>

namespace panelbench {

struct Goal {
    std::string figure;     // benchmark name as printed, without the aggregate suffix
    std::string counter;    // empty: real time per iteration, in `unit` ("ms" or "us")
    bool at_most = true;    // the figure at most `limit`, else at least
    double limit = 0;
    std::string unit;
};

// Registers a goal; a static `GoalRegistration` in a benchmark file does it.
void add_goal(Goal goal);
struct GoalRegistration {
    explicit GoalRegistration(Goal goal) { add_goal(std::move(goal)); }
};

// main() of every benchmark program: five repetitions reported as
// their aggregates unless the command line (or the benchmark) asks
// otherwise, then the goals' table.
int run_benchmarks(int argc, char** argv);

}  // namespace panelbench
