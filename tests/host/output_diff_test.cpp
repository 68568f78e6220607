// panelhost diff: which element of which gauge changed, from which cycle.
#include <gtest/gtest.h>

#include "host_error.h"
#include "output_diff.h"
#include "panel_fixture.h"

namespace {

using panelhost::diff_outputs;
using panelhost::format_diff_report;
using panelhost::HostError;
using paneltest::run_panelhost;
using paneltest::scratch_dir;
using paneltest::write_file;

// The tests below rely on its shape: six data rows, three cycles by two elements, where element 2
// carries a quoted text and element 3 an empty one. Each edit swaps in a string that occurs once
// here, so it touches exactly one row.
const std::string DUMP =
    "cycle,gauge,element,channel,value,hidden,text\n"
    "1,qthr1,2,value,1.3200000000000001,0,\"1.32\"\n"
    "1,qthr1,3,value,1.3200000000000001,0,\n"
    "2,qthr1,2,value,1.3300000000000001,0,\"1.33\"\n"
    "2,qthr1,3,value,1.3300000000000001,0,\n"
    "3,qthr1,2,value,1.3400000000000001,0,\"1.34\"\n"
    "3,qthr1,3,value,1.3400000000000001,0,\n";

// Both sides of a diff are often written inside one call expression, whose arguments have no fixed
// evaluation order. Give the two files different names, or both sides end up as the same path.
std::filesystem::path file_with(const std::filesystem::path& dir, const std::string& name, const std::string& text) {
    write_file(dir / name, text);
    return dir / name;
}

// Changes the first match only, in its own copy of the text. A missing `from` is reported by name,
// and the replace at npos then throws std::out_of_range, so a stale pattern cannot pass as an
// unchanged file.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

TEST(OutputDiff, EqualFilesHaveNoDifference) {
    const auto dir = scratch_dir();
    const auto diff = diff_outputs(file_with(dir, "a.csv", DUMP), file_with(dir, "b.csv", DUMP));
    EXPECT_TRUE(diff.equal());
    // The header line is not counted as a row.
    EXPECT_EQ(diff.rows_a, 6u);
    EXPECT_EQ(diff.rows_b, 6u);
}

TEST(OutputDiff, NamesTheElementTheFirstCycleAndBothValues) {
    const auto dir = scratch_dir();
    // Cycle 2 changes both value and hidden, cycle 3 the value alone. That makes three changed
    // cells but two changed rows, and the count expected below is 2, under a single subject.
    std::string changed = replaced(DUMP, "2,qthr1,3,value,1.3300000000000001,0,", "2,qthr1,3,value,1.5,1,");
    changed = replaced(changed, "3,qthr1,3,value,1.3400000000000001,0,", "3,qthr1,3,value,1.6,0,");
    // Names one element only. Its answer appears in the subject between the element number and the
    // channel.
    const auto namer = [](const std::string& gauge, int element) {
        return gauge == "qthr1" && element == 3 ? std::string("epr_needle") : std::string();
    };
    const auto diff = diff_outputs(file_with(dir, "a.csv", DUMP), file_with(dir, "b.csv", changed), namer);
    ASSERT_EQ(diff.differences.size(), 1u);
    const auto& d = diff.differences[0];
    EXPECT_EQ(d.subject, "qthr1 3 epr_needle value");
    EXPECT_EQ(d.rows, 2u);
    EXPECT_EQ(d.first_cycle, 2u);
    // Element 3 has an empty text, so the description stops after the hidden flag.
    EXPECT_EQ(d.first_a, "1.3300000000000001, hidden 0");
    EXPECT_EQ(d.first_b, "1.5, hidden 1");
}

TEST(OutputDiff, TextsAndRowsInOneFileOnly) {
    const auto dir = scratch_dir();
    // The second file repeats the row of cycle 40 and adds one at cycle 41. The matching row is
    // not reported although it shares the subject "qcdu sound", so the first cycle is 41, and the
    // side without the row reads "(none)".
    const std::string events_a = "cycle,gauge,event,detail\n40,qcdu,sound,sound\\rw30280knots.wav\n";
    const std::string events_b = "cycle,gauge,event,detail\n40,qcdu,sound,sound\\rw30280knots.wav\n"
                                 "41,qcdu,sound,sound\\rw302v1.wav\n";
    auto diff = diff_outputs(file_with(dir, "a.csv", events_a), file_with(dir, "b.csv", events_b));
    ASSERT_EQ(diff.differences.size(), 1u);
    EXPECT_EQ(diff.differences[0].subject, "qcdu sound");
    EXPECT_EQ(diff.differences[0].first_cycle, 41u);
    EXPECT_EQ(diff.differences[0].first_a, "(none)");

    // In CSV quoting the new cell holds 1,"33: the comma does not split it and the doubled quote
    // stands for one. The report puts plain quotes around the decoded text without doubling the
    // inner one.
    const std::string texts = replaced(DUMP, "\"1.33\"", "\"1,\"\"33\"");
    diff = diff_outputs(file_with(dir, "c.csv", DUMP), file_with(dir, "d.csv", texts));
    ASSERT_EQ(diff.differences.size(), 1u);
    EXPECT_EQ(diff.differences[0].first_b, "1.3300000000000001, hidden 0, \"1,\"33\"");
}

TEST(OutputDiff, PublishedValuesPerName) {
    const auto dir = scratch_dir();
    // Only vr at cycle 2 differs, 133 against 134. In this kind of file the subject is the bare
    // name and the description the bare value.
    const std::string a = "cycle,name,value\n1,v1,0\n1,vr,0\n2,v1,128\n2,vr,133\n";
    const std::string b = "cycle,name,value\n1,v1,0\n1,vr,0\n2,v1,128\n2,vr,134\n";
    const auto diff = diff_outputs(file_with(dir, "a.csv", a), file_with(dir, "b.csv", b));
    ASSERT_EQ(diff.differences.size(), 1u);
    EXPECT_EQ(diff.differences[0].subject, "vr");
    EXPECT_EQ(diff.differences[0].first_a, "133");
    EXPECT_EQ(diff.differences[0].first_b, "134");
}

// Being a std::string, it lets the cases below append generated text with +, which two string
// literals would not allow.
const std::string DUMP_HEADER = "cycle,gauge,element,channel,value,hidden,text\n";

std::string lines_of(int count, const std::string& line) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line + "\n";
    return text;
}

