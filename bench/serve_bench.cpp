// `panelhost serve` as its viewers use it: the program started with the demo
// flight, and viewers that behave like the bench page (the changed pictures
// fetched as they come, the state and the log polled), one and four of them,
// in flight at scale 1 and 2 and with the panel still, and one in flight at
// each scale the page asks for on the phone, the tablet and the desktop
// screens of the browser test. Each case is one run
// of some seconds (PANEL_BENCH_SECONDS, 10 unless set) against one server;
// its counters are the server's processor time per viewer in per cent of a
// core (from /proc/PID/stat over the run), the pictures a second each viewer
// gets, and, in flight, the median time from a click on the speeds unit to
// the first picture that shows it. Goals: in flight at most 10 % of a core
// per viewer at scale 1 and 15 % at scale 2 and at the screens' scales, at
// 18 pictures a second; still, under 2 %. Scales are given in eighths, as the
// page asks for them.
//
//   PANEL_BENCH_PANELHOST=/other/build/bin/panelhost bench_serve   # another build's server
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include "goal_table.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto STATE_PERIOD = std::chrono::milliseconds(120);   // as the page polls
constexpr auto CLICK_PERIOD = std::chrono::milliseconds(700);
constexpr auto CLICK_SHOWN_GUARD = std::chrono::seconds(3);
// The speeds unit's PROG and CLB keys (their areas' middles): each turns the
// page, so each click changes the unit's picture.
constexpr const char* PAGE_KEY_CLICKS[] = {"gauge=qcdu&x=209&y=273", "gauge=qcdu&x=131&y=244"};

constexpr int DEFAULT_SECONDS = 10;
// The demo flight's row from which every instrument moves (the takeoff roll).
constexpr const char* IN_FLIGHT_ROW = "2000";

