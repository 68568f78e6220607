// The pushed stream of the live bench (/api/stream): the state and the
// tiles of a change come without being asked for, a viewer that stops
// reading skips to the newest picture, and many viewers hold no worker.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <algorithm>
#include <string>
#include <vector>

#include "served_panel.h"

namespace servetest {
namespace {

constexpr auto GUARD = std::chrono::seconds(20);   // against a hang only
const char* const BARO_UP_CLICK = "gauge=qheightind&x=30&y=230";
// The first bytes of a PNG (its signature) as base64.
const char* const PNG_IN_BASE64 = "iVBORw0KGgo";

struct StreamEvent {
    std::string name;
    std::string data;
};

// A viewer of the stream over a plain socket: the reply's chunks taken
// apart, then its events.
class StreamViewer {
public:
    StreamViewer(int port, const std::string& fields, int receive_buffer = 0) : client_(port, receive_buffer) {
        client_.send_all("GET /api/stream?" + fields + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    const std::string& head() const { return head_; }
    // The next event; an empty name when none came before the guard.
    StreamEvent next() {
        const auto until = std::chrono::steady_clock::now() + GUARD;
        for (;;) {
            if (auto event = take_event()) return *event;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return {};
            const std::string more = client_.read_until("\n", std::min(left, std::chrono::milliseconds(200)));
            raw_ += more;
        }
    }
    // The next event of that name whose data holds `part`.
    StreamEvent next_with(const std::string& name, const std::string& part) {
        for (StreamEvent event = next(); !event.name.empty(); event = next())
            if (event.name == name && event.data.find(part) != std::string::npos) return event;
        ADD_FAILURE() << "no " << name << " event with " << part << " came";
        return {};
    }

private:
    std::optional<StreamEvent> take_event() {
        if (head_.empty()) {
            const size_t end = raw_.find("\r\n\r\n");
            if (end == std::string::npos) return std::nullopt;
            head_ = raw_.substr(0, end + 4);
            raw_.erase(0, end + 4);
        }
        if (head_.rfind("HTTP/1.1 200 ", 0) != 0) return StreamEvent{"refused", head_};
        // Whole chunks into the body.
        for (;;) {
            const size_t line = raw_.find("\r\n");
            if (line == std::string::npos) break;
            const size_t size = std::strtoul(raw_.substr(0, line).c_str(), nullptr, 16);
            if (raw_.size() < line + 2 + size + 2) break;
            body_ += raw_.substr(line + 2, size);
            raw_.erase(0, line + 2 + size + 2);
        }
        const size_t end = body_.find("\n\n");
        if (end == std::string::npos) return std::nullopt;
        const std::string text = body_.substr(0, end);
        body_.erase(0, end + 2);
        StreamEvent event;
        const size_t data = text.find("\ndata: ");
        if (text.rfind("event: ", 0) != 0 || data == std::string::npos) {
            ADD_FAILURE() << "not an event: " << text.substr(0, 200);
            return StreamEvent{"malformed", text};
        }
        event.name = text.substr(7, data - 7);
        event.data = text.substr(data + 7);
        return event;
    }

    RawClient client_;
    std::string raw_, head_, body_;
};

uint64_t cycle_of(const std::string& json) { return uint64_t(member_number(json, "cycle")); }

int thread_count(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
    return -1;
}

// The demo flight in the climb, where every cycle moves some gauge.
void play_in_flight(httplib::Client& client) {
    EXPECT_EQ(post_form(client, "/api/flight", "action=seek&value=1500").status, 200);
    EXPECT_EQ(post_form(client, "/api/flight", "action=play").status, 200);
}

TEST(ServeStream, AChangeComesAsItsStateAndItsTiles) {
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    StreamViewer viewer(bench.port(), "state=1");
    // The whole picture first, then only what changes.
    const StreamEvent first = viewer.next_with("tiles", "\"gauge\":\"\",\"x\":0,\"y\":0");
    EXPECT_NE(viewer.head().find("Content-Type: text/event-stream"), std::string::npos) << viewer.head();
    EXPECT_NE(viewer.head().find("Transfer-Encoding: chunked"), std::string::npos) << viewer.head();
    EXPECT_NE(first.data.find(std::string("\"png\":\"") + PNG_IN_BASE64), std::string::npos);

    const double baro = member_number(member_text(get(client, "/api/state").body, "tokens"), "0x4b");
    ASSERT_EQ(post_form(client, "/api/click", BARO_UP_CLICK).status, 200);
    const StreamEvent state = viewer.next_with("state", "\"0x4b\":" + std::to_string(int(baro) + 1));
    ASSERT_FALSE(state.name.empty());
    const StreamEvent tiles = viewer.next_with("tiles", "\"gauge\":\"qheightind\"");
    ASSERT_FALSE(tiles.name.empty());
    EXPECT_GE(cycle_of(tiles.data), cycle_of(state.data));
    EXPECT_NE(tiles.data.find(std::string("\"png\":\"") + PNG_IN_BASE64), std::string::npos);
    EXPECT_EQ(tiles.data.find("\"gauge\":\"\""), std::string::npos) << "the whole picture came again";
    EXPECT_EQ(bench.stop().status, 0);
}

TEST(ServeStream, RefusesWhatItDoesNotTake) {
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    for (const char* path : {"/api/stream?state=2", "/api/stream?scale=9", "/api/stream?gauge=nothing", "/api/stream?after=3"}) {
        const Answer answer = get(client, path);
        EXPECT_EQ(answer.status, 400) << path;
        EXPECT_NE(answer.body.find("\"error\""), std::string::npos) << path;
    }
    EXPECT_EQ(bench.stop().status, 0);
}

// The cycles of the tiles events a viewer reads until one reaches `last`;
// they stop short (and the last one is under `last`) when the stream ends.
std::vector<uint64_t> tile_cycles_up_to(StreamViewer& viewer, uint64_t last) {
    std::vector<uint64_t> cycles;
    while (cycles.empty() || cycles.back() < last) {
        const StreamEvent event = viewer.next_with("tiles", "\"cycle\"");
        if (event.name.empty()) {
            ADD_FAILURE() << "the stream ended before cycle " << last;
            break;
        }
        cycles.push_back(cycle_of(event.data));
    }
    return cycles;
}

// A viewer that stops reading while the flight moves gets, once it reads
// again, what its connection held and then the newest picture: not every
// cycle it missed. A viewer reading all along gets every cycle.
TEST(ServeStream, AViewerThatFallsBehindSkipsToTheNewest) {
    constexpr uint64_t CYCLES_UNREAD = 90;
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    play_in_flight(client);
    StreamViewer slow(bench.port(), "scale=2", 4096);
    StreamViewer steady(bench.port(), "scale=2");
    const uint64_t start = cycle_of(slow.next_with("tiles", "\"cycle\"").data);
    const std::vector<uint64_t> steady_cycles = tile_cycles_up_to(steady, start + CYCLES_UNREAD);
    ASSERT_FALSE(steady_cycles.empty());
    const uint64_t newest = steady_cycles.back();
    EXPECT_GE(steady_cycles.size(), CYCLES_UNREAD * 9 / 10) << "a viewer reading all along missed pictures";

    const std::vector<uint64_t> slow_cycles = tile_cycles_up_to(slow, newest);
    ASSERT_FALSE(slow_cycles.empty());
    EXPECT_LT(slow_cycles.size(), steady_cycles.size() / 2) << "the slow viewer was sent every picture it missed";
    bool skipped = false;
    for (size_t n = 1; n < slow_cycles.size(); ++n) skipped = skipped || slow_cycles[n] > slow_cycles[n - 1] + 1;
    EXPECT_TRUE(skipped);
    EXPECT_EQ(bench.stop().status, 0);
}

// A hundred viewers of the stream, each holding its connection: the bench
// starts no thread for them, each still gets pictures, and a new request is
// answered beside them.
TEST(ServeStream, AHundredViewersHoldNoWorker) {
    constexpr int VIEWERS = 100;
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    StreamViewer first(bench.port(), "state=1");
    ASSERT_FALSE(first.next_with("tiles", "\"cycle\"").name.empty());
    const int threads_before = thread_count(bench.pid());
    std::vector<std::unique_ptr<StreamViewer>> viewers;
    for (int n = 0; n < VIEWERS; ++n) {
        viewers.push_back(std::make_unique<StreamViewer>(bench.port(), "state=1"));
        ASSERT_FALSE(viewers.back()->next_with("tiles", "\"cycle\"").name.empty()) << "viewer " << n;
    }
    EXPECT_LE(thread_count(bench.pid()), threads_before + 2) << "the viewers hold threads";

    const Answer state = get(client, "/api/state");
    EXPECT_EQ(state.status, 200);
    ASSERT_EQ(post_form(client, "/api/click", BARO_UP_CLICK).status, 200);
    for (int n = 0; n < VIEWERS; ++n)
        ASSERT_FALSE(viewers[size_t(n)]->next_with("tiles", "\"gauge\":\"qheightind\"").name.empty()) << "viewer " << n;
    EXPECT_EQ(bench.stop().status, 0);
}

// The stream takes a bounded number of viewers: one more is refused with its
// reason (the page then asks instead), and a place that frees is taken again.
// The bench stops with them all connected.
TEST(ServeStream, BeyondItsViewersTheStreamIsRefused) {
    constexpr int MOST = 256;   // the bench's bound
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    std::vector<std::unique_ptr<StreamViewer>> viewers;
    for (int n = 0; n < MOST; ++n) {
        viewers.push_back(std::make_unique<StreamViewer>(bench.port(), "state=0"));
        ASSERT_FALSE(viewers.back()->next_with("tiles", "\"cycle\"").name.empty()) << "viewer " << n;
    }
    StreamViewer one_more(bench.port(), "state=0");
    const StreamEvent refused = one_more.next();
    EXPECT_EQ(refused.name, "refused");
    EXPECT_NE(one_more.head().find("HTTP/1.1 503 "), std::string::npos) << one_more.head();
    EXPECT_EQ(get(client, "/api/state").status, 200);

    viewers.pop_back();
    bool taken_again = false;
    for (int attempt = 0; attempt < 100 && !taken_again; ++attempt) {
        StreamViewer again(bench.port(), "state=0");
        const StreamEvent first = again.next();
        taken_again = first.name == "tiles";
        if (!taken_again) { ASSERT_NE(first.data.find(" 503 "), std::string::npos) << first.name << " " << first.data; }
    }
    EXPECT_TRUE(taken_again);
    const ServedPanel::Exit exit = bench.stop();
    EXPECT_EQ(exit.status, 0) << exit.err;
}

}  // namespace
}  // namespace servetest
