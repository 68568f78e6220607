// `panelhost replay` as a user runs it: the dump, published and events files
// to the letter. Bad input is refused in the hostile-input tables.
#include "panel_fixture.h"

namespace {

using paneltest::read_file;
using paneltest::run_panelhost;
using paneltest::write_file;

// Puts the trace and the three outputs in one folder, under the names the tests read back. The
// trace must be written there first; gauges is a comma-separated list.
std::vector<std::string> replay_args(const std::filesystem::path& dir, const std::string& gauges) {
    return {"replay",  (dir / "trace.csv").string(), "--gauges",    gauges,
            "--modules", paneltest::module_dir().string(), "--dump", (dir / "dump.csv").string(),
            "--published", (dir / "published.csv").string(), "--events", (dir / "events.csv").string()};
}

TEST(Replay, DumpPublishedAndEventsFollowTheFormat) {
    const auto dir = paneltest::scratch_dir();
    // Empty cells keep the value of the cycle before: power stays 1 through cycles 2 and 3, and
    // clb stays 0 in cycle 4. The last rows check that nan and the infinities are read and written
    // as such.
    write_file(dir / "trace.csv",
               "0x276,0x271,power,clb\n"
               "1.2,50,1,1\n"
               "2.0,5,,\n"
               "nan,inf,,0\n"
               "-inf,,0,\n");
    const auto result = run_panelhost(replay_args(dir, "qthr1"));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("replayed 4 cycles of "), std::string::npos) << result.out;
    // Rows are ordered by cycle, then by element. Values such as 1.2999999523162842 are 32-bit
    // floats widened to double, here 1.3, and are printed in full, so the comparison catches a
    // change in the last bits.
    EXPECT_EQ(read_file(dir / "dump.csv"),
              "cycle,gauge,element,channel,value,hidden,text\n"
              // the first pre-draw stores the start values over the first update
              "1,qthr1,2,value,0,0,\"0.00\"\n"
              "1,qthr1,3,value,1,0,\n"
              "1,qthr1,4,value,1.2999999523162842,0,\n"
              "1,qthr1,5,value,0,0,\n"
              "2,qthr1,2,value,2.2000000476837158,1,\"2.20\"\n"
              "2,qthr1,3,value,1.8,1,\n"
              "2,qthr1,4,value,1.3799999952316284,0,\n"
              "2,qthr1,5,value,1,0,\n"
              "3,qthr1,2,value,nan,0,\"nan\"\n"
              "3,qthr1,3,value,nan,0,\n"
              "3,qthr1,4,value,1.3799999952316284,0,\n"
              "3,qthr1,5,value,1,0,\n"
              "4,qthr1,2,value,-inf,0,\"-inf\"\n"
              "4,qthr1,3,value,1,0,\n"
              "4,qthr1,4,value,1.3799999952316284,0,\n"
              "4,qthr1,5,value,0,0,\n");
    // Both names appear in every cycle, also where the trace cell was empty.
    EXPECT_EQ(read_file(dir / "published.csv"),
              "cycle,name,value\n"
              "1,power,1\n1,clb,1\n"
              "2,power,1\n2,clb,1\n"
              "3,power,1\n3,clb,0\n"
              "4,power,0\n4,clb,0\n");
    // With no events the file still exists and holds its header.
    EXPECT_EQ(read_file(dir / "events.csv"), "cycle,gauge,event,detail\n");
}

TEST(Replay, AcceptsEveryNumberStrtodReadsAndTheTextAndIntegerTokens) {
    const auto dir = paneltest::scratch_dir();
    // These cells lie at the edge of what is accepted: 1e-310 is below the smallest normal double,
    // the text has the full 15 bytes, and power takes both ends of the 32-bit range. 0x1130 and
    // 4400 are the same number in two notations. The last line has commas but no values, so it
    // counts as a row, not as a blank line.
    write_file(dir / "trace.csv",
               "0x276,0x271,0x18,0x347,power\n"
               "1e-310,inf,0x1130,ABCDEFGHIJKLMNO,2147483647\n"
               "-0.0,-inf,4400,\"A,B\",-2147483648\n"
               ",,,,\n");
    const auto result = run_panelhost(replay_args(dir, "qthr1,qthr2"));
    ASSERT_EQ(result.status, 0) << result.err;
    // Cycle 3 repeats the value of cycle 2, which shows that the row of empty cells was played and
    // changed nothing.
    EXPECT_NE(read_file(dir / "published.csv").find("2,power,-2147483648\n3,power,-2147483648\n"), std::string::npos);
}

