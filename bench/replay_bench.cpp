// `panelhost replay` end to end, as a user runs it: process start, module
// loading, CSV parsing and every cycle, on a trace of 60 000 rows whose every
// cell changes every row. Goals: at least 150 000 cycles a second (an hour's
// flight in under half a second), and memory flat: the command's peak
// resident size on the trace at most a tenth above that on its first tenth.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_panel.h"
#include "goal_table.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using panelbench::Goal;
using panelbench::GoalRegistration;

constexpr int ROWS = 60000;

const GoalRegistration goals[] = {
    GoalRegistration(Goal{"BM_ReplayChangingTrace", "cycles_per_s", false, 150000, "cycles/s"}),
    GoalRegistration(Goal{"BM_ReplayChangingTrace", "peak_rss_growth", true, 1.1, "x"}),
};

// A folder of this run's traces, removed at exit.
struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("panel-replay-bench-" + std::to_string(getpid()));
    Scratch() { fs::create_directories(dir); }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

fs::path scratch() {
    static const Scratch folder;
    return folder.dir;
}

// PANEL_BENCH_PANELHOST names another build's panelhost, to compare two
// builds in one run.
fs::path panelhost_binary() {
    const char* other = std::getenv("PANEL_BENCH_PANELHOST");
    return other && *other ? fs::path(other) : fs::path(PANEL_MODULE_DIR) / "panelhost";
}

// Runs the command with its output discarded: its wait status (-1 when it
// could not be started).
int run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

// The trace, and its first tenth.
struct ChangingTraces {
    fs::path whole = scratch() / "changing-60000.csv";
    fs::path tenth = scratch() / "changing-6000.csv";
    ChangingTraces() {
        panelbench::write_changing_trace(whole.string(), ROWS);
        panelbench::write_changing_trace(tenth.string(), ROWS / 10);
    }
};

const ChangingTraces& changing_traces() {
    static const ChangingTraces traces;
    return traces;
}

// The command's peak resident size in KiB, from one more run of it through
// the small launcher beside this program (this process's own peak would
// otherwise be the child's); 0 when it cannot be read.
long peak_resident_kib(const std::vector<std::string>& command) {
    const fs::path out = scratch() / "peak-kib.txt";
    std::vector<std::string> args = {PEAK_RESIDENT_SIZE_EXE, out.string()};
    args.insert(args.end(), command.begin(), command.end());
    if (run(args) != 0) return 0;
    long kib = 0;
    std::ifstream(out) >> kib;
    return kib;
}

std::vector<std::string> replay_command(const fs::path& trace) {
    return {panelhost_binary().string(), "replay", trace.string()};
}

void BM_ReplayChangingTrace(benchmark::State& state) {
    const ChangingTraces& traces = changing_traces();
    const std::vector<std::string> command = replay_command(traces.whole);
    for (auto _ : state)
        if (run(command) != 0) state.SkipWithError("panelhost replay failed");
    state.counters["cycles_per_s"] = benchmark::Counter(double(state.iterations()) * ROWS, benchmark::Counter::kIsRate);
    const long whole_kib = peak_resident_kib(command);
    const long tenth_kib = peak_resident_kib(replay_command(traces.tenth));
    state.counters["peak_rss_KiB"] = double(whole_kib);
    if (whole_kib <= 0 || tenth_kib <= 0)
        state.SkipWithError("the peak resident size could not be read");
    else
        state.counters["peak_rss_growth"] = double(whole_kib) / double(tenth_kib);
}

BENCHMARK(BM_ReplayChangingTrace)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
