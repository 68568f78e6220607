// Fuzz target for the bench's request parsing: the field readers, the Host
// check and the texts a refusal quotes back. Any bytes are read whole or
// refused; what is accepted keeps the readers' promises, and what goes back
// to a client is short, printable JSON.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "json.h"
#include "quoted.h"
#include "request.h"
#include "tokens.h"

namespace {

using namespace panelhost;

void check(bool ok) {
    if (!ok) std::abort();
}

void check_numbers(std::string_view text) {
    if (const auto v = parse_int32(text)) {
        // Leading zeros are read as a value's own digits: any length.
        check(!text.empty());
        for (const char c : text) check(std::isxdigit(static_cast<unsigned char>(c)) || c == 'x' || c == 'X' || c == '+' || c == '-');
        check(parse_int32(std::to_string(*v)) == v);
    }
    if (const auto v = parse_count(text)) {
        check(!text.empty());
        for (const char c : text) check(c >= '0' && c <= '9');
        check(parse_count(std::to_string(*v)) == v);
    }
    if (const auto v = parse_number(text)) {
        check(!text.empty() && text.size() <= 64 && text.find('\0') == std::string_view::npos);
        const auto again = parse_number(text);
        check(again && (std::isnan(*v) ? std::isnan(*again) : *again == *v));
    }
    if (const auto token = parse_token_number(text)) check(*token > 0 && *token < TokenStore::TOKEN_LIMIT);
    if (is_plain_text(text, TOKEN_TEXT_MAX)) {
        check(text.size() <= TOKEN_TEXT_MAX);
        for (const char c : text) check(c >= 0x20 && c <= 0x7e);
    }
}

// On loopback, a trusted Host is made of an address's or localhost's
// characters only, and begins as one of them.
void check_host(std::string_view host) {
    if (!is_trusted_host(host, "127.0.0.1")) return;
    for (const char c : host) check(c != '\0' && std::strchr("0123456789.:[]localhost", c) != nullptr);
    check(host.starts_with("127.") || host.starts_with("localhost") || host.starts_with("[::1]") || host == "::1");
}

void check_quoted(std::string_view text) {
    const std::string quoted = quoted_text(text);
    check(quoted.size() <= 4 * QUOTED_BYTES + 32);
    for (const char c : quoted) check(c >= 0x20 && c <= 0x7e);
    JsonWriter json;
    json.begin_object().member("error", "not " + quoted).member("raw", text).end_object();
    for (const char c : json.take()) check(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7e);
}

}  // namespace

int fuzz_one_input(const uint8_t* data, size_t size) {
    // The input split at NUL into the texts to read, and then read whole.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const size_t end = std::min(rest.find('\0'), rest.size());
        const std::string_view text = rest.substr(0, end);
        check_numbers(text);
        check_host(text);
        check_quoted(text);
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    check_quoted(bytes);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_one_input(data, size); }
