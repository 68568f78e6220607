// The lines of a text file read from outside (a dump to compare, a module's
// element list), with the bounds the trace reader keeps: a line or a cell
// longer than any such file holds is refused with its file and line, before
// it can take the memory a file without line breaks (/dev/zero) would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace panelhost {

inline constexpr size_t MAX_TEXT_LINE_BYTES = size_t(16) << 20;
inline constexpr size_t MAX_TEXT_CELL_BYTES = size_t(4) << 20;

class LineReader {
public:
    // Opens the file; opened() tells whether it could be.
    explicit LineReader(const std::filesystem::path& file);
    bool opened() const { return opened_; }
    const std::filesystem::path& file() const { return file_; }

    // The next line, without its line break (nor a '\r' before it); false at
    // the end. A line longer than MAX_TEXT_LINE_BYTES throws HostError.
    bool next(std::string& line);
    // The number of the line next() gave last, from 1.
    uint64_t line_number() const { return line_; }

    // HostError "file:line: message", for `line` or the line given last.
    [[noreturn]] void fail(const std::string& message) const { fail(line_, message); }
    [[noreturn]] void fail(uint64_t line, const std::string& message) const;
    // Refuses a cell longer than MAX_TEXT_CELL_BYTES, naming it and `line`
    // (or the line given last).
    void check_cells(const std::vector<std::string>& cells) const { check_cells(cells, line_); }
    void check_cells(const std::vector<std::string>& cells, uint64_t line) const;

private:
    bool fill();

    std::filesystem::path file_;
    std::ifstream in_;
    bool opened_;
    std::unique_ptr<char[]> block_;
    size_t begin_ = 0;   // unread bytes of the block are [begin_, end_)
    size_t end_ = 0;
    uint64_t line_ = 0;
};

}  // namespace panelhost
