#include "request.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string>

#include "tokens.h"

namespace panelhost {

std::optional<int32_t> parse_int32(std::string_view text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        if (text.size() > 10) return std::nullopt;
        uint32_t pattern = 0;
        auto [ptr, ec] = std::from_chars(first + 2, last, pattern, 16);
        if (ec != std::errc() || ptr != last) return std::nullopt;
        return static_cast<int32_t>(pattern);
    }
    // from_chars takes '-' but not '+'; a leading '+' is read as a sign too.
    if (!text.empty() && text[0] == '+') {
        if (text.size() > 1 && text[1] == '-') return std::nullopt;
        ++first;
    }
    int32_t value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value, 10);
    if (first == last || ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

std::optional<uint64_t> parse_count(std::string_view text) {
    uint64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> parse_number(std::string_view text) {
    if (text.empty() || text.size() > 64) return std::nullopt;
    const std::string copy(text);   // strtod needs the terminating NUL
    if (copy.find('\0') != std::string::npos || std::isspace(static_cast<unsigned char>(copy[0]))) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

std::optional<int32_t> parse_token_number(std::string_view text) {
    const std::optional<int32_t> token = parse_int32(text);
    if (!token || *token <= 0 || *token >= TokenStore::TOKEN_LIMIT) return std::nullopt;
    return token;
}

bool is_plain_text(std::string_view text, size_t limit) {
    if (text.size() > limit) return false;
    for (const char c : text)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

}  // namespace panelhost
