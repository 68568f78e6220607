// Logic-only replay of a three-hour trace at 18 Hz (194 400 cycles), CSV
// parsing included and no dump asked for. The peak resident size is reported
// for a short and the long trace: it must not grow with the trace's length.
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include <benchmark/benchmark.h>

#include "bench_panel.h"
#include "replay.h"

namespace {

constexpr int THREE_HOURS = 3 * 3600 * 18;

std::string trace_of(int cycles) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("panel-bench-" + std::to_string(getpid()) + "-" + std::to_string(cycles) + ".csv");
    if (!std::filesystem::exists(path)) panelbench::write_flight_trace(path.string(), cycles);
    return path.string();
}

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_Replay(benchmark::State& state) {
    const int cycles = int(state.range(0));
    panelhost::ReplayOptions options;
    options.trace = trace_of(cycles);
    options.gauges = panelbench::built_gauges();
    options.modules = PANEL_MODULE_DIR;
    const long rss_before = peak_rss_kib();
    for (auto _ : state) benchmark::DoNotOptimize(panelhost::replay(options));
    state.SetItemsProcessed(state.iterations() * cycles);
    state.counters["cycles_per_s"] = benchmark::Counter(double(state.iterations()) * cycles, benchmark::Counter::kIsRate);
    state.counters["peak_rss_growth_KiB"] = double(peak_rss_kib() - rss_before);
    std::filesystem::remove(options.trace);
}
BENCHMARK(BM_Replay)->Arg(THREE_HOURS / 30)->Arg(THREE_HOURS)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
