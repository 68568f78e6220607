/*
 * Takes UDP datagrams on a thread of its own and turns their lines into value sets for the panel.
 * The constructor binds the socket and starts run(), which polls the socket together with an
 * eventfd. A datagram must pass allowed() and then the size limit before take() splits it and
 * hands its lines to the panel thread in one call. Drops are counted in the counters shared with
 * the desk, and the destructor stops the thread through the eventfd.
 */
#include "feed.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "host_error.h"
#include "panel_thread.h"
#include "quoted.h"
#include "request.h"

namespace panelhost {
namespace {

// Steady clock, so that setting the machine's time cannot change how old the last datagram seems.
int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

FeedReceiver::FeedReceiver(const FeedSetup& setup, PanelThread& panel) : panel_(panel) {
    std::array<unsigned char, 16> bytes;
    family_ = feed_address_bytes(setup.host, bytes);
    // The result goes unchecked: parse_feed_setup refuses a sender that does not read or is of the
    // other family.
    for (const std::string& sender : setup.senders) {
        std::array<unsigned char, 16> sender_bytes;
        feed_address_bytes(sender, sender_bytes);
        allowed_.push_back(sender_bytes);
    }
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family_ == AF_INET) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(uint16_t(setup.port));
        std::memcpy(&v4->sin_addr, bytes.data(), 4);
        length = sizeof(sockaddr_in);
    } else {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(uint16_t(setup.port));
        std::memcpy(&v6->sin6_addr, bytes.data(), 16);
        length = sizeof(sockaddr_in6);
    }
    const std::string shown = "udp:" + (family_ == AF_INET6 ? "[" + setup.host + "]" : setup.host);
    socket_ = ::socket(family_, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int v6_only = 1;
    // Must come before bind. The socket then takes no IPv4 traffic under mapped IPv6 addresses, so
    // senders compare in one form only.
    if (family_ == AF_INET6) setsockopt(socket_, IPPROTO_IPV6, IPV6_V6ONLY, &v6_only, sizeof v6_only);
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const std::string why = std::strerror(errno);
        if (socket_ >= 0) ::close(socket_);
        throw HostError("cannot take the feed at " + shown + ":" + std::to_string(setup.port) + ": " + why);
    }
    // getsockname has overwritten the requested address with the bound one, so port 0 shows here
    // as the port the system picked.
    const uint16_t port = ntohs(family_ == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                                   : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    counters_->address = shown + ":" + std::to_string(port);
    wake_ = eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0) {
        const std::string why = std::strerror(errno);
        ::close(socket_);
        throw HostError("cannot start the feed: " + why);
    }
    // Started last: run() reads the descriptors and the allowed list without a lock, so they must
    // be complete by now and stay as they are.
    thread_ = std::thread([this] { run(); });
}

FeedReceiver::~FeedReceiver() {
    const uint64_t one = 1;
    // If this write failed, poll would go on waiting and join() would never return, hence the
    // terminate. The descriptors are closed only after the join, when the thread no longer uses
    // them.
    if (write(wake_, &one, sizeof one) != sizeof one) std::terminate();
    thread_.join();
    ::close(wake_);
    ::close(socket_);
}

bool FeedReceiver::allowed(const sockaddr_storage& sender) const {
    // Zeroed because an IPv4 address fills only four bytes while the search below compares all
    // sixteen; feed_address_bytes leaves the same zeros.
    std::array<unsigned char, 16> bytes{};
    if (sender.ss_family != family_) return false;
    if (family_ == AF_INET)
        std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in&>(sender).sin_addr, 4);
    else
        std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in6&>(sender).sin6_addr, 16);
    if (allowed_.empty()) return is_loopback_address_bytes(family_, bytes);
    return std::find(allowed_.begin(), allowed_.end(), bytes) != allowed_.end();
}

void FeedReceiver::run() {
    // One byte more than a datagram may hold, so that one over it shows.
    std::vector<char> buffer(FEED_DATAGRAM_BYTES + 1);
    pollfd waiting[2] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
    for (;;) {
        if (poll(waiting, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Checked before the socket, so that a steady stream of datagrams cannot delay the stop.
        if (waiting[1].revents) return;
        if (!(waiting[0].revents & POLLIN)) continue;
        sockaddr_storage sender{};
        socklen_t sender_length = sizeof sender;
        // MSG_TRUNC gives the datagram's full length even where the buffer cut it. MSG_DONTWAIT is
        // there because a datagram poll announced may be gone by now, and a blocking read would
        // not see the eventfd.
        const ssize_t got = recvfrom(socket_, buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&sender), &sender_length);
        if (got < 0) continue;
        if (!allowed(sender)) {
            ++counters_->foreign;
            continue;
        }
        // Must precede take(): the length may exceed the buffer, and a view of that length would
        // run past its end.
        if (size_t(got) > FEED_DATAGRAM_BYTES) {
            ++counters_->oversized;
            continue;
        }
        ++counters_->datagrams;
        counters_->last_datagram_ns = steady_ns();
        take(std::string_view(buffer.data(), size_t(got)));
    }
}

// Every line is read here, off the panel thread; the panel thread sets the
// ones that read, in order, between two cycles.
void FeedReceiver::take(std::string_view datagram) {
    // Shared with the command, which may still run after call() has stopped waiting for it.
    auto lines = std::make_shared<std::vector<FeedLine>>();
    std::vector<NamedValue> values;
    for (size_t start = 0; start < datagram.size();) {
        // For "ias=251.3\r\n" the newline is at 10: the line loses its '\r' below, start becomes
        // 11, the size, and the loop ends. Without a newline, min turns npos into the size.
        const size_t end = std::min(datagram.find('\n', start), datagram.size());
        std::string_view line = datagram.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;
        // Added before it is read, so that a line that fails still reaches the desk with its
        // reason.
        FeedLine& read = lines->emplace_back();
        read.text = text_excerpt(line);
        if (line.size() > FEED_LINE_BYTES)
            read.error = "line of " + std::to_string(line.size()) + " bytes, longer than " + std::to_string(FEED_LINE_BYTES);
        else if (split_feed_line(line, values, read.error))
            read.error = panel_.value_reader().read(values, read.set);
    }
    if (lines->empty()) return;
    // A panel that does not take them (stopping, or stalled) loses them.
    if (panel_.call([lines](DeskState& desk) { return desk.take_feed_lines(*lines); }).status != 200)
        counters_->lost += lines->size();
}

}  // namespace panelhost
