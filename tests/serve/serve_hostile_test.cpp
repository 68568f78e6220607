// The live bench against the most hostile clients and files it meets: one
// row per attack, each with what the bench must answer or do. Every row ends
// with the bench still answering and stopping cleanly on SIGTERM: no signal
// death, no 5xx.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "panel_fixture.h"
#include "served_panel.h"

namespace servetest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

int status_of(const std::string& reply) {
    return reply.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(reply.c_str() + 9) : -1;
}

// Clients that send a request one byte every two seconds, for as long as
// the row lasts (and a bounded number of bytes).
class SlowClients {
public:
    SlowClients(int port, int count) {
        for (int n = 0; n < count; ++n)
            threads_.emplace_back([this, port] {
                RawClient client(port);
                const std::string request = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
                for (size_t i = 0; i < request.size() && !stop_; ++i) {
                    if (!client.send_all(request.substr(i, 1))) return;
                    for (int slice = 0; slice < 40 && !stop_; ++slice) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            });
    }
    ~SlowClients() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// The time a plain state read takes, with a test failure if it fails.
double timed_state_read(const ServedPanel& bench) {
    httplib::Client client = bench.client();
    const auto start = Clock::now();
    const Answer state = get(client, "/api/state");
    EXPECT_EQ(state.status, 200);
    return seconds_since(start);
}

std::string flight_of(httplib::Client& client) { return member_text(get(client, "/api/state").body, "flight"); }

// A refused request leaves the switches as they were.
void expect_switch_refused(const ServedPanel& bench, const httplib::Headers& headers) {
    httplib::Client client = bench.client();
    const std::string before = member_text(get(client, "/api/state").body, "switches");
    const httplib::Result result = client.Post("/api/switch", headers, "name=power&value=0", "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 403) << result->body;
    EXPECT_EQ(member_text(get(client, "/api/state").body, "switches"), before);
}

void expect_switch_accepted(const ServedPanel& bench, const std::string& host) {
    httplib::Client client = bench.client();
    const httplib::Result result =
        client.Post("/api/switch", {{"Host", host}, {"Origin", "http://" + host}}, "name=power&value=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200) << host << ": " << result->body;
}

std::string takeoff_trace() { return paneltest::read_file(paneltest::source_dir() / "scenarios" / "takeoff.csv"); }

constexpr int LONG_TRACE_ROWS = 200000;

// Many rows of many columns: a seek across it takes far longer than a cycle.
std::string long_trace(int rows) {
    std::string text = "0x4a,0x51,0x3d,0x6d,0x276,0x289,0x271,0x284,0x317,0x155,0x157,0x158\n";
    for (int r = 0; r < rows; ++r) {
        const std::string n = std::to_string(r % 9000);
        text += n + ".5," + std::to_string(r % 360) + ",140.25," + n + ",1.25,1.5,50,50,20000.5,15,10,270\n";
    }
    return text;
}

struct Row {
    const char* what;
    std::string trace;   // written to the bench's trace file; empty: no --trace
    bool art_without_one_callout = false;
    std::function<void(ServedPanel& bench, const fs::path& trace_file)> probe;
};

const Row rows[] = {
    {"the trace removed, then rewound and played", takeoff_trace(), false,
     [](ServedPanel& bench, const fs::path& trace) {
         httplib::Client client = bench.client();
         EXPECT_EQ(post_form(client, "/api/flight", "action=seek&value=20").status, 200);
         fs::remove(trace);
         const Answer rewind = post_form(client, "/api/flight", "action=seek&value=0");
         EXPECT_EQ(rewind.status, 200) << rewind.body;
         // The reopen failed: the flight stays where it was, and says why.
         EXPECT_EQ(member_text(rewind.body, "position"), "20");
         EXPECT_NE(member_text(rewind.body, "error").find("cannot open the trace"), std::string::npos) << rewind.body;
         EXPECT_EQ(post_form(client, "/api/flight", "action=play").status, 200);
         // It plays on: a row or so a cycle, ten seconds at most.
         std::string flight = flight_of(client);
         for (int look = 0; look < 500 && member_number(flight, "position") <= 20; ++look) {
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             flight = flight_of(client);
         }
         EXPECT_GT(member_number(flight, "position"), 20) << flight;
     }},
    {"the trace removed at its end, then played again", takeoff_trace(), false,
     [](ServedPanel& bench, const fs::path& trace) {
         httplib::Client client = bench.client();
         const std::string length = member_text(flight_of(client), "length");
         EXPECT_EQ(post_form(client, "/api/flight", "action=seek&value=" + length).status, 200);
         fs::remove(trace);
         const Answer play = post_form(client, "/api/flight", "action=play");
         EXPECT_EQ(play.status, 200) << play.body;
         EXPECT_EQ(member_text(play.body, "playing"), "false");
         EXPECT_NE(member_text(play.body, "error").find("cannot open the trace"), std::string::npos) << play.body;
     }},
    {"the trace replaced by one of other columns", takeoff_trace(), false,
     [](ServedPanel& bench, const fs::path& trace) {
         httplib::Client client = bench.client();
         EXPECT_EQ(post_form(client, "/api/flight", "action=seek&value=30").status, 200);
         paneltest::write_file(trace, "0x4a,power\n1,1\n");
         const Answer rewind = post_form(client, "/api/flight", "action=seek&value=5");
         EXPECT_EQ(rewind.status, 200);
         EXPECT_EQ(member_text(rewind.body, "position"), "30");
         EXPECT_NE(member_text(rewind.body, "error").find("its columns changed"), std::string::npos) << rewind.body;
     }},
    {"the trace replaced by one with a 1 MiB bad cell", "0x4a\n1\n2\n3\n", false,
     [](ServedPanel& bench, const fs::path& trace) {
         httplib::Client client = bench.client();
         EXPECT_EQ(post_form(client, "/api/flight", "action=seek&value=3").status, 200);
         paneltest::write_file(trace, "0x4a\n" + std::string(1 << 20, '\x07') + "\n");
         const Answer seek = post_form(client, "/api/flight", "action=seek&value=2");
         EXPECT_EQ(seek.status, 200);
         // A few dozen bytes of the cell, escaped, and its size.
         const std::string error = member_text(seek.body, "error");
         EXPECT_NE(error.find(":2:1: bad number '\\\\x07\\\\x07"), std::string::npos) << error.substr(0, 300);
         EXPECT_NE(error.find("(1048576 bytes)"), std::string::npos) << error.substr(0, 300);
         EXPECT_LT(get(client, "/api/state").body.size(), size_t(64 * 1024));
     }},
    {"long seeks on a long trace, back and forth", long_trace(LONG_TRACE_ROWS), false,
     [](ServedPanel& bench, const fs::path&) {
         httplib::Client client = bench.client();
         const std::string end = std::to_string(LONG_TRACE_ROWS);
         for (const std::string& row : {end, std::string("0"), end, std::string("1")}) {
             const auto start = Clock::now();
             const Answer seek = post_form(client, "/api/flight", "action=seek&value=" + row);
             EXPECT_EQ(seek.status, 200) << seek.body;
             EXPECT_LT(seconds_since(start), 0.5) << "seek to " << row;
             for (int n = 0; n < 1500 && member_text(flight_of(client), "seeking_to") != "null"; ++n)
                 std::this_thread::sleep_for(std::chrono::milliseconds(20));
             EXPECT_EQ(member_text(flight_of(client), "position"), row);
         }
         // A command sent while a seek runs takes effect at once.
         EXPECT_EQ(post_form(client, "/api/flight", "action=seek&value=" + end).status, 200);
         EXPECT_EQ(member_text(post_form(client, "/api/flight", "action=speed&value=5").body, "speed"), "5");
     }},
    {"a flood of long seeks from four clients", long_trace(LONG_TRACE_ROWS), false,
     [](ServedPanel& bench, const fs::path&) {
         std::atomic<bool> done{false};
         double longest_gap = 0;
         std::thread observer([&] {
             httplib::Client client = bench.client();
             std::string ticks = member_text(get(client, "/api/state").body, "ticks");
             auto changed = Clock::now();
             while (!done) {
                 const std::string now = member_text(get(client, "/api/state").body, "ticks");
                 if (now != ticks) {
                     longest_gap = std::max(longest_gap, seconds_since(changed));
                     ticks = now;
                     changed = Clock::now();
                 }
                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
             }
         });
         std::vector<std::thread> seekers;
         for (int n = 0; n < 4; ++n)
             seekers.emplace_back([&bench, n] {
                 httplib::Client client = bench.client();
                 for (int i = 0; i < 10; ++i) {
                     const bool forth = (i + n) % 2 == 0;
                     const Answer seek = post_form(client, "/api/flight", "action=seek&value=" + (forth ? std::to_string(LONG_TRACE_ROWS) : "0"));
                     EXPECT_EQ(seek.status, 200) << seek.body;
                 }
             });
         for (std::thread& t : seekers) t.join();
         done = true;
         observer.join();
         // Each tick's seeking is cut to its share: the clock never stops.
         EXPECT_LT(longest_gap, 0.3) << "the clock stood still for " << longest_gap << " s";
     }},
    {"sixteen clients sending a byte every two seconds", "", false,
     [](ServedPanel& bench, const fs::path&) {
         SlowClients slow(bench.port(), 16);
         std::this_thread::sleep_for(std::chrono::milliseconds(300));
         EXPECT_LT(timed_state_read(bench), 1.0);
         // Past their deadline, each slow request is answered and closed.
         std::this_thread::sleep_for(std::chrono::milliseconds(2500));
         EXPECT_LT(timed_state_read(bench), 1.0);
     }},
    {"sixty-four slow clients, twice the workers", "", false,
     [](ServedPanel& bench, const fs::path&) {
         SlowClients slow(bench.port(), 64);
         std::this_thread::sleep_for(std::chrono::milliseconds(300));
         // The slow give way to a waiting request after half a second.
         for (int n = 0; n < 5; ++n) EXPECT_LT(timed_state_read(bench), 1.5);
     }},
    {"sixty-four idle connections and sixteen slow ones", "", false,
     [](ServedPanel& bench, const fs::path&) {
         SlowClients slow(bench.port(), 16);
         std::vector<std::unique_ptr<RawClient>> idle;
         for (int n = 0; n < 64; ++n) idle.push_back(std::make_unique<RawClient>(bench.port()));
         std::this_thread::sleep_for(std::chrono::milliseconds(300));
         EXPECT_LT(timed_state_read(bench), 1.0);
     }},
    {"SIGTERM while slow and idle clients hold connections", "", false,
     [](ServedPanel& bench, const fs::path&) {
         SlowClients slow(bench.port(), 16);
         std::vector<std::unique_ptr<RawClient>> idle;
         for (int n = 0; n < 16; ++n) idle.push_back(std::make_unique<RawClient>(bench.port()));
         std::this_thread::sleep_for(std::chrono::milliseconds(300));
         const auto start = Clock::now();
         const ServedPanel::Exit exit = bench.stop();
         EXPECT_EQ(exit.status, 0) << exit.err;
         EXPECT_LT(seconds_since(start), 1.5);
     }},
    {"two thousand ranges of a callout in one header", "", false,
     [](ServedPanel& bench, const fs::path&) {
         // 6 KB, each range the whole file.
         std::string ranges = "bytes=0-";
         for (int n = 1; n < 2000; ++n) ranges += ",0-";
         httplib::Client client = bench.client();
         const httplib::Result result = client.Get("/sound/rw302v1.wav", {{"Range", ranges}});
         ASSERT_TRUE(result);
         EXPECT_EQ(result->status, 416);
         EXPECT_EQ(result->body, "{\"error\":\"one range at most\"}");
         const httplib::Result two = client.Get("/sound/rw302v1.wav", {{"Range", "bytes=0-1"}, {"Range", "bytes=2-3"}});
         ASSERT_TRUE(two);
         EXPECT_EQ(two->status, 416);
     }},
    {"one range of a callout is served", "", false,
     [](ServedPanel& bench, const fs::path&) {
         httplib::Client client = bench.client();
         const httplib::Result result = client.Get("/sound/rw302v1.wav", {{"Range", "bytes=4-11"}});
         ASSERT_TRUE(result);
         EXPECT_EQ(result->status, 206);
         EXPECT_EQ(result->body, paneltest::read_file(paneltest::art_dir() / "sound" / "rw302v1.wav").substr(4, 8));
         // Anything else is sent whole.
         const httplib::Result state = client.Get("/api/layout", {{"Range", "bytes=0-1"}});
         ASSERT_TRUE(state);
         EXPECT_EQ(state->status, 200);
         EXPECT_EQ(state->body, get(client, "/api/layout").body);
     }},
    {"a hundred header lines", "", false,
     [](ServedPanel& bench, const fs::path&) {
         httplib::Headers headers;
         for (int n = 0; n < 100; ++n) headers.emplace("X-Line-" + std::to_string(n), "1");
         httplib::Client client = bench.client();
         const httplib::Result result = client.Get("/api/state", headers);
         ASSERT_TRUE(result);
         EXPECT_EQ(result->status, 431);
     }},
    {"a million header lines", "", false,
     [](ServedPanel& bench, const fs::path&) {
         RawClient client(bench.port());
         ASSERT_TRUE(client.connected());
         client.send_all("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n");
         // The bench stops reading long before the million: the send fails
         // or the answer is a refusal.
         const std::string line = "X: 1\r\n";
         std::string block;
         for (int n = 0; n < 10000; ++n) block += line;
         for (int n = 0; n < 100 && client.send_all(block); ++n) {
         }
         const int status = status_of(client.read_all(std::chrono::milliseconds(2000)));
         EXPECT_TRUE(status == -1 || (status >= 400 && status < 500)) << status;
     }},
    {"a name that starts as a loopback address", "", false,
     [](ServedPanel& bench, const fs::path&) {
         expect_switch_refused(bench, {{"Host", "127.evil.example"}, {"Origin", "http://127.evil.example"}});
         expect_switch_refused(bench, {{"Host", "127.0.0.1.evil.example:80"}});
         expect_switch_refused(bench, {{"Host", "localhost.evil.example"}});
         expect_switch_refused(bench, {{"Host", "127.0.0.1:http"}});
         for (const char* host : {"127.0.0.1", "127.0.0.1:8018", "localhost:8018", "[::1]:8018", "127.1.2.3"})
             expect_switch_accepted(bench, host);
     }},
    {"a callout whose file is missing", "", true,
     [](ServedPanel& bench, const fs::path&) {
         httplib::Client client = bench.client();
         const Answer missing = get(client, "/sound/rw302v1.wav");
         EXPECT_EQ(missing.status, 404);
         EXPECT_NE(member_text(missing.body, "error").find("its file could not be read"), std::string::npos) << missing.body;
         EXPECT_EQ(get(client, "/sound/rw302vr.wav").status, 200);
     }},
    {"a 4 KiB field ending in a control byte", "", false,
     [](ServedPanel& bench, const fs::path&) {
         httplib::Client client = bench.client();
         const Answer answer = post_form(client, "/api/switch", "name=power&value=" + std::string(4096, 'A') + "%01");
         EXPECT_EQ(answer.status, 400);
         EXPECT_LT(answer.body.size(), 200u) << answer.body.substr(0, 300);
         EXPECT_NE(answer.body.find("(4097 bytes)"), std::string::npos) << answer.body;
     }},
};

// An art folder like the source tree's, with one callout's file missing.
fs::path art_without_callout(const fs::path& dir) {
    const fs::path art = dir / "art";
    fs::create_directories(art / "sound");
    for (const auto& entry : fs::directory_iterator(paneltest::art_dir()))
        if (entry.path().filename() != "sound") fs::create_directory_symlink(entry.path(), art / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(paneltest::art_dir() / "sound"))
        if (entry.path().filename() != "rw302v1.wav") fs::create_symlink(entry.path(), art / "sound" / entry.path().filename());
    return art;
}

TEST(ServeHostile, EveryRowIsRefusedOrHeldAndTheBenchGoesOn) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path dir = paneltest::scratch_dir() / "hostile";
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path trace = dir / "flight.csv";
        std::vector<std::string> args;
        if (!row.trace.empty()) {
            paneltest::write_file(trace, row.trace);
            args = {"--trace", trace.string()};
        }
        if (row.art_without_one_callout) {
            args.push_back("--art");
            args.push_back(art_without_callout(dir).string());
        }
        ServedPanel bench(args);
        ASSERT_TRUE(bench.started());
        row.probe(bench, trace);
        if (!bench.running()) continue;   // the row stopped it itself
        httplib::Client client = bench.client();
        EXPECT_EQ(get(client, "/api/state").status, 200);
        const ServedPanel::Exit exit = bench.stop();
        EXPECT_EQ(exit.status, 0) << exit.err;
    }
}

}  // namespace
}  // namespace servetest
