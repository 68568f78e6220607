/*
 * Turns raw request text into checked values and decides how far a request may go. The number
 * parsers accept a text only when the whole of it is the number, and answer nullopt otherwise. The
 * host check splits a Host header into name and port and compares the name with loopback and with
 * the address listened on. The head check scans the bytes received so far from their start, so it
 * keeps no state between calls and can be repeated as more arrive; it answers with a refusal, an
 * empty result while the head is incomplete, or the head's length.
 */
#include "request.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string>

#include "quoted.h"
#include "tokens.h"

namespace panelhost {

// Hexadecimal is read as a 32-bit pattern, decimal as a signed value: "0xFFFFFFFF" gives -1, while
// "4294967295" is out of range and gives nullopt. A bare "0x" falls through to the decimal branch,
// which stops at the x and refuses it.
std::optional<int32_t> parse_int32(std::string_view text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // Ten characters are the prefix and eight digits; longer texts are refused even when the
        // extra digits are leading zeros.
        if (text.size() > 10) return std::nullopt;
        uint32_t pattern = 0;
        auto [ptr, ec] = std::from_chars(first + 2, last, pattern, 16);
        if (ec != std::errc() || ptr != last) return std::nullopt;
        return static_cast<int32_t>(pattern);
    }
    // from_chars takes '-' but not '+'; a leading '+' is read as a sign too.
    if (!text.empty() && text[0] == '+') {
        // Without this, "+-5" would lose its plus below and be read as -5.
        if (text.size() > 1 && text[1] == '-') return std::nullopt;
        ++first;
    }
    int32_t value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value, 10);
    if (first == last || ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

// Takes no sign, since from_chars reads none for an unsigned type; a count beyond 64 bits is
// nullopt too, not a wrapped value.
std::optional<uint64_t> parse_count(std::string_view text) {
    uint64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> parse_number(std::string_view text) {
    if (text.empty() || text.size() > 64) return std::nullopt;
    const std::string copy(text);   // strtod needs the terminating NUL
    // strtod would skip leading blanks and stop at an inner NUL, so both are refused before it
    // runs.
    if (copy.find('\0') != std::string::npos || std::isspace(static_cast<unsigned char>(copy[0]))) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

std::optional<int32_t> parse_token_number(std::string_view text) {
    const std::optional<int32_t> token = parse_int32(text);
    // Both ends are exclusive. Hexadecimal is allowed here, so "0x80000000" arrives as a negative
    // number and is refused with the rest.
    if (!token || *token <= 0 || *token >= TokenStore::TOKEN_LIMIT) return std::nullopt;
    return token;
}

bool is_plain_text(std::string_view text, size_t limit) {
    if (text.size() > limit) return false;
    // Where char is signed, bytes from 0x80 up are negative and fail the lower bound; where it is
    // unsigned they fail the upper one.
    for (const char c : text)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

}  // namespace panelhost

namespace panelhost {
namespace {

enum class Literal { none, v4, v6 };

// An IPv4 address fills just the first four bytes, in network order, so bytes[0] is its leading
// number.
Literal literal_address(const std::string& name, unsigned char (&bytes)[16]) {
    if (inet_pton(AF_INET, name.c_str(), bytes) == 1) return Literal::v4;
    if (inet_pton(AF_INET6, name.c_str(), bytes) == 1) return Literal::v6;
    return Literal::none;
}

bool is_wildcard(std::string_view listen_host) { return listen_host == "0.0.0.0" || listen_host == "::"; }

}  // namespace

// "[::1]:8080" gives the name "::1" and the port ":8080". A name with several colons and no
// brackets is taken whole, as an IPv6 address without a port.
bool is_trusted_host(std::string_view host_header, std::string_view listen_host) {
    std::string_view name = host_header, port;
    const bool bracketed = name.starts_with('[');
    if (bracketed) {
        const size_t close = name.find(']');
        if (close == std::string_view::npos) return false;
        port = name.substr(close + 1);
        name = name.substr(1, close - 1);
    } else if (std::count(name.begin(), name.end(), ':') == 1) {
        port = name.substr(name.find(':'));
        name = name.substr(0, name.find(':'));
    }
    // The port still has its colon here, so a lone ":" leaves an empty count and is refused.
    if (!port.empty() && (port[0] != ':' || !parse_count(port.substr(1)))) return false;
    // inet_pton reads up to a NUL: "127.0.0.1\0.evil" is no address.
    if (name.find('\0') != std::string_view::npos) return false;
    // No textual address is as long as 64 characters, so the cut cannot turn a longer name into a
    // literal.
    const std::string copy(name.substr(0, 64));
    unsigned char bytes[16] = {};
    const Literal literal = literal_address(copy, bytes);
    // Brackets hold an IPv6 address and nothing else.
    if (bracketed && literal != Literal::v6) return false;
    if (name == "localhost" || (!name.empty() && name == listen_host)) return true;
    switch (literal) {
    // All of 127.x.x.x is loopback. When listening on a wildcard, the address the client used
    // cannot be known from listen_host, so any literal address passes, but a DNS name does not.
    case Literal::v4: return bytes[0] == 127 || is_wildcard(listen_host);
    case Literal::v6: return copy == "::1" || is_wildcard(listen_host);
    case Literal::none: return false;
    }
    return false;
}

}  // namespace panelhost

namespace panelhost {
namespace {

HeadCheck refused(int status, std::string reason) { return HeadCheck{0, status, std::move(reason)}; }

// The length test comes first so that the colon's index exists; letter case is ignored.
bool is_header(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':') return false;
    return std::equal(name.begin(), name.end(), line.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

// Expects a line that is_header has matched, so there is a colon to find. The result is a view
// into the line.
std::string_view header_value(std::string_view line) {
    std::string_view value = line.substr(line.find(':') + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    return value;
}

// A body announced by its length must say it once (or the same each time),
// in plain digits, and fit; by a transfer coding, never with a length too.
HeadCheck check_body_length(std::optional<std::string_view> length, bool transfer_coded, size_t head_length, const HeadLimits& limits) {
    if (!length) return HeadCheck{head_length, 0, {}};
    if (transfer_coded) return refused(400, "a request with both Content-Length and Transfer-Encoding");
    const std::optional<uint64_t> bytes = parse_count(*length);
    // The caller has already made sure of digits, so a failed parse means a count too big for 64
    // bits, which is over the limit as well.
    if (!bytes || *bytes > limits.body_bytes)
        return refused(413, "a body of " + text_excerpt(*length) + " bytes: the bench takes " + std::to_string(limits.body_bytes) + " at most");
    return HeadCheck{head_length, 0, {}};
}

}  // namespace

// Line by line, as far as the bytes go: each limit is known to be broken as
// soon as the bytes that break it arrive, before the line or head ends.
HeadCheck check_request_head(std::string_view received, const HeadLimits& limits) {
    std::optional<std::string_view> length;
    bool transfer_coded = false;
    for (size_t at = 0, lines = 0;; ++lines) {
        const size_t end = received.find('\n', at);
        const size_t line_end = end == std::string_view::npos ? received.size() : end + 1;
        // line_end lies past the LF, so the 2 allows for CR LF. With a limit of 100, a line of 102
        // bytes passes, and 103 are refused even if no LF has come yet.
        if (lines == 0 && line_end - at > limits.request_line_bytes + 2)
            return refused(414, "the request line is over " + std::to_string(limits.request_line_bytes) + " bytes");
        if (lines > 0 && line_end - at > limits.header_line_bytes + 2)
            return refused(431, "a header line is over " + std::to_string(limits.header_line_bytes) + " bytes");
        if (line_end > limits.head_bytes)
            return refused(431, "the request line and headers are over " + std::to_string(limits.head_bytes) + " bytes");
        // Comes after the limits, so an unfinished line that is already too long is refused
        // instead of waited for.
        if (end == std::string_view::npos) return {};
        // The first test keeps end - 1 from going below zero when the very first byte is an LF.
        if (end == at || received[end - 1] != '\r') return refused(400, "a line of the request's head does not end in CR LF");
        const std::string_view line = received.substr(at, end - 1 - at);
        at = end + 1;
        if (line.empty() && lines == 0) return refused(400, "the request starts with an empty line");
        if (line.empty()) return check_body_length(length, transfer_coded, at, limits);
        // The request line is number 0, so `lines` is the count of headers including this one;
        // exactly header_lines of them pass.
        if (lines > limits.header_lines) return refused(431, "more than " + std::to_string(limits.header_lines) + " header lines");
        if (is_header(line, "Transfer-Encoding")) transfer_coded = true;
        if (!is_header(line, "Content-Length")) continue;
        const std::string_view value = header_value(line);
        if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return refused(400, "the Content-Length " + quoted_text(value) + " is not a count of bytes");
        // Compared as text, so "5" and "05" count as different.
        if (length && *length != value) return refused(400, "two Content-Length headers that differ");
        length = value;
    }
}

}  // namespace panelhost
