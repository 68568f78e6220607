// Compares two dump, published or events files row by row and tells, per
// gauge and element (or per name), how many rows differ, the first cycle
// they differ in and both values there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace panelhost {

enum class OutputKind { dump, published, events };

// What one subject (a gauge's element channel, a published name, a gauge's
// event kind) did differently.
struct SubjectDifference {
    std::string subject;        // e.g. "qcdu 37 line_5 value", "v1", "qheightind sound"
    uint64_t rows = 0;          // rows that differ, or stand in one file only
    uint64_t first_cycle = 0;
    std::string first_a;        // the subject's row values at the first difference,
    std::string first_b;        // "(none)" where the row is missing from that file
};

struct OutputDiff {
    OutputKind kind = OutputKind::dump;
    uint64_t rows_a = 0;
    uint64_t rows_b = 0;
    std::vector<SubjectDifference> differences;   // in the order first met
    bool equal() const { return differences.empty(); }
};

// Names an element for the report: its short name, or empty when unknown.
using ElementNamer = std::function<std::string(const std::string& gauge, int element)>;

// Throws HostError "file:line: message" on a missing file, an unknown header,
// two files of different kinds or a malformed row.
OutputDiff diff_outputs(const std::filesystem::path& a, const std::filesystem::path& b,
                        const ElementNamer& namer = {});

// The report `panelhost diff` prints.
std::string format_diff_report(const OutputDiff& diff, const std::string& name_a, const std::string& name_b);

}  // namespace panelhost