double ms_between(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The server as a program, on a free loopback port.
class Server {
public:
    explicit Server(const std::string& panelhost) {
        std::vector<std::string> args = {panelhost, "serve", "--listen", "127.0.0.1:0"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        std::string text;
        char buffer[256];
        constexpr const char* mark = "http://127.0.0.1:";
        while (pid_ > 0 && text.find('/', text.find(mark) + std::strlen(mark)) == std::string::npos) {
            pollfd ready{out[0], POLLIN, 0};
            if (poll(&ready, 1, 30000) <= 0) break;
            const ssize_t got = read(out[0], buffer, sizeof buffer);
            if (got <= 0) break;
            text.append(buffer, size_t(got));
        }
        close(out[0]);
        const size_t at = text.find(mark);
        if (at != std::string::npos) port_ = std::atoi(text.c_str() + at + std::strlen(mark));
    }
    ~Server() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int port() const { return port_; }
    // User and system time of all its threads so far, in seconds.
    double cpu_seconds() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t name_end = text.rfind(')');
        if (name_end == std::string::npos) return 0;
        std::istringstream fields(text.substr(name_end + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int n = 3; fields >> field; ++n) {   // field 3 is the state
            if (n == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
            if (n == 15) {
                stime = std::strtoull(field.c_str(), nullptr, 10);
                break;
            }
        }
        return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// What a viewer's picture loop saw: each answer that brought pixels.
struct Arrival {
    Clock::time_point at;
    unsigned long long cycle = 0;
    bool speeds_unit = false;   // the answer held the speeds unit's picture
};

class Viewer {
public:
    Viewer(int port, int eighths, bool clicks) : port_(port), scale_(std::to_string(eighths / 8.0)), clicks_(clicks) {}

    void start() {
        threads_.emplace_back([this] { picture_loop(); });
        threads_.emplace_back([this] { state_loop(); });
        if (clicks_) threads_.emplace_back([this] { click_loop(); });
    }
    void stop() {
        stopping_ = true;
        cv_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    size_t pictures() const { return pictures_; }
    int failures() const { return failures_; }
    const std::vector<double>& click_ms() const { return click_ms_; }
    int clicks_not_shown() const { return clicks_not_shown_; }

private:
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_keep_alive(true);
        c.set_read_timeout(5, 0);
        // As a browser's: a request's head and body go out at once, not the
        // body after the server's delayed acknowledgement.
        c.set_tcp_nodelay(true);
        return c;
    }

    void picture_loop() {
        httplib::Client c = client();
        unsigned long long after = 0;
        while (!stopping_) {
            const std::string path = "/api/tiles?after=" + std::to_string(after) + "&scale=" + scale_;
            const auto answer = c.Get(path.c_str());
            if (!answer || (answer->status != 200 && answer->status != 204)) {
                ++failures_;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            after = std::strtoull(answer->get_header_value("X-Panel-Cycle").c_str(), nullptr, 10);
            if (answer->status != 200) continue;
            ++pictures_;
            const bool unit = answer->get_header_value("X-Tiles").find("\"qcdu\"") != std::string::npos;
            std::lock_guard lock(mutex_);
            arrivals_.push_back(Arrival{Clock::now(), after, unit});
            cv_.notify_all();
        }
    }

    void state_loop() {
        httplib::Client c = client();
        unsigned long long last_event = 0;
        while (!stopping_) {
            const auto state = c.Get("/api/state");
            if (!state || state->status != 200) ++failures_;
            const auto events = c.Get(("/api/events?after=" + std::to_string(last_event)).c_str());
            if (events && events->status == 200) {
                const size_t at = events->body.find("\"last\":");
                if (at != std::string::npos) last_event = std::strtoull(events->body.c_str() + at + 7, nullptr, 10);
            }
            std::this_thread::sleep_for(STATE_PERIOD);
        }
    }

    // A click, then the state that has it (the cycle it was taken in), then
    // the first picture of a later cycle with the speeds unit in it.
    void click_loop() {
        httplib::Client c = client();
        for (size_t n = 0; !stopping_; ++n) {
            const auto sent = Clock::now();
            const auto clicked = c.Post("/api/click", PAGE_KEY_CLICKS[n % 2], "application/x-www-form-urlencoded");
            const auto state = c.Get("/api/state");
            if (!clicked || clicked->status != 200 || !state || state->status != 200) {
                ++failures_;
                continue;
            }
            const size_t at = state->body.find("\"cycle\":");
            const unsigned long long taken = std::strtoull(state->body.c_str() + at + 8, nullptr, 10);
            std::unique_lock lock(mutex_);
            const bool shown = cv_.wait_until(lock, sent + CLICK_SHOWN_GUARD, [&] {
                return stopping_ || std::any_of(arrivals_.begin(), arrivals_.end(),
                                                [&](const Arrival& a) { return a.cycle > taken && a.speeds_unit; });
            });
            if (stopping_) break;
            if (!shown) {
                ++clicks_not_shown_;
            } else {
                const auto first = std::find_if(arrivals_.begin(), arrivals_.end(),
                                                [&](const Arrival& a) { return a.cycle > taken && a.speeds_unit; });
                click_ms_.push_back(ms_between(sent, first->at));
            }
            arrivals_.clear();
            cv_.wait_until(lock, sent + CLICK_PERIOD, [&] { return stopping_.load(); });
        }
    }

    int port_;
    std::string scale_;
    bool clicks_;
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> pictures_{0};
    std::atomic<int> failures_{0};
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Arrival> arrivals_;
    std::vector<double> click_ms_;
    int clicks_not_shown_ = 0;
    std::vector<std::thread> threads_;
};

int case_seconds() {
    const char* set = std::getenv("PANEL_BENCH_SECONDS");
    const int seconds = set ? std::atoi(set) : DEFAULT_SECONDS;
    return seconds > 0 ? seconds : DEFAULT_SECONDS;
}

// The one server of the run, started at the first case.
const Server& server() {
    static const Server running = [] {
        const char* other = std::getenv("PANEL_BENCH_PANELHOST");
        return Server(other && *other ? other : PANELHOST_EXE);
    }();
    return running;
}

// What the viewers of one case got over its run.
struct CaseFigures {
    double seconds = 0, cpu_seconds = 0;
    size_t pictures = 0;
    int failures = 0, clicks_not_shown = 0;
    std::vector<double> click_ms;
};

size_t pictures_of(const std::vector<std::unique_ptr<Viewer>>& viewers) {
    size_t pictures = 0;
    for (const auto& v : viewers) pictures += v->pictures();
    return pictures;
}

// `viewers` viewers at `eighths` / 8 for the case's time; the first one clicks
// when asked. The first pictures of a case are whole ones; the figures
// start after them.
CaseFigures run_case(int viewers, int eighths, bool clicks) {
    std::vector<std::unique_ptr<Viewer>> all;
    for (int v = 0; v < viewers; ++v) all.push_back(std::make_unique<Viewer>(server().port(), eighths, clicks && v == 0));
    for (auto& v : all) v->start();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    CaseFigures figures;
    const size_t pictures_before = pictures_of(all);
    const double cpu_before = server().cpu_seconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(case_seconds()));
    figures.cpu_seconds = server().cpu_seconds() - cpu_before;
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.pictures = pictures_of(all) - pictures_before;
    for (auto& v : all) {
        v->stop();
        figures.failures += v->failures();
        figures.clicks_not_shown += v->clicks_not_shown();
        figures.click_ms.insert(figures.click_ms.end(), v->click_ms().begin(), v->click_ms().end());
    }
    return figures;
}

void post(const std::string& form) {
    httplib::Client c("127.0.0.1", server().port());
    const auto answer = c.Post("/api/flight", form, "application/x-www-form-urlencoded");
    if (!answer || answer->status != 200) std::fprintf(stderr, "bench_serve: /api/flight %s refused\n", form.c_str());
}

// One case as a benchmark of one iteration, timed by its run.
void serve_case(benchmark::State& state, bool in_flight) {
    const int eighths = int(state.range(0)), viewers = int(state.range(1));
    if (server().port() <= 0) {
        state.SkipWithError("panelhost serve did not start");
        for (auto _ : state) {
        }
        return;
    }
    if (in_flight) {
        post(std::string("action=seek&value=") + IN_FLIGHT_ROW);
        post("action=play");
    } else {
        post("action=pause");
    }
    CaseFigures figures;
    for (auto _ : state) {
        figures = run_case(viewers, eighths, in_flight);
        state.SetIterationTime(figures.seconds);
    }
    if (figures.failures) state.SkipWithError("requests failed");
    state.counters["cpu_per_viewer"] = 100 * figures.cpu_seconds / figures.seconds / viewers;
    state.counters["pictures_per_s"] = double(figures.pictures) / figures.seconds / viewers;
    if (in_flight) {
        state.counters["click_ms"] = median(figures.click_ms);
        state.counters["clicks_not_shown"] = figures.clicks_not_shown;
    }
}

void BM_ServeInFlight(benchmark::State& state) { serve_case(state, true); }
void BM_ServeStill(benchmark::State& state) { serve_case(state, false); }

// The page's scales on the browser test's screens: the phone's (390 CSS px
// wide at 3 pixels each), the tablet's (1024 x 768 at 2) and the desktop's
// (1920 x 1080 at 2), in eighths.
constexpr int PHONE_EIGHTHS = 13, TABLET_EIGHTHS = 14, DESKTOP_EIGHTHS = 23;

BENCHMARK(BM_ServeInFlight)
    ->ArgNames({"eighths", "viewers"})
    ->ArgsProduct({{8, 16}, {1, 4}})
    ->Args({PHONE_EIGHTHS, 1})
    ->Args({TABLET_EIGHTHS, 1})
    ->Args({DESKTOP_EIGHTHS, 1})
    ->Iterations(1)
    ->Repetitions(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_ServeStill)
    ->ArgNames({"eighths", "viewers"})
    ->ArgsProduct({{8}, {1, 4}})
    ->Iterations(1)
    ->Repetitions(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

using panelbench::Goal;
using panelbench::GoalRegistration;

// Per viewer: the share of a core in flight (at scale 1, and at scale 2 and
// the screens' scales) and still, the pictures in flight
// (one each 18 Hz cycle, less the part of one that the run's ends cut off).
constexpr double IN_FLIGHT_CPU_SCALE_1 = 10, IN_FLIGHT_CPU_LARGER = 15, STILL_CPU = 2, PICTURES_PER_S = 17.9;

const GoalRegistration goals[] = {
    GoalRegistration(Goal{"BM_ServeInFlight/eighths:8/viewers:1", "cpu_per_viewer", true, IN_FLIGHT_CPU_SCALE_1, "%"}),
    GoalRegistration(Goal{"BM_ServeInFlight/eighths:8/viewers:4", "cpu_per_viewer", true, IN_FLIGHT_CPU_SCALE_1, "%"}),
    GoalRegistration(Goal{"BM_ServeInFlight/eighths:16/viewers:1", "cpu_per_viewer", true, IN_FLIGHT_CPU_LARGER, "%"}),
    GoalRegistration(Goal{"BM_ServeInFlight/eighths:16/viewers:4", "cpu_per_viewer", true, IN_FLIGHT_CPU_LARGER, "%"}),
    GoalRegistration(Goal{"BM_ServeInFlight/eighths:13/viewers:1", "cpu_per_viewer", true, IN_FLIGHT_CPU_LARGER, "%"}),
    GoalRegistration(Goal{"BM_ServeInFlight/eighths:14/viewers:1", "cpu_per_viewer", true, IN_FLIGHT_CPU_LARGER, "%"}),
    GoalRegistration(Goal{"BM_ServeInFlight/eighths:23/viewers:1", "cpu_per_viewer", true, IN_FLIGHT_CPU_LARGER, "%"}),
    GoalRegistration(Goal{"BM_ServeInFlight/eighths:8/viewers:1", "pictures_per_s", false, PICTURES_PER_S, "/s"}),
    GoalRegistration(Goal{"BM_ServeInFlight/eighths:8/viewers:4", "pictures_per_s", false, PICTURES_PER_S, "/s"}),
    GoalRegistration(Goal{"BM_ServeInFlight/eighths:16/viewers:1", "pictures_per_s", false, PICTURES_PER_S, "/s"}),
    GoalRegistration(Goal{"BM_ServeInFlight/eighths:16/viewers:4", "pictures_per_s", false, PICTURES_PER_S, "/s"}),
    GoalRegistration(Goal{"BM_ServeInFlight/eighths:23/viewers:1", "pictures_per_s", false, PICTURES_PER_S, "/s"}),
    GoalRegistration(Goal{"BM_ServeStill/eighths:8/viewers:1", "cpu_per_viewer", true, STILL_CPU, "%"}),
    GoalRegistration(Goal{"BM_ServeStill/eighths:8/viewers:4", "cpu_per_viewer", true, STILL_CPU, "%"}),
};

}  // namespace
