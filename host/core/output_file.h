// Output files that appear under their names only when complete: each is
// written to a temporary of its own beside its target and put in place at
// the end. On Linux the temporary has no name until then (O_TMPFILE), so a
// process that dies, however it dies, leaves none behind; where the file
// system has no such files it is named F.partial-PID, and SIGINT and
// SIGTERM remove it before the process ends.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace panelhost {

class OutputFile {
public:
    // Refuses (HostError) an empty path, and a target that exists and is not
    // a regular file: a device, a symbolic link or a folder would be replaced
    // by the rename.
    explicit OutputFile(std::filesystem::path target);
    ~OutputFile();   // removes the temporary unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::filesystem::path& target() const { return target_; }
    std::FILE* stream() { return stream_; }
    void write(std::string_view bytes);   // throws HostError on a short write
    // Finishes the file and renames it into place; throws HostError.
    void commit();

private:
    friend class OutputSet;
    void finish();   // flushes (and closes a named temporary); throws HostError
    std::error_code place();   // gives the finished file the target's name
    bool close_stream();
    void discard();

    std::filesystem::path target_;
    std::string temporary_;   // empty: the temporary has no name (removed by the system)
    std::FILE* stream_ = nullptr;
    bool finished_ = false;
};

// The outputs of one command: none of them is one of its inputs (also
// through a link) and no path is named twice; all take their names at the
// end or none does.
class OutputSet {
public:
    explicit OutputSet(std::vector<std::filesystem::path> inputs);
    // Throws HostError naming the target when it is refused.
    OutputFile& add(const std::filesystem::path& target);
    // Renames every output into place, or, when one rename fails, puts back
    // what was there before and throws HostError naming that output.
    void commit();

private:
    std::vector<std::filesystem::path> inputs_;
    std::vector<std::filesystem::path> resolved_;   // each output's absolute path, links resolved
    std::vector<std::unique_ptr<OutputFile>> files_;
};

// Appends v as %.17g, with the non-finite values spelled inf, -inf and nan.
// What a command wrote, for the line it ends with: "; wrote d.csv (dump),
// e.csv (events)" for each output given, in the order given; nothing when
// none is.
struct NamedOutput {
    const std::optional<std::filesystem::path>& file;
    const char* what;
};
std::string written_outputs(const std::vector<NamedOutput>& outputs);

void append_number(std::string& out, double v);
// The same into `first`, which has room for NUMBER_TEXT_MAX bytes; returns the end.
inline constexpr size_t NUMBER_TEXT_MAX = 32;
char* print_number(char* first, double v);
// Appends text as one CSV cell in double quotes.
void append_quoted(std::string& out, const char* text, size_t max_length);
// Appends text as one CSV cell, quoted only when it holds a comma, quote or line break.
void append_cell(std::string& out, const std::string& text);

}  // namespace panelhost
