/*
 * Reads a text file in 64 KiB blocks and hands it out line by line, with a line's size bounded
 * before it grows. next() consumes what is left of the block and calls fill() when that is used
 * up, so one line may be pieced together from several blocks; errors carry the file and line
 * number.
 */
#include "line_reader.h"

#include <cstring>

#include "host_error.h"

namespace panelhost {
namespace {

constexpr size_t READ_BLOCK = size_t(64) << 10;

std::string mebibytes(size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

LineReader::LineReader(const std::filesystem::path& file)
    : file_(file), in_(file, std::ios::binary), opened_(bool(in_)), block_(new char[READ_BLOCK]) {}

bool LineReader::fill() {
    in_.read(block_.get(), std::streamsize(READ_BLOCK));
    begin_ = 0;
    end_ = size_t(in_.gcount());
    return end_ > 0;
}

bool LineReader::next(std::string& line) {
    line.clear();
    bool read_any = false;
    for (;;) {
        if (begin_ == end_ && !fill()) break;
        read_any = true;
        const char* start = block_.get() + begin_;
        const auto* line_break = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
        const size_t taken = line_break ? size_t(line_break - start) : end_ - begin_;
        // Tested before the append, so the buffer stays within the limit; line_ + 1 because this
        // line is not counted yet.
        if (line.size() + taken > MAX_TEXT_LINE_BYTES)
            fail(line_ + 1, "line longer than " + mebibytes(MAX_TEXT_LINE_BYTES));
        line.append(start, taken);
        begin_ += taken;
        if (line_break) {
            ++begin_;
            break;
        }
    }
    // A file ending in a line break yields no extra empty line: "a\n" gives "a", then false.
    if (!read_any) return false;
    ++line_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

void LineReader::fail(uint64_t line, const std::string& message) const {
    throw HostError(file_.string() + ":" + std::to_string(line) + ": " + message);
}

void LineReader::check_cells(const std::vector<std::string>& cells, uint64_t line) const {
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].size() > MAX_TEXT_CELL_BYTES)
            fail(line, "cell " + std::to_string(i + 1) + " of " + std::to_string(cells[i].size()) +
                           " bytes, longer than " + mebibytes(MAX_TEXT_CELL_BYTES));
}

}  // namespace panelhost
