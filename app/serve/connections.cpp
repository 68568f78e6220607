#include "connections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <utility>

#include "json.h"

namespace panelhost {
namespace {

using Clock = std::chrono::steady_clock;

// Every wait is cut into slices this long, to notice a stop or a waiting
// connection soon.
constexpr auto SLICE = std::chrono::milliseconds(50);

int slice_ms(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    return int(std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(SLICE)).count());
}

void address_of(socket_t sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int got = peer ? getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length)
                         : getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    if (got != 0) return;
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

const char* reason_phrase(int status) {
    switch (status) {
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    default: return "Bad Request";
    }
}

// A refusal of a request's head, as httplib's own answers look, and the
// connection closed after it.
std::string refusal_reply(const HeadCheck& refused) {
    JsonWriter body;
    body.begin_object().member("error", refused.reason).end_object();
    return "HTTP/1.1 " + std::to_string(refused.status) + " " + reason_phrase(refused.status) +
           "\r\nCache-Control: no-store\r\nConnection: close\r\nContent-Length: " + std::to_string(body.str().size()) +
           "\r\nContent-Type: application/json\r\n\r\n" + body.str();
}

// One connection's bytes, read ahead in blocks (httplib reads a request's
// head a byte at a time) and counted against the request's budget.
class LimitedStream : public httplib::Stream {
public:
    LimitedStream(socket_t sock, const ConnectionLimits& limits, const LimitedServer& server, const BenchWorkers* workers)
        : sock_(sock), limits_(limits), server_(server), workers_(workers) {}

    // Waits for the next request's first byte; false when the connection
    // closed, stayed idle too long, or gives way to others.
    bool wait_for_request() {
        const auto idle_since = Clock::now();
        const auto until = idle_since + limits_.keep_alive_idle;
        while (begin_ == end_) {
            if (server_.stopping() || Clock::now() >= until) return false;
            if (others_waiting() && Clock::now() - idle_since >= limits_.shed_idle_after) return false;
            if (!fill(Clock::now() + SLICE)) return false;
        }
        started_ = Clock::now();
        deadline_ = started_ + limits_.request_deadline;
        budget_ = limits_.request_bytes;
        return true;
    }
    // Reads the request's head whole (what follows stays for the body) and
    // checks it: its refusal when it breaks a limit or comes too slowly;
    // neither length nor refusal when the peer closed or the server stops.
    HeadCheck read_head() {
        head_.clear();
        head_read_ = 0;
        for (;;) {
            head_.append(buffer_.data() + begin_, end_ - begin_);
            begin_ = end_ = 0;
            const HeadCheck check = check_request_head(head_, limits_.head);
            if (check.length > 0) keep_after_head(check.length);
            if (check.length > 0 || check.status != 0) return check;
            if (server_.stopping()) return {};
            if (Clock::now() >= deadline_)
                return HeadCheck{0, 408, "the request did not arrive whole within " + std::to_string(limits_.request_deadline.count()) + " ms"};
            if (others_waiting() && Clock::now() - started_ >= limits_.shed_slow_after)
                return HeadCheck{0, 408, "the request came too slowly while others waited"};
            if (!fill(deadline_)) return {};
        }
    }
    // What is still coming after a refusal, read and dropped until the peer
    // closes (or `until`): closed with bytes unread, the connection would
    // be reset, and the refusal lost with it.
    void discard_until_closed(Clock::time_point until) {
        begin_ = end_ = 0;
        while (!server_.stopping() && Clock::now() < until && fill(until)) begin_ = end_ = 0;
    }
    bool failed() const { return read_failed_ || write_failed_; }
    bool write_whole(const std::string& bytes) {
        for (size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = write(bytes.data() + sent, bytes.size() - sent);
            if (n <= 0) return false;
            sent += size_t(n);
        }
        return true;
    }

