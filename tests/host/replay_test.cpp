// `panelhost replay` as a user runs it: the dump, published and events files
// to the letter, and every bad input refused with file:line:column, exit 2
// and nothing left behind.
#include <map>

#include "panel_fixture.h"

namespace {

using paneltest::read_file;
using paneltest::run_panelhost;
using paneltest::write_file;

std::vector<std::string> replay_args(const std::filesystem::path& dir, const std::string& gauges) {
    return {"replay",  (dir / "trace.csv").string(), "--gauges",    gauges,
            "--modules", paneltest::module_dir().string(), "--dump", (dir / "dump.csv").string(),
            "--published", (dir / "published.csv").string(), "--events", (dir / "events.csv").string()};
}

TEST(Replay, DumpPublishedAndEventsFollowTheFormat) {
    const auto dir = paneltest::scratch_dir();
    write_file(dir / "trace.csv",
               "0x276,0x271,power,clb\n"
               "1.2,50,1,1\n"
               "2.0,5,,\n"
               "nan,inf,,0\n"
               "-inf,,0,\n");
    const auto result = run_panelhost(replay_args(dir, "qthr1"));
    ASSERT_EQ(result.status, 0) << result.err;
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
    EXPECT_EQ(read_file(dir / "published.csv"),
              "cycle,name,value\n"
              "1,power,1\n1,clb,1\n"
              "2,power,1\n2,clb,1\n"
              "3,power,1\n3,clb,0\n"
              "4,power,0\n4,clb,0\n");
    EXPECT_EQ(read_file(dir / "events.csv"), "cycle,gauge,event,detail\n");
}

TEST(Replay, BadInputStopsWithFileLineColumnAndLeavesNoOutput) {
    struct Case {
        const char* what;
        std::string trace;
        std::string message;   // after "<file>:"
    };
    const Case cases[] = {
        {"unknown column", "0x276,bogus\n1,2\n", "1:2: unknown column 'bogus'"},
        {"upper-case token", "0x4A\n1\n", "1:1: unknown column '0x4A'"},
        {"repeated column", "power,power\n1,1\n", "1:2: column 'power' appears twice"},
        {"token by name and by number", "eng1_epr,0x276\n1,2\n", "1:2: column '0x276' is the token of column 'eng1_epr' again"},
        {"token number written twice", "0x276,0x0276\n1,2\n", "1:2: column '0x0276' is the token of column '0x276' again"},
        {"bad number", "0x276,0x271\n1.2,50\n1.3,12x\n", "3:2: bad number '12x' for 0x271"},
        {"number with trailing space", "0x276\n1.2 \n", "2:1: bad number '1.2 ' for 0x276"},
        {"short row", "0x276,power\n1\n", "2:2: row has 1 cells, the header has 2"},
        {"long row", "0x276\n1,2\n", "2:2: row has 2 cells, the header has 1"},
        {"bad click", "click\nqthr1:10\n", "2:1: bad click 'qthr1:10': expected gauge:x:y"},
        {"click on a gauge not on the panel", "0x276,click\n1,qthr1:1:1;qcdu:5:5\n",
         "2:2: bad click 'qcdu:5:5': no gauge 'qcdu' on the panel"},
        {"waypoint text over 15 bytes", "0x347\nABCDEFGHIJKLMNOP\n",
         "2:1: text 'ABCDEFGHIJKLMNOP' for 0x347 is longer than 15 bytes"},
        {"named value above 32 bits", "power\n2147483648\n", "2:1: bad value '2147483648' for power: outside the 32-bit range"},
        {"named value below 32 bits", "power\n-2147483649\n", "2:1: bad value '-2147483649' for power: outside the 32-bit range"},
        {"named value not an integer", "power\n1.5\n", "2:1: bad value '1.5' for power: not an integer"},
        {"frequency not an integer", "0x18\n0x11g0\n", "2:1: bad value '0x11g0' for 0x18: not an integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dir = paneltest::scratch_dir();
        write_file(dir / "trace.csv", c.trace);
        const auto result = run_panelhost(replay_args(dir, "qthr1"));
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find((dir / "trace.csv").string() + ":" + c.message), std::string::npos) << result.err;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) left.push_back(entry.path().filename());
        EXPECT_EQ(left, std::vector<std::string>{"trace.csv"});
    }
}

TEST(Replay, AcceptsEveryNumberStrtodReadsAndTheTextAndIntegerTokens) {
    const auto dir = paneltest::scratch_dir();
    write_file(dir / "trace.csv",
               "0x276,0x271,0x18,0x347,power\n"
               "1e-310,inf,0x1130,ABCDEFGHIJKLMNO,2147483647\n"
               "-0.0,-inf,4400,\"A,B\",-2147483648\n"
               ",,,,\n");
    const auto result = run_panelhost(replay_args(dir, "qthr1,qthr2"));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(read_file(dir / "published.csv").find("2,power,-2147483648\n3,power,-2147483648\n"), std::string::npos);
}

// A token column may name its token as the catalogue does: the outputs are
// those of the same trace written with numbers, for every form of token.
TEST(Replay, TokenColumnsByCatalogueNameReadAsByNumber) {
    const std::string rows = "1.25,50,0x1130,ABC,1\n2.5,5,4400,XYZ,0\n";
    std::map<std::string, std::string> dumps;
    for (const std::string header : {"0x276,0x271,0x18,0x347,power\n", "eng1_epr,eng1_running,nav1_frequency,waypoint_id,power\n"}) {
        const auto dir = paneltest::scratch_dir();
        write_file(dir / "trace.csv", header + rows);
        const auto result = run_panelhost(replay_args(dir, "qthr1,qNavdsp"));
        ASSERT_EQ(result.status, 0) << result.err;
        dumps[header] = read_file(dir / "dump.csv");
    }
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_GT(dumps.begin()->second.size(), 1000u);
    EXPECT_EQ(dumps.begin()->second, dumps.rbegin()->second);
}

TEST(Replay, MissingModuleAndBadArgumentsAreRefused) {
    const auto dir = paneltest::scratch_dir();
    write_file(dir / "trace.csv", "0x276\n1\n");
    auto result = run_panelhost(replay_args(dir, "qthr1,qnothing"));
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("qnothing.gau: no such module file"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "dump.csv"));

    result = run_panelhost({"replay", (dir / "absent.csv").string()});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("absent.csv"), std::string::npos) << result.err;

    result = run_panelhost({"replay", "--help"});
    EXPECT_EQ(result.status, 0);
    for (const char* option : {"--gauges", "--modules", "--dump", "--published", "--events"})
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
}

}  // namespace
