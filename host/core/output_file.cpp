#include "output_file.h"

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
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    out += buffer;
}

void append_quoted(std::string& out, const char* text, size_t max_length) {
    out += '"';
    for (size_t i = 0; i < max_length && text[i]; ++i) {
        if (text[i] == '"') out += '"';
        out += text[i];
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
