// Several clients at once on the live bench, for a fixed number of
// requests each: no click is lost, nothing breaks, and the panel's clock
// keeps its 18 Hz cycle while they hammer it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "served_panel.h"
#include "token_catalogue.h"

namespace servetest {
namespace {

constexpr int CLIENTS = 8;
constexpr int CLICKS_EACH = 60;
// Each picture request waits for a cycle after the last one seen, so these
// make every client span at least this many cycles of the clock.
constexpr int PICTURES_EACH = 24;
constexpr double CYCLE_HZ = 18;
constexpr double BARO_START_MB = 1013;

// The altimeter's baro knob, up half: one key event and one millibar a click.
// Half the clients click by gauge, half by panel picture point (the gauge
// sits at (212, 61) in the picture).
const char* const baro_up_clicks[] = {"gauge=qheightind&x=30&y=230", "x=242&y=291"};

struct ClientTally {
    int clicks_ok = 0;
    int reads_ok = 0;
    int pictures_ok = 0;
    int failures = 0;
    std::string first_failure;

    void fail(const std::string& what) {
        if (failures++ == 0) first_failure = what;
    }
};

void hammer(const ServedPanel& bench, int client_number, ClientTally& tally) {
    httplib::Client client = bench.client();
    const std::string click = baro_up_clicks[client_number % 2];
    uint64_t last_picture = 0;
    for (int i = 0; i < CLICKS_EACH; ++i) {
        const httplib::Result clicked = client.Post("/api/click", click, "application/x-www-form-urlencoded");
        if (clicked && clicked->status == 200 && clicked->body.find("\"handled\":true") != std::string::npos)
            ++tally.clicks_ok;
        else
            tally.fail("click " + std::to_string(i) + ": " + (clicked ? clicked->body : httplib::to_string(clicked.error())));

        const httplib::Result state = client.Get("/api/state");
        if (state && state->status == 200 && json_member(state->body, "cycle"))
            ++tally.reads_ok;
        else
            tally.fail("state read " + std::to_string(i));

        if (i % (CLICKS_EACH / PICTURES_EACH) != 0 || tally.pictures_ok >= PICTURES_EACH) continue;
        const httplib::Result picture = client.Get(("/api/frame.png?after=" + std::to_string(last_picture)).c_str());
        const uint64_t cycle =
            picture && picture->status == 200 ? std::strtoull(picture->get_header_value("X-Panel-Cycle").c_str(), nullptr, 10) : 0;
        if (cycle > last_picture) {
            ++tally.pictures_ok;
            last_picture = cycle;
        } else {
            tally.fail("picture after cycle " + std::to_string(last_picture));
        }
    }
}

TEST(ServeLoad, EveryClickCountsAndTheClockKeepsItsCycle) {
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client observer = bench.client();
    const std::string before = get(observer, "/api/state").body;

    std::vector<ClientTally> tallies(CLIENTS);
    std::vector<std::thread> clients;
    for (int n = 0; n < CLIENTS; ++n) clients.emplace_back(hammer, std::cref(bench), n, std::ref(tallies[n]));
    for (std::thread& t : clients) t.join();
    const std::string after = get(observer, "/api/state").body;

    for (int n = 0; n < CLIENTS; ++n) {
        SCOPED_TRACE("client " + std::to_string(n));
        EXPECT_EQ(tallies[n].failures, 0) << tallies[n].first_failure;
        EXPECT_EQ(tallies[n].clicks_ok, CLICKS_EACH);
        EXPECT_EQ(tallies[n].reads_ok, CLICKS_EACH);
        EXPECT_EQ(tallies[n].pictures_ok, PICTURES_EACH);
    }

    // Every click arrived, reached its area, and did what it does once.
    const int clicks = CLIENTS * CLICKS_EACH;
    EXPECT_EQ(member_number(member_text(after, "clicks"), "received"), clicks);
    EXPECT_EQ(member_number(member_text(after, "clicks"), "handled"), clicks);
    EXPECT_EQ(member_number(member_text(after, "tokens"), "0x4b"), BARO_START_MB + clicks);
    const std::string log = get(observer, "/api/events?after=0").body;
    EXPECT_EQ(count_of(log, "\"gauge\":\"qheightind\",\"kind\":\"key\",\"detail\":\"" + std::to_string(KEY_BARO_UP) + ":0\""), size_t(clicks));

    // The clock, over the whole run: loosely 18 ticks a second.
    const double ticks = member_number(after, "ticks") - member_number(before, "ticks");
    const double seconds = member_number(after, "seconds") - member_number(before, "seconds");
    ASSERT_GT(seconds, 0);
    EXPECT_GE(ticks, 0.5 * CYCLE_HZ * seconds) << ticks << " ticks in " << seconds << " s";
    EXPECT_LE(ticks, 1.5 * CYCLE_HZ * seconds + 2) << ticks << " ticks in " << seconds << " s";
    EXPECT_GE(ticks, PICTURES_EACH);

    const ServedPanel::Exit exit = bench.stop();
    EXPECT_EQ(exit.status, 0) << exit.err;
}

// Clients that hold what they took: readers that ask for the largest
// pictures and never read them, connections opened and left silent.
struct HoldingClients {
    std::vector<std::unique_ptr<RawClient>> clients;
    HoldingClients(int port, int readers, int silent) {
        for (int n = 0; n < readers; ++n) {
            clients.push_back(std::make_unique<RawClient>(port, 4096));
            clients.back()->send_all(std::string("GET ") + (n % 2 ? "/api/frame.png?scale=4" : "/api/tiles?scale=4") +
                                     " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        }
        for (int n = 0; n < silent; ++n) clients.push_back(std::make_unique<RawClient>(port));
    }
};

// Many viewers of the flight while slow clients hold connections: the
// clock keeps its cycle and every viewer still gets a picture of most
// cycles (in flight every cycle changes some gauge).
TEST(ServeLoad, ManyViewersGoOnBesideClientsThatHoldTheirConnections) {
    constexpr int VIEWERS = 16;
    constexpr int SLOW_READERS = 24;
    constexpr int SILENT = 16;
    constexpr auto RUN = std::chrono::seconds(4);
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client observer = bench.client();
    ASSERT_EQ(post_form(observer, "/api/flight", "action=seek&value=2000").status, 200);
    ASSERT_EQ(post_form(observer, "/api/flight", "action=play").status, 200);
    const HoldingClients holding(bench.port(), SLOW_READERS, SILENT);
    const std::string before = get(observer, "/api/state").body;

    std::vector<ViewerTally> tallies(VIEWERS);
    std::vector<std::thread> viewers;
    const auto until = std::chrono::steady_clock::now() + RUN;
    for (int n = 0; n < VIEWERS; ++n) viewers.emplace_back(view, std::cref(bench), until, std::ref(tallies[n]));
    for (std::thread& t : viewers) t.join();
    const std::string after = get(observer, "/api/state").body;

    const double seconds = member_number(after, "seconds") - member_number(before, "seconds");
    const double ticks = member_number(after, "ticks") - member_number(before, "ticks");
    EXPECT_GE(ticks, 0.5 * CYCLE_HZ * seconds) << ticks << " ticks in " << seconds << " s";
    for (int n = 0; n < VIEWERS; ++n) {
        SCOPED_TRACE("viewer " + std::to_string(n));
        EXPECT_EQ(tallies[n].failures, 0) << tallies[n].first_failure;
        EXPECT_GE(tallies[n].pictures, 0.5 * CYCLE_HZ * std::chrono::duration<double>(RUN).count());
    }
    const ServedPanel::Exit exit = bench.stop();
    EXPECT_EQ(exit.status, 0) << exit.err;
}

// A reply's head and body go out in two sends; held back for the client's
// delayed acknowledgement, every reply after the first on a connection
// would take about 40 ms.
TEST(ServeLoad, KeepAliveRepliesAreNotHeldBack) {
    constexpr int REPLIES = 21;
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    client.set_keep_alive(true);
    std::vector<double> after_first;
    for (int n = 0; n < REPLIES; ++n) {
        const auto start = std::chrono::steady_clock::now();
        const httplib::Result layout = client.Get("/api/layout");
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(layout);
        ASSERT_EQ(layout->status, 200);
        if (n > 0) after_first.push_back(ms);
    }
    std::sort(after_first.begin(), after_first.end());
    const double median = after_first[after_first.size() / 2];
    std::printf("keep-alive reply: median %.2f ms, slowest %.2f ms of %d\n", median, after_first.back(), REPLIES - 1);
    EXPECT_LT(median, 20.0);
}

}  // namespace
}  // namespace servetest
