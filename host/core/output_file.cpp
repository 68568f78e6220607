#include "output_file.h"

#include <charconv>
#include <cmath>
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

void append_number(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "nan";
        return;
    }
    if (std::isinf(v)) {
        out += v > 0 ? "inf" : "-inf";
        return;
    }
    // to_chars with a precision prints as printf does with that conversion,
    // without the locale and the format parsing.
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 17);
    out.append(buffer, result.ptr);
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