    bool is_readable() const override {
        pollfd ready{sock_, POLLIN, 0};
        return begin_ < end_ || poll(&ready, 1, 0) > 0;
    }
    bool is_writable() const override {
        pollfd ready{sock_, POLLOUT, 0};
        return !write_failed_ && poll(&ready, 1, 0) >= 0;
    }
    ssize_t read(char* ptr, size_t size) override {
        if (head_read_ < head_.size()) {
            const size_t n = std::min(size, head_.size() - head_read_);
            std::copy_n(head_.data() + head_read_, n, ptr);
            head_read_ += n;
            return ssize_t(n);
        }
        if (budget_ == 0) return give_up(read_failed_);
        while (begin_ == end_) {
            if (Clock::now() >= deadline_ || server_.stopping()) return give_up(read_failed_);
            if (others_waiting() && Clock::now() - started_ >= limits_.shed_slow_after) return give_up(read_failed_);
            if (!fill(deadline_)) return give_up(read_failed_);
        }
        const size_t n = std::min({size, end_ - begin_, budget_});
        std::copy_n(buffer_.data() + begin_, n, ptr);
        begin_ += n;
        budget_ -= n;
        return ssize_t(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        const auto until = Clock::now() + limits_.write_deadline;
        while (!write_failed_ && !server_.stopping() && Clock::now() < until) {
            pollfd ready{sock_, POLLOUT, 0};
            const int polled = poll(&ready, 1, slice_ms(until));
            if (polled < 0 && errno != EINTR) break;
            if (polled <= 0) continue;
            const ssize_t sent = send(sock_, ptr, size, MSG_NOSIGNAL);
            if (sent >= 0) return sent;
            if (errno != EAGAIN && errno != EINTR) break;
        }
        return give_up(write_failed_);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { address_of(sock_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address_of(sock_, false, ip, port); }
    socket_t socket() const override { return sock_; }

private:
    bool others_waiting() const { return workers_ && workers_->others_waiting(); }
    // The bytes read past the head go back in front of the socket's, and
    // count against the request's budget with the body.
    void keep_after_head(size_t length) {
        const size_t after = head_.size() - length;   // less than a block: the head ended in the last one
        std::copy_n(head_.data() + length, after, buffer_.data());
        begin_ = 0;
        end_ = after;
        head_.resize(length);
        budget_ = limits_.request_bytes - std::min(length, limits_.request_bytes);
    }
    // A request cut off still gets its refusal: reading and writing fail
    // apart.
    static ssize_t give_up(bool& failed) {
        failed = true;
        return -1;
    }
    // Reads what has come, waiting at most one slice (and not past `until`);
    // false when the peer closed or the socket failed.
    bool fill(Clock::time_point until) {
        pollfd ready{sock_, POLLIN, 0};
        const int polled = poll(&ready, 1, slice_ms(until));
        if (polled < 0) return errno == EINTR;
        if (polled == 0) return true;
        const ssize_t got = recv(sock_, buffer_.data(), buffer_.size(), 0);
        if (got < 0) return errno == EINTR || errno == EAGAIN;
        if (got == 0) return false;
        begin_ = 0;
        end_ = size_t(got);
        return true;
    }

    socket_t sock_;
    const ConnectionLimits& limits_;
    const LimitedServer& server_;
    const BenchWorkers* workers_;
    std::array<char, 4096> buffer_{};
    size_t begin_ = 0;
    size_t end_ = 0;
    std::string head_;   // the request's head, read whole before httplib reads it
    size_t head_read_ = 0;
    Clock::time_point started_{};   // the request's first byte
    Clock::time_point deadline_{};
    size_t budget_ = 0;
    bool read_failed_ = false;
    bool write_failed_ = false;
};

// The taker of the connection the worker serves, when its route took it over.
thread_local ConnectionTaker connection_taker;

// httplib's default shares the port (SO_REUSEPORT): a second bench on the
// same address would start and take half of the first one's requests.
// SO_REUSEADDR alone still lets a bench start again right after one stopped.
void reuse_address_only(socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace

void take_connection_over(ConnectionTaker taker) { connection_taker = std::move(taker); }

void BenchWorkers::enqueue(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(fn));
        waiting_ = tasks_.size();
        if (tasks_.size() > idle_ && threads_.size() < most_) threads_.emplace_back([this] { work(); });
    }
    wake_.notify_one();
}

void BenchWorkers::shutdown() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

// Every task queued is run, the ones left at a stop too (a connection then
// closes at once).
void BenchWorkers::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            --idle_;
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
            waiting_ = tasks_.size();
        }
        task();
    }
}

// httplib's own defaults (five requests, five seconds) would be announced in
// every reply's Keep-Alive header while this loop keeps a connection for far
// more: a client that goes by the header would reconnect every five
// requests. The header says what the loop does.
LimitedServer::LimitedServer(const ConnectionLimits& limits) : limits_(limits) {
    set_socket_options(reuse_address_only);
    set_keep_alive_max_count(limits.requests_per_connection);
    set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(limits.keep_alive_idle).count());
    set_payload_max_length(limits.head.body_bytes);
    new_task_queue = [this] {
        auto* workers = new BenchWorkers(limits_.workers);
        workers_ = workers;
        return workers;
    };
}

bool LimitedServer::serve() {
    if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
    return listen_after_bind();
}

bool LimitedServer::process_and_close_socket(socket_t sock) {
    // A reply goes out in two sends (head, then body): without this the
    // second waits for the client's delayed acknowledgement.
    int yes = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    LimitedStream stream(sock, limits_, *this, workers_);
    bool ok = true;
    for (size_t n = 1; n <= limits_.requests_per_connection && stream.wait_for_request(); ++n) {
        const HeadCheck head = stream.read_head();
        if (head.status != 0) {
            const std::string reply = refusal_reply(head);
            ok = stream.write_whole(reply);
            ::shutdown(sock, SHUT_WR);
            stream.discard_until_closed(std::chrono::steady_clock::now() + limits_.drain_after_refusal);
            break;
        }
        if (head.length == 0) break;
        bool closed = false;
        connection_taker = nullptr;
        ok = process_request(stream, n == limits_.requests_per_connection, closed, nullptr);
        if (connection_taker) {
            const ConnectionTaker taker = std::exchange(connection_taker, nullptr);
            taker(sock);
            return true;
        }
        if (!ok || closed || stream.failed()) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

}  // namespace panelhost
