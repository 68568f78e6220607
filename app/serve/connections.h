// How the bench holds its connections: each request read within a total
// deadline and a byte budget, idle and slow connections given up while
// others wait for a worker, replies sent without delay, and every wait cut short when
// the server stops. httplib parses and answers; this decides how long and
// how much it may read.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>

#include <httplib.h>

namespace panelhost {

struct ConnectionLimits {
    std::chrono::milliseconds request_deadline{2000};   // to read one whole request
    std::chrono::milliseconds keep_alive_idle{5000};    // between requests on one connection
    std::chrono::milliseconds shed_idle_after{250};     // idle this long, given up while others wait
    std::chrono::milliseconds shed_slow_after{500};     // a request still arriving after this, likewise
    std::chrono::milliseconds write_deadline{5000};     // to send one reply
    size_t request_bytes = 64 * 1024;                   // request line, headers and body together
    size_t requests_per_connection = 1000;
};

// The workers, counting the connections accepted that no worker has taken
// yet: while there are any, an idle connection makes room.
class BenchWorkers : public httplib::TaskQueue {
public:
    explicit BenchWorkers(size_t workers) : pool_(workers) {}
    void enqueue(std::function<void()> fn) override;
    void shutdown() override { pool_.shutdown(); }
    bool others_waiting() const { return waiting_.load() > 0; }

private:
    httplib::ThreadPool pool_;
    std::atomic<int> waiting_{0};
};

class BenchServer : public httplib::Server {
public:
    explicit BenchServer(const ConnectionLimits& limits);
    void set_workers(size_t count);
    bool stopping() const { return svr_sock_ == INVALID_SOCKET; }

private:
    bool process_and_close_socket(socket_t sock) override;

    ConnectionLimits limits_;
    BenchWorkers* workers_ = nullptr;   // owned by httplib once it listens
};

}  // namespace panelhost
