#include "output_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <cstring>
#include <unistd.h>

#include "host_error.h"

namespace panelhost {

OutputFile::OutputFile(std::filesystem::path target) : target_(std::move(target)) {
    temporary_ = target_;
    temporary_ += ".partial-" + std::to_string(getpid());
    stream_ = std::fopen(temporary_.string().c_str(), "wb");
    if (!stream_) throw HostError(target_.string() + ": cannot write (" + std::strerror(errno) + ")");
}

OutputFile::~OutputFile() {
    if (stream_) {
        std::fclose(stream_);
        std::error_code ec;
        std::filesystem::remove(temporary_, ec);
    }
}

void OutputFile::commit() {
    const bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_);
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    std::error_code ec;
    if (!flushed || !closed) {
        std::filesystem::remove(temporary_, ec);
        throw HostError(target_.string() + ": cannot finish writing");
    }
    std::filesystem::rename(temporary_, target_, ec);
    if (ec) {
        std::filesystem::remove(temporary_, ec);
        throw HostError(target_.string() + ": cannot write (" + ec.message() + ")");
    }
}

char* print_number(char* first, double v) {
    auto copy = [first](std::string_view text) { return std::copy(text.begin(), text.end(), first); };
    if (std::isnan(v)) return copy("nan");
    if (std::isinf(v)) return copy(v > 0 ? "inf" : "-inf");
    // A whole number below 2^53 has at most 16 digits, which %.17g prints
    // as they are; most of a dump's values are such (states, flags, counts).
    constexpr double EXACT_INTEGERS = 9007199254740992.0;
    if (std::fabs(v) < EXACT_INTEGERS && v == std::trunc(v)) {
        if (v == 0) return copy(std::signbit(v) ? "-0" : "0");
        return std::to_chars(first, first + NUMBER_TEXT_MAX, int64_t(v)).ptr;
    }
    // to_chars with a precision prints as printf does with that conversion,
    // without the locale and the format parsing.
    return std::to_chars(first, first + NUMBER_TEXT_MAX, v, std::chars_format::general, 17).ptr;
}

void append_number(std::string& out, double v) {
    char buffer[NUMBER_TEXT_MAX];
    out.append(buffer, print_number(buffer, v));
}

void append_quoted(std::string& out, const char* text, size_t max_length) {
    out += '"';
    const size_t length = strnlen(text, max_length);
    // Runs between quotes go in whole; each quote is doubled.
    for (size_t start = 0; start < length;) {
        const void* quote = std::memchr(text + start, '"', length - start);
        const size_t end = quote ? size_t(static_cast<const char*>(quote) - text) + 1 : length;
        out.append(text + start, end - start);
        if (quote) out += '"';
        start = end;
    }
    out += '"';
}

void append_cell(std::string& out, const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        out += text;
    else
        append_quoted(out, text.c_str(), text.size());
}

}  // namespace panelhost
