// Reading the bench's request fields: every text is checked whole, and a
// field that does not read is refused, never guessed at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace panelhost {

// Decimal with an optional sign, or 0x followed by up to eight hex digits
// (the 32-bit pattern, as a trace's 0x18 column takes it).
std::optional<int32_t> parse_int32(std::string_view text);

// A plain decimal count (no sign).
std::optional<uint64_t> parse_count(std::string_view text);

// A number as C's strtod reads it, the whole text (nan and inf included, as
// in a trace); no surrounding blanks.
std::optional<double> parse_number(std::string_view text);

// A token number, 0x-hex or decimal, within the token store's range.
std::optional<int32_t> parse_token_number(std::string_view text);

// Text a host buffer can hold as it stands: printable ASCII, at most `limit` bytes.
bool is_plain_text(std::string_view text, size_t limit);

// A page may drive the bench only under a name no DNS answer can move: a
// literal loopback address, localhost, or the address the bench listens on
// (any literal address when it listens on all of them). `host_header` is
// the Host header as sent, with or without a port.
bool is_trusted_host(std::string_view host_header, std::string_view listen_host);

// What a request's head (its request line and header lines, up to the
// blank line) may hold, and the body it may announce.
struct HeadLimits {
    size_t request_line_bytes = 8 * 1024;   // over it: 414
    size_t header_line_bytes = 8 * 1024;    // over it: 431
    size_t header_lines = 64;               // over it: 431
    size_t head_bytes = 32 * 1024;          // the whole head; over it: 431
    size_t body_bytes = 16 * 1024;          // an announced Content-Length over it: 413
};

// What the bytes of a request received so far say of its head: whole
// (`length` bytes, blank line included), refused (`status` with its
// reason), or neither yet (both zero: more bytes are needed).
struct HeadCheck {
    size_t length = 0;
    int status = 0;
    std::string reason;
};
HeadCheck check_request_head(std::string_view received, const HeadLimits& limits);

}  // namespace panelhost
