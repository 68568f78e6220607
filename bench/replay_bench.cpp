// `panelhost replay` end to end, as a user runs it: process start, module
// loading, CSV parsing and every cycle, with and without the dump. Two traces:
// the demo flight's own trace repeated to 60 000 rows, and a trace of the
// same length whose every cell changes every row. The floor is the same
// command on a one-row trace (what starting the process costs). The peak
// resident size of the command must not grow with the trace's length.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_panel.h"
#include "floor_summary.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using panelbench::Goal;
using panelbench::GoalRegistration;

constexpr int ROWS = 60000;

const GoalRegistration goals[] = {
    GoalRegistration(Goal{"BM_ReplayDemoTrace", "", "cycles_per_s", false, 400000, "cycles/s"}),
    GoalRegistration(Goal{"BM_ReplayChangingTrace", "", "cycles_per_s", false, 250000, "cycles/s"}),
    GoalRegistration(Goal{"BM_ReplayDemoTraceDump", "", "dump_bytes_per_s", false, 200, "MB/s"}),
    GoalRegistration(Goal{"BM_ReplayDemoTrace", "BM_ReplayProcessStart", "", true, 0, ""}),
    GoalRegistration(Goal{"BM_ReplayDemoTrace", "BM_ReplayDemoTraceShort", "peak_rss_KiB", true, 1.1, ""}),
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

std::vector<std::string> lines_of(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The header and then the body rows over and over until `rows` rows.
fs::path repeated(const fs::path& source, const std::string& name, int rows) {
    const fs::path out = scratch() / name;
    const auto lines = lines_of(source);
    std::ofstream file(out);
    file << lines.at(0) << '\n';
    for (int r = 0; r < rows && lines.size() > 1; ++r) file << lines[1 + size_t(r) % (lines.size() - 1)] << '\n';
    return out;
}

const fs::path& demo_trace() {
    static const fs::path trace = [] {
        const fs::path flight = scratch() / "demo-flight.csv";
        run({panelhost_binary().string(), "demo", "--out", (scratch() / "demo").string(), "--trace-out", flight.string(),
             "--no-gif"});
        return repeated(flight, "demo-60000.csv", ROWS);
    }();
    return trace;
}

const fs::path& changing_trace() {
    static const fs::path trace = [] {
        const fs::path out = scratch() / "changing-60000.csv";
        panelbench::write_changing_trace(out.string(), ROWS);
        return out;
    }();
    return trace;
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

void replay(benchmark::State& state, const fs::path& trace, int rows, bool dump) {
    std::vector<std::string> args = {panelhost_binary().string(), "replay", trace.string()};
    const fs::path dump_file = scratch() / "dump.csv";
    if (dump) args.insert(args.end(), {"--dump", dump_file.string()});
    for (auto _ : state)
        if (run(args) != 0) state.SkipWithError("panelhost replay failed");
    const double iterations = double(state.iterations());
    state.counters["cycles_per_s"] = benchmark::Counter(iterations * rows, benchmark::Counter::kIsRate);
    state.counters["peak_rss_KiB"] = double(peak_resident_kib(args));
    if (dump) {
        const double bytes = double(fs::file_size(dump_file));
        state.counters["dump_bytes_per_s"] = benchmark::Counter(iterations * bytes, benchmark::Counter::kIsRate);
        fs::remove(dump_file);
    }
}

void BM_ReplayDemoTrace(benchmark::State& state) { replay(state, demo_trace(), ROWS, false); }
void BM_ReplayDemoTraceShort(benchmark::State& state) {
    static const fs::path shorter = repeated(demo_trace(), "demo-6000.csv", ROWS / 10);
    replay(state, shorter, ROWS / 10, false);
}
void BM_ReplayChangingTrace(benchmark::State& state) { replay(state, changing_trace(), ROWS, false); }
void BM_ReplayDemoTraceDump(benchmark::State& state) { replay(state, demo_trace(), ROWS, true); }
void BM_ReplayProcessStart(benchmark::State& state) {
    static const fs::path one_row = repeated(demo_trace(), "demo-1.csv", 1);
    replay(state, one_row, 1, false);
}

BENCHMARK(BM_ReplayDemoTrace)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplayDemoTraceShort)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplayChangingTrace)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplayDemoTraceDump)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ReplayProcessStart)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
