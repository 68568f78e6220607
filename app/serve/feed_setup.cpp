/*
 * Checks the feed's command-line settings and splits its lines into pairs, without touching a
 * socket. parse_feed_setup relies on the two address functions, which the receiver also uses, so
 * both judge an address by the same bytes.
 */
#include "feed.h"

#include <arpa/inet.h>

#include <algorithm>

#include "host_error.h"
#include "quoted.h"
#include "request.h"

namespace panelhost {

// An address literal as bytes (an IPv4 address in the first four); the
// family, or 0 when the text is no literal.
int feed_address_bytes(const std::string& text, std::array<unsigned char, 16>& bytes) {
    bytes = {};
    if (text.find('\0') != std::string::npos) return 0;
    if (inet_pton(AF_INET, text.c_str(), bytes.data()) == 1) return AF_INET;
    if (inet_pton(AF_INET6, text.c_str(), bytes.data()) == 1) return AF_INET6;
    return 0;
}

bool is_loopback_address_bytes(int family, const std::array<unsigned char, 16>& bytes) {
    static const std::array<unsigned char, 16> v6_loopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // The whole 127.x.x.x block counts for IPv4, but only ::1 for IPv6.
    return family == AF_INET ? bytes[0] == 127 : bytes == v6_loopback;
}

FeedSetup parse_feed_setup(const std::string& address, const std::vector<std::string>& senders) {
    const std::string shown = "--feed " + quoted_text(address);
    if (!address.starts_with("udp:")) throw HostError(shown + ": give udp:ADDR:PORT, e.g. udp:127.0.0.1:5018");
    const std::string rest = address.substr(4);
    // The last colon, since an IPv6 address has its own: "[::1]:5018" splits at 5 into "[::1]" and
    // "5018", and the brackets come off below.
    const size_t colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0) throw HostError(shown + ": give udp:ADDR:PORT, e.g. udp:127.0.0.1:5018");
    FeedSetup setup;
    setup.host = rest.substr(0, colon);
    if (setup.host.size() >= 2 && setup.host.front() == '[' && setup.host.back() == ']')
        setup.host = setup.host.substr(1, setup.host.size() - 2);
    const auto port = parse_count(rest.substr(colon + 1));
    if (!port || *port > 65535) throw HostError(shown + ": the port must be 0 to 65535");
    setup.port = int(*port);
    std::array<unsigned char, 16> bytes;
    const int family = feed_address_bytes(setup.host, bytes);
    if (!family) throw HostError(shown + ": " + quoted_text(setup.host) + " is not an IPv4 or IPv6 address");
    for (const std::string& sender : senders) {
        std::array<unsigned char, 16> sender_bytes;
        // Also catches text that is no address, which gives 0. The receiver drops senders of
        // another family, so one named here could never get through.
        if (feed_address_bytes(sender, sender_bytes) != family)
            throw HostError("--feed-from " + quoted_text(sender) + ": not an " + (family == AF_INET ? "IPv4" : "IPv6") +
                            " address like the feed's");
    }
    // With no senders named the receiver admits loopback only, so a wider address needs its list.
    if (!is_loopback_address_bytes(family, bytes) && senders.empty())
        throw HostError(shown + " is not a loopback address: name the senders allowed with --feed-from ADDR");
    setup.senders = senders;
    return setup;
}

bool split_feed_line(std::string_view line, std::vector<NamedValue>& values, std::string& why) {
    values.clear();
    // Up to and including the size, so that a trailing comma counts: "ias=1," leaves an empty item
    // at 6, which is refused. After a last pair start is size + 1 and the loop ends.
    for (size_t start = 0; start <= line.size();) {
        const size_t end = std::min(line.find(',', start), line.size());
        const std::string_view pair = line.substr(start, end - start);
        const size_t equals = pair.find('=');
        // On false, values still holds the pairs before the bad one; the caller must not use them.
        if (equals == std::string_view::npos) {
            why = "the item " + quoted_text(pair) + " is not name=value";
            return false;
        }
        // Cut at the first '=', so "a=b=c" gives the name "a" and the value "b=c". Spaces are
        // kept.
        values.emplace_back(std::string(pair.substr(0, equals)), std::string(pair.substr(equals + 1)));
        start = end + 1;
    }
    return true;
}

}  // namespace panelhost