// A token column may name its token as the catalogue does: the outputs are
// those of the same trace written with numbers, for every form of token.
TEST(Replay, TokenColumnsByCatalogueNameReadAsByNumber) {
    const std::string rows = "1.25,50,0x1130,ABC,1\n2.5,5,4400,XYZ,0\n";
    std::map<std::string, std::string> dumps;
    // Each header gets a folder of its own, so the second replay cannot be compared with a dump
    // left by the first.
    for (const std::string header : {"0x276,0x271,0x18,0x347,power\n", "eng1_epr,eng1_running,nav1_frequency,waypoint_id,power\n"}) {
        const auto dir = paneltest::scratch_dir();
        write_file(dir / "trace.csv", header + rows);
        const auto result = run_panelhost(replay_args(dir, "qthr1,qNavdsp"));
        ASSERT_EQ(result.status, 0) << result.err;
        dumps[header] = read_file(dir / "dump.csv");
    }
    // With a single entry, begin and rbegin would be the same dump and the comparison below would
    // hold whatever it contained.
    ASSERT_EQ(dumps.size(), 2u);
    // Keeps two nearly empty dumps from passing as equal.
    EXPECT_GT(dumps.begin()->second.size(), 1000u);
    EXPECT_EQ(dumps.begin()->second, dumps.rbegin()->second);
}

TEST(Replay, MissingModuleAndBadArgumentsAreRefused) {
    const auto dir = paneltest::scratch_dir();
    write_file(dir / "trace.csv", "0x276\n1\n");
    // The first gauge exists and the second does not. The absent dump checked below shows that the
    // good one does not leave output behind when the other fails.
    auto result = run_panelhost(replay_args(dir, "qthr1,qnothing"));
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("qnothing.gau: no such module file"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "dump.csv"));

    result = run_panelhost({"replay", (dir / "absent.csv").string()});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("absent.csv"), std::string::npos) << result.err;

    // Help is a success: status 0, with the text on standard output.
    result = run_panelhost({"replay", "--help"});
    EXPECT_EQ(result.status, 0);
    for (const char* option : {"--gauges", "--modules", "--dump", "--published", "--events"})
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
}

}  // namespace

namespace {

TEST(Replay, OneCycleIsCountedInTheSingular) {
    const auto dir = paneltest::scratch_dir();
    write_file(dir / "trace.csv", "0x276\n1.2\n");
    // No output options are given, so this also shows that a replay runs without them.
    const auto result = run_panelhost({"replay", (dir / "trace.csv").string(), "--gauges", "qthr1"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("replayed 1 cycle of "), std::string::npos) << result.out;
}

// The worked example of docs/traces.md does what the page says: its trace
// replays, and the dump rows it shows are the replay's.
TEST(Replay, TheTracePagesWorkedExampleHolds) {
    // Read from the source tree, so editing the page can make this test fail; the example and the
    // program have to change together.
    const std::string page = read_file(paneltest::source_dir() / "docs/traces.md");
    const size_t example = page.find("## A worked example");
    ASSERT_NE(example, std::string::npos);
    // Returns the text of the next fenced block after from and moves end past its closing fence.
    // from is a copy, so passing end for both arguments is fine.
    auto code_block = [&](size_t from, size_t& end) {
        // Matches a bare fence directly followed by a line break; an opening fence with a language
        // name after it would be passed over. The 4 added below is the length of this mark.
        const size_t open = page.find("```\n", from);
        const size_t close = open == std::string::npos ? open : page.find("```", open + 4);
        // An empty result means no complete block was found, and end stays where it was; the
        // ASSERTs below turn that into a failure.
        if (close == std::string::npos) return std::string();
        end = close + 3;
        return page.substr(open + 4, close - open - 4);
    };
    size_t end = example;
    // The order matters: the first block after the heading is taken as the trace and the second as
    // the dump.
    const std::string trace = code_block(end, end);
    const std::string shown_dump = code_block(end, end);
    ASSERT_FALSE(trace.empty());
    ASSERT_FALSE(shown_dump.empty());

    const auto dir = paneltest::scratch_dir();
    write_file(dir / "trace.csv", trace);
    const auto result = run_panelhost(replay_args(dir, "qheightind"));
    ASSERT_EQ(result.status, 0) << result.err;
    // The added line break lets the dump's first line match like the others, since the search
    // below looks for a whole line with a break on both sides.
    const std::string dump = "\n" + read_file(dir / "dump.csv");
    size_t start = 0;
    // The page may show a selection: each shown line must occur somewhere in the dump, while extra
    // dump rows and the order of lines are not checked. Without the breaks, a row of cycle 1 could
    // match inside one of cycle 11.
    for (size_t line_end; (line_end = shown_dump.find('\n', start)) != std::string::npos; start = line_end + 1) {
        const std::string line = shown_dump.substr(start, line_end - start + 1);
        EXPECT_NE(dump.find("\n" + line), std::string::npos) << line;
    }
}

}  // namespace
