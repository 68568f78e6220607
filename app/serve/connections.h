// How the bench holds its connections: each request's head read whole and
// checked before httplib sees it (a refusal answered and the connection
// closed), each request read within a total deadline and a byte budget,
// idle and slow connections given up while others wait for a worker,
// replies sent without delay, and every wait cut short when the server
// stops. httplib parses and answers; this decides how long and how much it
// may read. Only the bench's HTTP side (http.cpp, connections.cpp) includes
// this and httplib; the rest of the bench sees BenchServer (http.h).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

#include "request.h"

namespace panelhost {

struct ConnectionLimits {
    std::chrono::milliseconds request_deadline{2000};   // to read one whole request
    std::chrono::milliseconds keep_alive_idle{5000};    // between requests on one connection
    std::chrono::milliseconds shed_idle_after{250};     // idle this long, given up while others wait
    std::chrono::milliseconds shed_slow_after{500};     // a request still arriving after this, likewise
    std::chrono::milliseconds write_deadline{5000};     // to send one reply
    std::chrono::milliseconds drain_after_refusal{500}; // the rest of a refused request read and dropped
    size_t request_bytes = 64 * 1024;                   // request line, headers and body together
    size_t requests_per_connection = 1000;
    HeadLimits head;
    // A viewer's long poll and a download hold their worker for as long as
    // they last: every connection gets a worker of its own up to this many.
    size_t workers = 512;
};

// The workers, started as connections come (up to a most) and kept,
// counting the connections accepted that no worker has taken yet: while
// there are any, an idle connection makes room.
class BenchWorkers : public httplib::TaskQueue {
public:
    explicit BenchWorkers(size_t most) : most_(most) {}
    ~BenchWorkers() override { shutdown(); }
    void enqueue(std::function<void()> fn) override;
    void shutdown() override;
    bool others_waiting() const { return waiting_.load() > 0; }

private:
    void work();

    const size_t most_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool stopping_ = false;
    std::atomic<size_t> waiting_{0};
};

// A route may take its connection over: called from the reply's content
// provider (the reply's head has gone out by then), the connection is handed
// to `taker` once httplib is done with it, neither read on nor closed here;
// the taker closes it. So a viewer that stays connected holds no worker.
using ConnectionTaker = std::function<void(socket_t)>;
void take_connection_over(ConnectionTaker taker);

class LimitedServer : public httplib::Server {
public:
    explicit LimitedServer(const ConnectionLimits& limits);
    // httplib listens with a queue of five connections not yet accepted: a
    // hundred viewers connecting at once would see most of their first
    // tries dropped and try again a second later. The queue is made as long
    // as the system allows, then the server listens on the bound port.
    bool serve();
    bool stopping() const { return svr_sock_ == INVALID_SOCKET; }

private:
    bool process_and_close_socket(socket_t sock) override;

    ConnectionLimits limits_;
    BenchWorkers* workers_ = nullptr;   // owned by httplib once it listens
};

}  // namespace panelhost
