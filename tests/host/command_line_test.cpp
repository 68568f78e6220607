// What panelhost says when its command line is wrong: every refusal starts
// with "panelhost:", names the item and, where one is near, the fix.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "panel_fixture.h"

namespace {

namespace fs = std::filesystem;
using paneltest::run_panelhost;

// {dir} in an argument or a message is the test's scratch folder.
std::string filled(std::string text, const fs::path& dir) {
    // Each search starts again at the front, so a text may hold several placeholders; the loop
    // ends because the folder's own path does not contain the five characters of {dir}. With a
    // folder /tmp/t, "{dir}/two/qthr1.gau" becomes "/tmp/t/two/qthr1.gau".
    for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir.string());
    return text;
}

// One wrong command line and what it must print. Both args and message may hold {dir}, filled in
// only when the row is run, so the table itself stays free of real paths.
struct Refusal {
    const char* what;
    std::vector<std::string> args;
    std::string message;   // a part of the one line on stderr
};

// Runs each row as its own panelhost process call and holds all of them to the same form: status
// 2, one line on stderr, nothing on stdout. A new kind of refusal needs only a new row.
TEST(CommandLine, EveryRefusalStartsWithTheProgramAndNamesTheFix) {
    const fs::path dir = paneltest::scratch_dir();
    paneltest::write_file(dir / "trace.csv", "eng1_epr,power\n1.2,1\n");
    // A header and a row of values make this a trace too, which is what the diff rows need to be
    // refused.
    paneltest::write_file(dir / "other.csv", "altitude\n1000\n");
    // A modules folder of two gauges, so that the gauges found are known here.
    fs::create_directories(dir / "two");
    // Stays empty, so the refusal has no gauge names to list and says that the folder holds no
    // modules.
    fs::create_directories(dir / "none");
    // The messages list the two as qNavdsp, qthr1, which is not the order they are copied in here.
    for (const char* gauge : {"qthr1.gau", "qNavdsp.gau"}) fs::copy_file(paneltest::module_dir() / gauge, dir / "two" / gauge);
    const Refusal rows[] = {
        // usage errors of the parser itself
        {"missing trace file", {"replay", "{dir}/absent.csv"},
         "panelhost: trace: File does not exist: {dir}/absent.csv; see panelhost replay --help"},
        {"no trace at all", {"replay"}, "panelhost: trace is required; see panelhost replay --help"},
        {"unknown shell", {"completion", "zsh"}, "panelhost: shell: zsh not in {bash}; see panelhost completion --help"},
        // unknown words, with the nearest known one
        {"mistyped option", {"replay", "--dumb", "{dir}/d.csv", "{dir}/trace.csv"},
         "panelhost: unknown option '--dumb' of panelhost replay (did you mean '--dump'?); see panelhost replay --help"},
        {"mistyped option with its value", {"replay", "{dir}/trace.csv", "--evnts={dir}/e.csv"},
         "unknown option '--evnts' of panelhost replay (did you mean '--events'?)"},
        {"the bench's option", {"serve", "--lisen", "127.0.0.1:0"}, "(did you mean '--listen'?)"},
        {"mistyped top option", {"--vresion"}, "panelhost: unknown option '--vresion' of panelhost (did you mean '--version'?)"},
        {"an option no one is near", {"replay", "{dir}/trace.csv", "--zzzzzz"},
         "panelhost: unknown option '--zzzzzz' of panelhost replay; see panelhost replay --help"},
        {"a letter is not guessed at", {"replay", "{dir}/trace.csv", "-x"}, "unknown option '-x' of panelhost replay; see"},
        {"mistyped command", {"replya", "{dir}/trace.csv"},
         "panelhost: unknown command 'replya' (did you mean 'replay'?); see panelhost --help"},
        {"gauge in the wrong case", {"replay", "{dir}/trace.csv", "--gauges", "qthr1,qnavdsp", "--modules", "{dir}/two"},
         "panelhost: {dir}/two/qnavdsp.gau: no such module file (did you mean 'qNavdsp'?); "
         "the gauges found there: qNavdsp, qthr1"},
        {"gauge far from any", {"elements", "--gauges", "qradar", "--modules", "{dir}/two"},
         "{dir}/two/qradar.gau: no such module file; the gauges found there: qNavdsp, qthr1"},
        {"folder without modules", {"replay", "{dir}/trace.csv", "--gauges", "qthr1", "--modules", "{dir}/none"},
         "panelhost: {dir}/none/qthr1.gau: no such module file (no gauge modules in {dir}/none)"},
        // a trace is replayed, not compared
        {"diff of traces", {"diff", "{dir}/trace.csv", "{dir}/other.csv"},
         "panelhost: {dir}/trace.csv: a trace, not a dump, published or events file: replay each trace first"},
        {"diff of a trace and a dump", {"diff", "{dir}/no_dump.csv", "{dir}/other.csv"}, "{dir}/other.csv: a trace"},
    };
    // A dump's header without rows is enough for diff to accept the first file, so the refusal
    // must name the second. The table holds only names, so the file may be written after it, but
    // before the loop runs.
    paneltest::write_file(dir / "no_dump.csv", "cycle,gauge,element,channel,value,hidden,text\n");
    for (const Refusal& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> args;
        for (const std::string& arg : row.args) args.push_back(filled(arg, dir));
        const auto result = run_panelhost(args);
        EXPECT_EQ(result.status, 2);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(result.err.rfind("panelhost: ", 0), 0u) << result.err;
        // The first line feed must also be the last character. Empty output would pass here, since
        // npos equals size() - 1 when the size is 0; the prefix test above is what catches it.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
        EXPECT_NE(result.err.find(filled(row.message, dir)), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty()) << result.out;
    }
}

// The line replay ends with names each file it wrote, and only those.
TEST(CommandLine, ReplayNamesTheFilesItWrote) {
    const fs::path dir = paneltest::scratch_dir();
    // The header is not a cycle: two rows of values give the "2 cycles" expected below.
    paneltest::write_file(dir / "trace.csv", "eng1_epr\n1.2\n1.3\n");
    const std::string trace = (dir / "trace.csv").string();
    // The events option is given before the dump, yet the closing line must name the dump first:
    // its order does not follow the arguments.
    const auto written = run_panelhost({"replay", trace, "--gauges", "qthr1", "--events", (dir / "e.csv").string(),
                                        "--dump", (dir / "d.csv").string()});
    ASSERT_EQ(written.status, 0) << written.err;
    // The whole output is compared, so an extra file name or a second line fails too.
    EXPECT_EQ(written.out, "replayed 2 cycles of " + trace + "; wrote " + (dir / "d.csv").string() + " (dump), " +
                               (dir / "e.csv").string() + " (events)\n");
    EXPECT_TRUE(fs::exists(dir / "d.csv") && fs::exists(dir / "e.csv"));
    // Without output options the line must end at the trace's name, with no "; wrote" part.
    const auto nothing = run_panelhost({"replay", trace, "--gauges", "qthr1"});
    ASSERT_EQ(nothing.status, 0) << nothing.err;
    EXPECT_EQ(nothing.out, "replayed 2 cycles of " + trace + "\n");
}

}  // namespace
