// An output file that appears under its name only when it is complete:
// written to a temporary beside it and renamed by commit().
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace panelhost {

class OutputFile {
public:
    explicit OutputFile(std::filesystem::path target);
    ~OutputFile();   // removes the temporary unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* stream() { return stream_; }
    void commit();   // throws HostError when the file cannot be finished

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* stream_ = nullptr;
};

// Appends v as %.17g, with the non-finite values spelled inf, -inf and nan.
void append_number(std::string& out, double v);
// The same into `first`, which has room for NUMBER_TEXT_MAX bytes; returns the end.
inline constexpr size_t NUMBER_TEXT_MAX = 32;
char* print_number(char* first, double v);
// Appends text as one CSV cell in double quotes.
void append_quoted(std::string& out, const char* text, size_t max_length);
// Appends text as one CSV cell, quoted only when it holds a comma, quote or line break.
void append_cell(std::string& out, const std::string& text);

}  // namespace panelhost
