// The live feed (serve --feed udp:ADDR:PORT): a running simulator sends
// datagrams of lines, each line comma-separated name=value pairs named as a
// trace's columns are (altitude=12450.5,ias=251.3). Each line read whole is
// set on the panel before the next cycle, as a trace row is; a line that
// does not read is counted with its reason and sets nothing.
#pragma once

#include <sys/socket.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "named_values.h"

namespace panelhost {

class PanelThread;

// No simulator's line comes near these (a few dozen pairs of a few dozen
// bytes); they keep a sender from making the bench hold or read more.
inline constexpr size_t FEED_DATAGRAM_BYTES = 8 * 1024;
inline constexpr size_t FEED_LINE_BYTES = 2 * 1024;

struct FeedSetup {
    std::string host = "127.0.0.1";
    int port = 0;   // 0: any free port
    // The senders allowed, as address literals; none named: loopback only.
    std::vector<std::string> senders;
};

// "udp:ADDR:PORT" (ADDR an IPv4 or bracketed IPv6 literal) with the
// senders allowed (--feed-from); throws HostError naming what is wrong: an
// address that is not loopback needs its senders named.
FeedSetup parse_feed_setup(const std::string& address, const std::vector<std::string>& senders);

// An address literal as bytes (an IPv4 address in the first four); its
// family, or 0 when the text is no address literal.
int feed_address_bytes(const std::string& text, std::array<unsigned char, 16>& bytes);
bool is_loopback_address_bytes(int family, const std::array<unsigned char, 16>& bytes);

// A line of a datagram: its pairs split out, no more. False (with why)
// when a pair has no '='.
bool split_feed_line(std::string_view line, std::vector<NamedValue>& values, std::string& why);

// What the receiver counts of datagrams before any line reaches the panel:
// shared with the desk, which shows it in the state.
struct FeedCounters {
    std::string address;   // as bound, "udp:127.0.0.1:40000"
    std::atomic<uint64_t> datagrams{0};   // taken in
    std::atomic<uint64_t> foreign{0};     // from a sender not allowed: dropped
    std::atomic<uint64_t> oversized{0};   // over FEED_DATAGRAM_BYTES: dropped
    std::atomic<uint64_t> lost{0};        // lines the panel did not take in time
    std::atomic<int64_t> last_datagram_ns{0};   // steady clock; 0: none yet
};

// One line of a datagram as read off the panel thread: a set to apply, or
// why it cannot be.
struct FeedLine {
    std::string text;    // an excerpt, for the state
    std::string error;   // "" when `set` reads
    ValueSet set;
};

// Binds the feed's socket and hands each datagram's lines to the panel
// thread as they come, on a thread of its own.
class FeedReceiver {
public:
    FeedReceiver(const FeedSetup& setup, PanelThread& panel);   // throws HostError when it cannot bind
    ~FeedReceiver();
    FeedReceiver(const FeedReceiver&) = delete;
    FeedReceiver& operator=(const FeedReceiver&) = delete;
    std::shared_ptr<const FeedCounters> counters() const { return counters_; }

private:
    void run();
    void take(std::string_view datagram);
    bool allowed(const sockaddr_storage& sender) const;

    PanelThread& panel_;
    int family_ = 0;
    std::vector<std::array<unsigned char, 16>> allowed_;   // the senders' addresses; empty: loopback
    std::shared_ptr<FeedCounters> counters_ = std::make_shared<FeedCounters>();
    int socket_ = -1;
    int wake_ = -1;   // an eventfd that stops the thread
    std::thread thread_;
};

}  // namespace panelhost