TEST(OutputDiff, BadInputNamesFileAndLine) {
    const auto dir = scratch_dir();
    const auto good = file_with(dir, "good.csv", DUMP);
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"unknown header", "cycle,value\n1,2\n", "bad.csv:1: not a dump, published or events file"},
        {"empty file", "", "bad.csv:1: empty file"},
        {"short row", "cycle,gauge,element,channel,value,hidden,text\n1,qthr1,2,value\n",
         "bad.csv:2: expected 7 cells, found 4"},
        {"bad cycle", "cycle,gauge,element,channel,value,hidden,text\nx,qthr1,2,value,1,0,\n",
         "bad.csv:2: bad cycle 'x'"},
        {"cycles going back", "cycle,gauge,element,channel,value,hidden,text\n2,qthr1,2,value,1,0,\n1,qthr1,2,value,1,0,\n",
         "bad.csv:3: cycle 1 after cycle 2"},
        {"open quote", "cycle,gauge,element,channel,value,hidden,text\n1,qthr1,2,value,1,0,\"abc\n",
         "bad.csv:2: unterminated quote"},
        {"other kind", "cycle,name,value\n1,v1,0\n", "not the same kind of file"},
        {"terminal escapes in the header, quoted", "cycle,gauge\x1b]0;title\x07,\\\n",
         "bad.csv:1: not a dump, published or events file (header 'cycle,gauge\\x1b]0;title\\x07,\\\\')"},
        {"a long bad cycle, quoted in part", DUMP_HEADER + std::string(100, '7') + "x,qthr1,2,value,1,0,\n",
         "bad.csv:2: bad cycle '" + std::string(40, '7') + "...' (101 bytes)"},
        {"a line past its bound", DUMP_HEADER + "1,qthr1,2,value,1,0,\n2,qthr1,2,value,1,0," + std::string(size_t(17) << 20, 'a'),
         "bad.csv:3: line longer than 16 MiB"},
        {"a cell past its bound", DUMP_HEADER + "1,qthr1,2,value,1,0," + std::string(size_t(5) << 20, 'a') + "\n",
         "bad.csv:2: cell 7 of 5242880 bytes, longer than 4 MiB"},
        {"a quote open past the bound", DUMP_HEADER + "1,qthr1,2,value,1,0,\"" + lines_of(17, std::string(size_t(1) << 20, 'a')),
         "bad.csv:2: a quoted text open for more than 16 MiB"},
    };
    for (const Case& c : cases) {
        // Every case reuses this one name, which is why the expected messages can all say bad.csv.
        const auto bad = file_with(dir, "bad.csv", c.text);
        try {
            diff_outputs(good, bad);
            // Reached only when no exception was thrown. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const HostError& e) {
            // A substring search, so the directory printed ahead of the file name does not matter.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
    EXPECT_THROW(diff_outputs(good, dir / "missing.csv"), HostError);
}

// A text's bytes that would drive a terminal are shown escaped, the rest as
// the file has them.
TEST(OutputDiff, TheReportShowsControlBytesEscaped) {
    const auto dir = scratch_dir();
    // The cell is an escape byte, "[2J1.33" and a final backslash. That backslash does not escape
    // the closing quote in the file; the report doubles it, so a shown \x1b can be told from the
    // same four characters in a text.
    const std::string b = replaced(DUMP, "\"1.33\"", "\"\x1b[2J1.33\\\"");
    const auto diff = diff_outputs(file_with(dir, "a.csv", DUMP), file_with(dir, "b.csv", b));
    const std::string report = format_diff_report(diff, "a", "b");
    EXPECT_NE(report.find("    b  1.3300000000000001, hidden 0, \"\\x1b[2J1.33\\\\\"\n"), std::string::npos) << report;
    EXPECT_NE(report.find("    a  1.3300000000000001, hidden 0, \"1.33\"\n"), std::string::npos) << report;
    EXPECT_EQ(report.find('\x1b'), std::string::npos) << report;
}

TEST(DiffCommand, ExitStatusTellsEqualDifferentOrBad) {
    const auto dir = scratch_dir();
    const auto a = file_with(dir, "a.csv", DUMP);
    // Only the text of element 2 at cycle 3 changes, its value stays equal, so a differing text
    // alone must be enough for status 1.
    const auto b = file_with(dir, "b.csv", replaced(DUMP, "\"1.34\"", "\"1.35\""));

    auto result = run_panelhost({"diff", a.string(), a.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("identical (6 rows)"), std::string::npos) << result.out;

    result = run_panelhost({"diff", a.string(), b.string()});
    EXPECT_EQ(result.status, 1) << result.err;
    // No namer is passed here: the command itself supplies the element name "readout".
    EXPECT_NE(result.out.find("qthr1 2 readout value: 1 row, first at cycle 3"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\"1.35\""), std::string::npos) << result.out;

    result = run_panelhost({"diff", a.string(), (dir / "missing.csv").string()});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("missing.csv"), std::string::npos) << result.err;
}

}  // namespace
