/*
 * Runs a program's benchmarks and then prints how their medians compare with the registered goals.
 * Goals are collected by static objects before main starts; the reporter passes each batch of
 * results on to the console and keeps what the goals need. Only after the last benchmark are the
 * goals looked up by name, converted to their unit and judged.
 */
#include "goal_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include <benchmark/benchmark.h>

namespace panelbench {
namespace {

// A local static is built on first use, so a goal registered by another source file's static
// object finds the list ready whatever order the files are initialised in.
std::vector<Goal>& goals() {
    static std::vector<Goal> all;
    return all;
}

using Run = benchmark::BenchmarkReporter::Run;

// Keeps the median of every benchmark (the reported median, or the median of
// its single runs when no aggregates are reported) while printing as usual.
class MedianKeeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            // A failed run has no usable time and must not enter the median.
            if (run.error_occurred) continue;
            // The name without the run's settings (iterations, real time).
            const std::string name =
                run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            // With several repetitions both single runs and aggregates may arrive; of the
            // aggregates only the median is kept.
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") medians_[name] = run;
            } else {
                singles_[name].push_back(run);
            }
        }
        ConsoleReporter::ReportRuns(reports);
    }

    // The figure's value: seconds per iteration, or the counter's value.
    bool value(const std::string& name, const std::string& counter, double& out) const {
        std::vector<double> values;
        auto take = [&](const Run& run) {
            if (counter.empty()) {
                // The adjusted time is in the benchmark's own unit, so it is divided back to
                // seconds: 0.8 ms / 1000 = 0.0008 s.
                values.push_back(run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit));
            } else if (const auto c = run.counters.find(counter); c != run.counters.end()) {
                values.push_back(c->second.value);
            }
        };
        // A reported median wins over the single runs, and then stands as the only value.
        if (const auto m = medians_.find(name); m != medians_.end()) {
            take(m->second);
        } else if (const auto s = singles_.find(name); s != singles_.end()) {
            for (const Run& run : s->second) take(run);
        }
        if (values.empty()) return false;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        // An even count has no middle value: of four, those at 1 and 2 are averaged.
        out = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        return true;
    }

private:
    std::map<std::string, Run> medians_;
    std::map<std::string, std::vector<Run>> singles_;
};

// The time in the goal's unit, or the counter as it is.
double in_unit(double value, const Goal& goal) {
    if (!goal.counter.empty()) return value;
    // Any unit other than "ms" is taken as microseconds.
    return goal.unit == "ms" ? value * 1e3 : value * 1e6;   // seconds to ms or us
}

void print_goal(const MedianKeeper& keeper, const Goal& goal) {
    double figure = 0;
    if (!keeper.value(goal.figure, goal.counter, figure)) return;   // not run (filtered out)
    const double shown = in_unit(figure, goal);
    // A figure exactly at the limit meets the goal either way.
    const bool met = goal.at_most ? shown <= goal.limit : shown >= goal.limit;
    const std::string what = goal.counter.empty() ? "time" : goal.counter;
    std::printf("%-44s %-16s %12.4g %-10s goal %s %g: %s\n", goal.figure.c_str(), what.c_str(), shown,
                goal.unit.c_str(), goal.at_most ? "<=" : ">=", goal.limit, met ? "met" : "NOT met");
}

// Only the start of an argument is compared, so "--benchmark_repetitions" also matches
// "--benchmark_repetitions=3".
bool asks_for(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
    return false;
}

}  // namespace

void add_goal(Goal goal) { goals().push_back(std::move(goal)); }

int run_benchmarks(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    // Aggregates alone are asked for only along with the default repetitions; a user who sets the
    // repetitions sees the single runs too.
    if (!asks_for(argc, argv, "--benchmark_repetitions")) {
        args.push_back(repetitions);
        if (!asks_for(argc, argv, "--benchmark_report_aggregates_only")) args.push_back(aggregates);
    }
    // Counted before the closing null is added, which ends the array as argv's does but is no
    // argument.
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    // Initialize has removed the flags it knows, so whatever is left besides the program name
    // stops the run here.
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    MedianKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    if (!goals().empty()) {
        std::printf("\n%-44s %-16s %12s %-10s\n", "goal (median)", "figure", "value", "unit");
        for (const Goal& goal : goals()) print_goal(keeper, goal);
    }
    // A missed goal shows only in the table; the exit code stays 0.
    std::fflush(stdout);
    return 0;
}

}  // namespace panelbench

int main(int argc, char** argv) { return panelbench::run_benchmarks(argc, argv); }
