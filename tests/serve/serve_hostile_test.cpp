// The live bench against the most hostile clients and files it meets: one
// row per attack, each with what the bench must answer or do. Every row ends
// with the bench still answering and stopping cleanly on SIGTERM: no signal
// death, no 5xx.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// Each row gives a trace to write (or none), a choice of art folder and a probe, and the test runs
// it against a bench of its own in an emptied scratch folder. Probes send ordinary requests
// through httplib and use raw connections where a request must be slow, silent or unfinished. They
// judge the bench by its status codes, by members of its JSON replies and by the time it takes.
// Clients that a probe starts end with it, and then the test asks for the state once more and
// checks the exit status, unless the probe has already stopped the bench.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The number starts after the nine characters of the prefix, and atoi stops at the space behind
// it. An empty reply, as from a connection closed without an answer, gives -1.
int status_of(const std::string& reply) {
    return reply.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(reply.c_str() + 9) : -1;
}

// Clients that send a request one byte every two seconds, for as long as
// the row lasts (and a bounded number of bytes).
class SlowClients {
public:
    // The threads keep a pointer to this object, so it must stay where it is until the destructor
    // has joined them.
    SlowClients(int port, int count) {
        for (int n = 0; n < count; ++n)
            threads_.emplace_back([this, port] {
                RawClient client(port);
                // These are 44 bytes, so a client left alone would need about 88 seconds to send
                // them all.
                const std::string request = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
                for (size_t i = 0; i < request.size() && !stop_; ++i) {
                    // A failed send means that the connection is gone. That is an outcome the rows
                    // allow, so the thread just ends without a test failure.
                    if (!client.send_all(request.substr(i, 1))) return;
                    // The two seconds are slept in 40 slices of 50 ms, so that the destructor
                    // waits for about one slice and not for a whole pause.
                    for (int slice = 0; slice < 40 && !stop_; ++slice) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            });
    }
    ~SlowClients() {
        // The flag goes up before the first join; otherwise each join would wait until that client
        // had sent its whole request.
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// The time a plain state read takes, with a test failure if it fails.
double timed_state_read(const ServedPanel& bench) {
    // A new client is made for each reading, so the time also holds the connecting and the wait
    // for a worker.
    httplib::Client client = bench.client();
    const auto start = Clock::now();
    const Answer state = get(client, "/api/state");
    EXPECT_EQ(state.status, 200);
    return seconds_since(start);
}

// Gives the flight object as JSON text, from which callers take single members with a second
// member lookup. Each call is a new request, so two calls may see different moments.
std::string flight_of(httplib::Client& client) { return member_text(get(client, "/api/state").body, "flight"); }

// A refused request leaves the switches as they were.
void expect_switch_refused(const ServedPanel& bench, const httplib::Headers& headers) {
    httplib::Client client = bench.client();
    // The switches are read before and after with the client's usual headers. The headers under
    // test go only with the post, so the reads succeed even where the post is refused.
    const std::string before = member_text(get(client, "/api/state").body, "switches");
    const httplib::Result result = client.Post("/api/switch", headers, "name=power&value=0", "application/x-www-form-urlencoded");
    // A failure here leaves this helper only; the probe that called it carries on.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 403) << result->body;
    EXPECT_EQ(member_text(get(client, "/api/state").body, "switches"), before);
}

void expect_switch_accepted(const ServedPanel& bench, const std::string& host) {
    httplib::Client client = bench.client();
    // The connection still goes to the bench's real port and only the headers carry the given
    // name. Origin is built from the same host, so the two agree.
    const httplib::Result result =
        client.Post("/api/switch", {{"Host", host}, {"Origin", "http://" + host}}, "name=power&value=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200) << host << ": " << result->body;
}

// What a GET with these headers is answered.
int status_with(const ServedPanel& bench, const std::string& path, const httplib::Headers& headers) {
    httplib::Client client = bench.client();
    const httplib::Result result = client.Get(path, headers);
    return result ? result->status : -1;
}

// Where a browser says a request comes from, and whether the bench serves it.
struct FetchSite {
    const char* path;
    const char* site;   // Sec-Fetch-Site; "": none sent
    int status;
};
const FetchSite fetch_sites[] = {
    {"/api/state", "cross-site", 403},       {"/api/state", "same-site", 403},
    {"/api/state", "same-origin", 200},      {"/api/state", "none", 200},
    {"/api/state", "", 200},                 {"/api/layout", "cross-site", 403},
    {"/api/tokens", "cross-site", 403},      {"/api/events", "cross-site", 403},
    {"/api/frame.png", "cross-site", 403},   {"/api/tiles", "same-site", 403},
    {"/api/recording.csv", "cross-site", 403}, {"/sound/rw302v1.wav", "cross-site", 403},
    {"/api/nothing", "cross-site", 403},
    // The page itself may be reached by a link from anywhere.
    {"/", "cross-site", 200},                {"/page.js", "cross-site", 200},
    {"/favicon.ico", "same-site", 200},      {"/gauge/qcdu", "cross-site", 200},
};

// Requests whose head breaks a limit, and what the bench answers before it
// closes the connection.
struct HeadRow {
    const char* what;
    std::string request;
    int status;
};
std::string many_header_lines(int count, size_t bytes_each) {
    std::string lines;
    for (int n = 0; n < count; ++n) lines += "X-Line-" + std::to_string(n) + ": " + std::string(bytes_each, 'h') + "\r\n";
    return lines;
}
const std::string POST_SWITCH = "POST /api/switch HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n";
const HeadRow head_rows[] = {
    {"a request line of 70 000 bytes", "GET /" + std::string(70000, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 414},
    {"a request line of 10 000 bytes", "GET /api/state?" + std::string(10000, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 414},
    {"a header line of 9 000 bytes", "GET /api/state HTTP/1.1\r\n" + many_header_lines(1, 9000) + "\r\n", 431},
    {"40 header lines of 1 000 bytes", "GET /api/state HTTP/1.1\r\n" + many_header_lines(40, 1000) + "\r\n", 431},
    {"a negative Content-Length", POST_SWITCH + "Content-Length: -1\r\n\r\nname=power&value=0", 400},
    {"a Content-Length past 64 bits", POST_SWITCH + "Content-Length: 99999999999999999999999\r\n\r\nname=power&value=0", 413},
    {"a Content-Length of a gigabyte", POST_SWITCH + "Content-Length: 1000000000\r\n\r\nname=power&value=0", 413},
    {"two Content-Lengths", POST_SWITCH + "Content-Length: 18\r\nContent-Length: 5\r\n\r\nname=power&value=0", 400},
};

std::string takeoff_trace() { return paneltest::read_file(paneltest::source_dir() / "scenarios" / "takeoff.csv"); }

// Also the position of the end: a seek to this number is expected to report exactly it.
constexpr int LONG_TRACE_ROWS = 200000;

// Many rows of many columns: a seek across it takes far longer than a cycle.
std::string long_trace(int rows) {
    // Twelve columns, and each row below must have as many cells. Row 9001, for example, begins
    // 1.5,1,140.25,1 because the first counter wraps at 9000 and the second at 360.
    std::string text = "0x4a,0x51,0x3d,0x6d,0x276,0x289,0x271,0x284,0x317,0x155,0x157,0x158\n";
    for (int r = 0; r < rows; ++r) {
        const std::string n = std::to_string(r % 9000);
        text += n + ".5," + std::to_string(r % 360) + ",140.25," + n + ",1.25,1.5,50,50,20000.5,15,10,270\n";
    }
    return text;
}

// A trace whose every row clicks the altimeter's baro knob ten thousand
// times: played, the recording grows by some 170 KB a cycle.
std::string clicking_trace() {
    std::string clicks = "qheightind:30:230";
    for (int n = 1; n < 10000; ++n) clicks += ";qheightind:30:230";
    std::string text = "0x4a,click\n";
    for (int row = 0; row < 8; ++row) text += std::to_string(1000 + row) + "," + clicks + "\n";
    return text;
}

// Plays the flight until the recording holds `rows` rows, then stops it.
void record_rows(httplib::Client& client, double rows) {
    ASSERT_EQ(post_form(client, "/api/flight", "action=loop&value=on").status, 200);
    ASSERT_EQ(post_form(client, "/api/flight", "action=play").status, 200);
    for (int n = 0; n < 1000 && member_number(member_text(get(client, "/api/state").body, "recording"), "rows") < rows; ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(post_form(client, "/api/flight", "action=pause").status, 200);
}

// A download's body, after the head of its answer.
std::string body_of(const std::string& reply) {
    const size_t head_end = reply.find("\r\n\r\n");
    return head_end == std::string::npos ? "" : reply.substr(head_end + 4);
}


// The bench's resident memory, in MiB.
double resident_mib(const ServedPanel& bench) {
    const long kib = resident_kib(bench.pid());
    if (kib == 0) ADD_FAILURE() << "no resident size for the bench";
    return kib / 1024.0;
}

double cycle_of(httplib::Client& client) { return member_number(get(client, "/api/state").body, "cycle"); }

void wait_for_cycle(httplib::Client& client, double cycle) {
    const auto start = Clock::now();
    while (cycle_of(client) < cycle && seconds_since(start) < 60) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void wait_for_seek(httplib::Client& client) {
    for (int n = 0; n < 1500 && member_text(flight_of(client), "seeking_to") != "null"; ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// What the row's bench leaves in its folder: its outputs and nothing half-written.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The session the bench wrote (--record session.csv --dump live.csv beside
// the trace) replays to the live panel's dump.
void expect_session_replays(const fs::path& dir) {
    const fs::path replayed = dir / "replayed.csv";
    const auto run = paneltest::run_panelhost({"replay", (dir / "session.csv").string(), "--modules",
                                               paneltest::module_dir().string(), "--dump", replayed.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string live = paneltest::read_file(dir / "live.csv");
    EXPECT_GT(count_of(live, "\n"), 100u);
    EXPECT_TRUE(live == paneltest::read_file(replayed))
        << "the replay differs from the live panel: " << paneltest::run_panelhost({"diff", (dir / "live.csv").string(), replayed.string()}).out;
}

// The eighths from 0.25 to 4, as a scale field.
std::string scale_text(int eighths) { return std::to_string(eighths / 8.0); }

// A viewer's picture requests in a loop until told to stop: what it got.
struct PictureAsker {
    std::string path;   // without "after"
    std::atomic<int> pictures{0};
    std::atomic<int> refused{0};
    std::thread thread;

    PictureAsker(const ServedPanel& bench, std::string asked, const std::atomic<bool>& stop) : path(std::move(asked)) {
        thread = std::thread([this, &bench, &stop] {
            httplib::Client client = bench.client();
            std::string after = "0";
            while (!stop) {
                const httplib::Result got = client.Get(path + "&after=" + after);
                if (got && got->status == 200) {
                    ++pictures;
                    after = got->get_header_value("X-Panel-Cycle");
                } else if (!got || got->status != 204) {
                    ++refused;
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            }
        });
    }
    ~PictureAsker() { thread.join(); }
};

void play_the_climb(httplib::Client& client) {
    for (const char* form : {"action=seek&value=2000", "action=play"})
        EXPECT_EQ(post_form(client, "/api/flight", form).status, 200);
}

const std::vector<std::string> RECORDED = {"--record", "session.csv", "--dump", "live.csv"};

struct Row {
    const char* what;
    std::string trace;   // written to the bench's trace file; empty: no --trace
    bool art_without_one_callout = false;
    std::function<void(ServedPanel& bench, const fs::path& trace_file)> probe;
    // More arguments; a bare file name is made a file of the row's folder.
    std::vector<std::string> args = {};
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
             wait_for_seek(client);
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
    {"six hundred slow clients, more than the workers", "", false,
     [](ServedPanel& bench, const fs::path&) {
         SlowClients slow(bench.port(), 600);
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
    {"a foreign page's requests: cross-site, same-site, another origin", "", false,
     [](ServedPanel& bench, const fs::path&) {
         for (const FetchSite& fetch : fetch_sites) {
             httplib::Headers headers;
             if (*fetch.site) headers.emplace("Sec-Fetch-Site", fetch.site);
             EXPECT_EQ(status_with(bench, fetch.path, headers), fetch.status) << fetch.path << " from " << fetch.site;
         }
         EXPECT_EQ(status_with(bench, "/api/state", {{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Site", "cross-site"}}), 403);
         EXPECT_EQ(status_with(bench, "/api/state", {{"Origin", "http://127.0.0.1:1"}}), 403);
         expect_switch_refused(bench, {{"Sec-Fetch-Site", "cross-site"}});
         expect_switch_refused(bench, {{"Sec-Fetch-Site", "same-site"}});
         httplib::Client client = bench.client();
         const httplib::Result own = client.Post("/api/switch", {{"Sec-Fetch-Site", "same-origin"}}, "name=power&value=1",
                                                 "application/x-www-form-urlencoded");
         ASSERT_TRUE(own);
         EXPECT_EQ(own->status, 200) << own->body;
     }},
    {"heads over the limits, lengths that are no lengths", "", false,
     [](ServedPanel& bench, const fs::path&) {
         httplib::Client client = bench.client();
         const std::string before = member_text(get(client, "/api/state").body, "switches");
         for (const HeadRow& head : head_rows) {
             SCOPED_TRACE(head.what);
             RawClient raw(bench.port());
             ASSERT_TRUE(raw.connected());
             raw.send_all(head.request);
             // Answered, and closed at once rather than left to time out.
             const auto start = Clock::now();
             const std::string reply = raw.read_all(std::chrono::milliseconds(3000));
             EXPECT_LT(seconds_since(start), 1.5);
             EXPECT_EQ(status_of(reply), head.status) << reply.substr(0, 200);
             EXPECT_NE(reply.find("\r\nConnection: close\r\n"), std::string::npos) << reply.substr(0, 200);
             EXPECT_NE(reply.find("{\"error\":\""), std::string::npos) << reply.substr(0, 200);
         }
         EXPECT_EQ(member_text(get(client, "/api/state").body, "switches"), before);
     }},
    {"thirty downloads of a 4 MB recording, none of them reading", clicking_trace(), false,
     [](ServedPanel& bench, const fs::path&) {
         constexpr int READERS = 30;
         httplib::Client client = bench.client();
         record_rows(client, 24);
         const size_t recorded = get(client, "/api/recording.csv").body.size();
         ASSERT_GT(recorded, size_t(3) << 20);
         const long before_kib = resident_kib(bench.pid());
         std::vector<std::unique_ptr<RawClient>> readers;
         std::vector<std::string> replies;
         for (int n = 0; n < READERS; ++n) {
             readers.push_back(std::make_unique<RawClient>(bench.port(), 4096));
             readers.back()->send_all("GET /api/recording.csv HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
         }
         // Every download under way, each stalled by its full socket.
         for (auto& reader : readers) replies.push_back(reader->read_until("\r\n\r\n", std::chrono::milliseconds(5000)));
         const long held_kib = resident_kib(bench.pid());
         std::printf("%d downloads of %zu bytes held: %ld KiB resident, %ld KiB before them\n", READERS, recorded, held_kib, before_kib);
         if (!SANITIZED_BUILD) { EXPECT_LT(held_kib - before_kib, 32 * 1024) << "from " << before_kib << " KiB"; }
         for (size_t n = 0; n < readers.size(); ++n) replies[n] += readers[n]->read_all(std::chrono::milliseconds(10000));
         // Each the recording as it stood when asked for.
         const std::string recording = get(client, "/api/recording.csv").body;
         for (const std::string& reply : replies) {
             EXPECT_EQ(status_of(reply), 200);
             const std::string body = body_of(reply);
             EXPECT_GE(body.size(), recorded);
             EXPECT_TRUE(recording.compare(0, body.size(), body) == 0) << "a download of " << body.size() << " bytes differs";
         }
     }},
    {"a hundred viewers long-polling while a script asks for the state", "", false,
     [](ServedPanel& bench, const fs::path&) {
         constexpr int VIEWERS = 100;
         constexpr auto RUN = std::chrono::seconds(3);
         httplib::Client client = bench.client();
         ASSERT_EQ(post_form(client, "/api/flight", "action=seek&value=2000").status, 200);
         ASSERT_EQ(post_form(client, "/api/flight", "action=play").status, 200);
         const auto until = Clock::now() + RUN;
         std::vector<ViewerTally> tallies(VIEWERS);
         std::vector<std::thread> viewers;
         for (int n = 0; n < VIEWERS; ++n) viewers.emplace_back(view, std::cref(bench), until, std::ref(tallies[n]));
         // The script on a connection of its own, again and again.
         std::vector<double> waits;
         while (Clock::now() + std::chrono::milliseconds(200) < until) {
             waits.push_back(timed_state_read(bench));
             std::this_thread::sleep_for(std::chrono::milliseconds(100));
         }
         for (std::thread& t : viewers) t.join();
         ASSERT_FALSE(waits.empty());
         std::sort(waits.begin(), waits.end());
         for (int n = 0; n < VIEWERS; ++n) {
             EXPECT_EQ(tallies[n].failures, 0) << "viewer " << n << ": " << tallies[n].first_failure;
             EXPECT_GT(tallies[n].pictures, 0) << "viewer " << n;
         }
         const auto fewest = std::min_element(tallies.begin(), tallies.end(), [](const auto& a, const auto& b) { return a.pictures < b.pictures; });
         std::printf("%d viewers: %d pictures at fewest in %lld s; a new connection's state read %.1f ms (median), %.1f ms (slowest of %zu)\n",
                     VIEWERS, fewest->pictures, static_cast<long long>(RUN.count()), 1000 * waits[waits.size() / 2], 1000 * waits.back(),
                     waits.size());
         if (SANITIZED_BUILD) return;
         EXPECT_LT(waits[waits.size() / 2], 0.1) << "the slowest of " << waits.size() << ": " << waits.back() << " s";
         EXPECT_LT(waits.back(), 1.0);
         const double seconds = std::chrono::duration<double>(RUN).count();
         for (int n = 0; n < VIEWERS; ++n) EXPECT_GE(tallies[n].pictures, 0.75 * 18 * seconds) << "viewer " << n;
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
    {"thirty-one picture sizes asked in turn, each until drawn", "", false,
     [](ServedPanel& bench, const fs::path&) {
         httplib::Client client = bench.client();
         const double before = resident_mib(bench);
         int refused = 0;
         for (int eighths = 2; eighths <= 32; ++eighths) {
             SCOPED_TRACE(eighths);
             // Beyond the kinds drawn at once, a size waits for one to fall idle.
             Answer answer;
             for (int n = 0; n < 100 && answer.status != 200; ++n) {
                 answer = get(client, "/api/frame.png?scale=" + scale_text(eighths));
                 if (answer.status == 503) {
                     ++refused;
                     std::this_thread::sleep_for(std::chrono::milliseconds(50));
                 }
             }
             ASSERT_EQ(answer.status, 200) << answer.body;
         }
         EXPECT_GT(refused, 0) << "some sizes waited their turn";
         if (!SANITIZED_BUILD) { EXPECT_LT(resident_mib(bench), 300) << "from " << before << " MiB"; }
     }},
    {"thirty clients asking other sizes while a viewer watches at scale 1", "", false,
     [](ServedPanel& bench, const fs::path&) {
         httplib::Client client = bench.client();
         play_the_climb(client);
         std::atomic<bool> stop{false};
         PictureAsker viewer(bench, "/api/tiles?scale=1", stop);
         for (int n = 0; n < 100 && viewer.pictures < 3; ++n) std::this_thread::sleep_for(std::chrono::milliseconds(20));
         std::vector<std::unique_ptr<PictureAsker>> others;
         for (int eighths = 32; others.size() < 30; --eighths)
             if (eighths != 8) others.push_back(std::make_unique<PictureAsker>(bench, "/api/frame.png?scale=" + scale_text(eighths), stop));
         std::this_thread::sleep_for(std::chrono::milliseconds(500));
         const int first = viewer.pictures;
         const auto start = Clock::now();
         wait_for_cycle(client, cycle_of(client) + 54);
         const double rate = (viewer.pictures - first) / seconds_since(start);
         stop = true;
         int others_pictures = 0;
         for (const auto& other : others) others_pictures += other->pictures;
         others.clear();
         EXPECT_EQ(viewer.refused, 0);
         EXPECT_GT(others_pictures, 0) << "some other sizes are drawn too";
         // Unbounded sizes left it four pictures a second; on two busy cores
         // it keeps well over half of its eighteen.
         if (!SANITIZED_BUILD) { EXPECT_GE(rate, 9) << "pictures a second at scale 1"; }
     }},
    {"a seek spanning several ticks, recorded and dumped", long_trace(3 * LONG_TRACE_ROWS), false,
     [](ServedPanel& bench, const fs::path& trace) {
         httplib::Client client = bench.client();
         const Answer seek = post_form(client, "/api/flight", "action=seek&value=" + std::to_string(3 * LONG_TRACE_ROWS));
         // Still seeking after its share: the ticks that follow run cycles
         // while it goes on.
         EXPECT_NE(member_text(seek.body, "seeking_to"), "null") << seek.body;
         wait_for_seek(client);
         wait_for_cycle(client, cycle_of(client) + 3);
         const ServedPanel::Exit exit = bench.stop();
         ASSERT_EQ(exit.status, 0) << exit.err;
         expect_session_replays(trace.parent_path());
     },
     RECORDED},
    {"SIGHUP, the terminal closed, with a session recorded", "", false,
     [](ServedPanel& bench, const fs::path& trace) {
         httplib::Client client = bench.client();
         EXPECT_EQ(post_form(client, "/api/flight", "action=play").status, 200);
         wait_for_cycle(client, cycle_of(client) + 20);
         const ServedPanel::Exit exit = bench.stop(SIGHUP);
         EXPECT_EQ(exit.status, 0) << exit.err;
         EXPECT_EQ(names_in(trace.parent_path()), (std::vector<std::string>{"live.csv", "session.csv"}));
         expect_session_replays(trace.parent_path());
     },
     RECORDED},
    {"the dump written as the bench runs at speed 64", "", false,
     [](ServedPanel& bench, const fs::path& trace) {
         httplib::Client client = bench.client();
         for (const char* form : {"action=loop&value=on", "action=speed&value=64", "action=play"})
             EXPECT_EQ(post_form(client, "/api/flight", form).status, 200);
         wait_for_cycle(client, 100);
         const double before = resident_mib(bench);
         wait_for_cycle(client, cycle_of(client) + 3000);
         const double grown = resident_mib(bench) - before;
         const ServedPanel::Exit exit = bench.stop();
         ASSERT_EQ(exit.status, 0) << exit.err;
         const double dumped = double(fs::file_size(trace.parent_path() / "live.csv")) / (1 << 20);
         EXPECT_GT(dumped, 10);
         // Kept in memory, the dump would have grown the bench by its size.
         if (!SANITIZED_BUILD) { EXPECT_LT(grown, dumped / 4) << "the bench grew " << grown << " MiB for a dump of " << dumped << " MiB"; }
     },
     RECORDED},
    {"the trace replaced by a FIFO, then sought back", takeoff_trace(), false,
     [](ServedPanel& bench, const fs::path& trace) {
         httplib::Client client = bench.client();
         EXPECT_EQ(post_form(client, "/api/flight", "action=seek&value=20").status, 200);
         fs::remove(trace);
         ASSERT_EQ(mkfifo(trace.c_str(), 0600), 0);
         const Answer rewind = post_form(client, "/api/flight", "action=seek&value=0");
         EXPECT_EQ(rewind.status, 200) << rewind.body;
         EXPECT_EQ(member_text(rewind.body, "position"), "20");
         EXPECT_NE(member_text(rewind.body, "error").find("not a regular file"), std::string::npos) << rewind.body;
         EXPECT_EQ(get(client, "/api/state").status, 200);
         const auto start = Clock::now();
         const ServedPanel::Exit exit = bench.stop();
         EXPECT_EQ(exit.status, 0) << exit.err;
         if (!SANITIZED_BUILD) { EXPECT_LT(seconds_since(start), 1.0); }
     }},
    {"a FIFO and a device given as the trace at the start", "", false,
     [](ServedPanel&, const fs::path& trace) {
         ASSERT_EQ(mkfifo(trace.c_str(), 0600), 0);
         for (const std::string& given : {trace.string(), std::string("/dev/zero")}) {
             const auto start = Clock::now();
             const auto run = paneltest::run_panelhost({"serve", "--listen", "127.0.0.1:0", "--trace", given});
             EXPECT_EQ(run.status, 2) << given << ": " << run.err;
             EXPECT_NE(run.err.find(given + ": not a regular file"), std::string::npos) << run.err;
             if (!SANITIZED_BUILD) { EXPECT_LT(seconds_since(start), 1.0) << given; }
         }
     }},
};

// An art folder like the source tree's, with one callout's file missing.
fs::path art_without_callout(const fs::path& dir) {
    const fs::path art = dir / "art";
    // The sound folder must be a real one. A link to it would show the source's own folder, where
    // nothing can be left out.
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
        for (const std::string& arg : row.args) args.push_back(arg.starts_with("-") ? arg : (dir / arg).string());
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
