// `panelhost replay` as a user runs it: the dump, published and events files
// to the letter. Bad input is refused in the hostile-input tables.
#include <charconv>

#include "cockpit_start.h"
#include "panel_fixture.h"
#include "tokens.h"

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

// The same replay started as `start` says (--start).
std::vector<std::string> replay_args(const std::filesystem::path& dir, const std::string& gauges, const char* start) {
    std::vector<std::string> args = replay_args(dir, gauges);
    args.insert(args.end(), {"--start", start});
    return args;
}

const char* const FULL_PANEL = "qthr1,qthr2,qheightind,qcdu,qNavdsp";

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
    auto result = run_panelhost(replay_args(dir, "qthr1,qnothing"));
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("qnothing.gau: no such module file"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "dump.csv"));

    result = run_panelhost({"replay", (dir / "absent.csv").string()});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("absent.csv"), std::string::npos) << result.err;

    result = run_panelhost({"replay", "--help"});
    EXPECT_EQ(result.status, 0);
    for (const char* option : {"--gauges", "--modules", "--dump", "--published", "--events", "--start"})
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    EXPECT_NE(result.out.find("zero (the default: every token reads 0"), std::string::npos) << result.out;

    result = run_panelhost({"replay", (dir / "trace.csv").string(), "--start", "gate"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("--start: gate not in {zero,cockpit}"), std::string::npos) << result.err;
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

// The code blocks of docs/traces.md's section `heading`, in order.
std::vector<std::string> trace_page_blocks(const std::string& heading) {
    const std::string page = read_file(paneltest::source_dir() / "docs/traces.md");
    const size_t section = page.find("\n## " + heading + "\n");
    const size_t section_end = section == std::string::npos ? section : page.find("\n## ", section + 1);
    std::vector<std::string> blocks;
    for (size_t open = page.find("```\n", section); open < section_end; open = page.find("```\n", open)) {
        const size_t close = page.find("```", open + 4);
        if (close == std::string::npos) break;
        blocks.push_back(page.substr(open + 4, close - open - 4));
        open = close + 4;
    }
    return blocks;
}

// The worked example of docs/traces.md does what the page says: its trace
// replays, and the dump rows it shows are the replay's.
TEST(Replay, TheTracePagesWorkedExampleHolds) {
    const std::vector<std::string> blocks = trace_page_blocks("A worked example");
    ASSERT_EQ(blocks.size(), 2u);
    const std::string& trace = blocks[0];
    const std::string& shown_dump = blocks[1];

    const auto dir = paneltest::scratch_dir();
    write_file(dir / "trace.csv", trace);
    const auto result = run_panelhost(replay_args(dir, "qheightind"));
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string dump = "\n" + read_file(dir / "dump.csv");
    size_t start = 0;
    for (size_t line_end; (line_end = shown_dump.find('\n', start)) != std::string::npos; start = line_end + 1) {
        const std::string line = shown_dump.substr(start, line_end - start + 1);
        EXPECT_NE(dump.find("\n" + line), std::string::npos) << line;
    }
}

// The page's takeoff in a dozen key frames, over the cockpit start: the
// three takeoff calls and the one-to-go sound on the cycles it shows, and
// its airspeed ramps through every window, so nothing is warned of. From
// an empty start the same rows call nothing (no power, callouts off).
TEST(Replay, TheTracePagesTakeoffSoundsItsCallouts) {
    const std::vector<std::string> blocks = trace_page_blocks("A takeoff in a dozen rows");
    ASSERT_EQ(blocks.size(), 2u);
    const auto dir = paneltest::scratch_dir();
    write_file(dir / "trace.csv", blocks[0]);
    const auto result = run_panelhost(replay_args(dir, FULL_PANEL, "cockpit"));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind("replayed 1351 cycles of " + (dir / "trace.csv").string() + "; wrote ", 0), 0u)
        << result.out;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read_file(dir / "events.csv"), blocks[1]);

    const auto empty_start = run_panelhost(replay_args(dir, FULL_PANEL));
    ASSERT_EQ(empty_start.status, 0) << empty_start.err;
    EXPECT_EQ(read_file(dir / "events.csv"), "cycle,gauge,event,detail\n");
}

// The starter files: examples/takeoff.csv is the page's takeoff with the
// cockpit start in its first row, so that it replays without --start to
// what the page's trace gives with it; the layout file draws it.
TEST(Replay, TheStarterTakeoffIsThePagesOverTheCockpitStart) {
    const std::vector<std::string> blocks = trace_page_blocks("A takeoff in a dozen rows");
    ASSERT_EQ(blocks.size(), 2u);
    const auto page_dir = paneltest::scratch_dir() / "page";
    const auto starter_dir = paneltest::scratch_dir() / "starter";
    for (const auto& dir : {page_dir, starter_dir}) std::filesystem::create_directories(dir);
    write_file(page_dir / "trace.csv", blocks[0]);
    std::filesystem::copy_file(paneltest::source_dir() / "examples/takeoff.csv", starter_dir / "trace.csv");
    for (const auto& args : {replay_args(page_dir, FULL_PANEL, "cockpit"), replay_args(starter_dir, FULL_PANEL)}) {
        const auto result = run_panelhost(args);
        ASSERT_EQ(result.status, 0) << result.err;
    }
    EXPECT_EQ(read_file(starter_dir / "events.csv"), blocks[1]);
    const std::string dump = read_file(starter_dir / "dump.csv");
    EXPECT_GT(dump.size(), 1000000u);
    EXPECT_TRUE(dump == read_file(page_dir / "dump.csv")) << "the starter's dump differs from the page's";

    const auto picture = starter_dir / "panel.png";
    const auto drawn = run_panelhost({"render", (starter_dir / "trace.csv").string(), "--cycle", "560", "--layout",
                                      (paneltest::source_dir() / "examples/panel-layout.json").string(), "--out",
                                      picture.string()});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(drawn.out, "drew the panel after cycle 560: " + picture.string() + " (786 x 654)\n");
}

// The page lists the cockpit start the host sets, every value and in order.
TEST(Replay, TheTracePageListsTheCockpitStart) {
    std::string expected;
    for (const panelhost::SwitchStart& s : panelhost::cockpit_start_switches())
        expected += "| `" + std::string(s.name) + "` | " + std::to_string(s.value) + " |\n";
    for (const panelhost::TokenStart& t : panelhost::cockpit_start_tokens()) {
        char value[32];
        const auto end = std::to_chars(value, value + sizeof value, t.value).ptr;
        expected += "| `" + std::string(find_token(t.token)->name) + "` | " + std::string(value, end) + " |\n";
    }
    const std::string page = read_file(paneltest::source_dir() / "docs/traces.md");
    const std::string mark = "<!-- cockpit start: the bench's start values, in the host's order -->\n"
                             "| name | start value |\n|---|---|\n";
    const size_t table = page.find(mark);
    ASSERT_NE(table, std::string::npos);
    const size_t rows = table + mark.size();
    EXPECT_EQ(page.substr(rows, page.find("\n\n", rows) + 1 - rows), expected);
}

// The published "v1" shows the fuel the start gives (20100 lb: V1 129; none:
// 120), and the switches who publishes them: the host after the trace's own
// columns, or a switch panel on the panel (whose start is its own: cold).
TEST(Replay, TheCockpitStartSetsTokensAndTheSwitchesTheHostStandsInFor) {
    const auto dir = paneltest::scratch_dir();
    // The second cycle's names and values: the first pre-draw sets the
    // speeds of its own on the first.
    auto published_at_cycle_2 = [&](const std::string& trace, const std::string& gauges, const char* start) {
        write_file(dir / "trace.csv", trace);
        const auto result = run_panelhost(replay_args(dir, gauges, start));
        EXPECT_EQ(result.status, 0) << result.err;
        const std::string published = read_file(dir / "published.csv");
        std::string rows;
        for (size_t at = published.find("\n2,"); at != std::string::npos; at = published.find("\n2,", at + 1))
            rows += published.substr(at + 3, published.find('\n', at + 1) - at - 3) + " ";
        return rows;
    };
    const std::string speeds_cockpit = "v1,129 vr,132 v2,137 vref20,140 vref25,131 vref30,129 tas,0 to,0 app,0 "
                                       "fmcflaps,15 fmcvr,132 fmcv1,129 fmcv2,137 ";
    const std::string speeds_zero = "v1,120 vr,123 v2,129 vref20,132 vref25,123 vref30,121 tas,0 to,0 app,0 "
                                    "fmcflaps,15 fmcvr,123 fmcv1,120 fmcv2,129 ";
    EXPECT_EQ(published_at_cycle_2("vf,altitude\n0,100\n,\n", "qcdu", "cockpit"),
              "vf,0 power,1 stbypoweron,0 groundspeed,0 toga,1 clb,0 crz,0 con,0 rangeb,1 mfd,0 navaid,1 irs,3 " +
                  speeds_cockpit);
    EXPECT_EQ(published_at_cycle_2("vf,altitude\n0,100\n,\n", "qcdu", "zero"), "vf,0 " + speeds_zero);

    const std::string cold_switch_panel = "power,0 stbypoweron,0 vf,0 groundspeed,0 toga,0 clb,0 crz,0 con,0 rangeb,0 "
                                          "mfd,0 navaid,0 irs,0 ";
    EXPECT_EQ(published_at_cycle_2("altitude\n100\n101\n", "qswitch,qcdu", "cockpit"), cold_switch_panel + speeds_cockpit);
    EXPECT_EQ(published_at_cycle_2("altitude\n100\n101\n", "qswitch,qcdu", "zero"), cold_switch_panel + speeds_zero);
}

// An airspeed that steps across a callout's window in one cycle is warned
// of, window by window, while rolling with callouts enabled; not in the
// air, with callouts off or once the callout has sounded.
TEST(Replay, AnAirspeedSteppingAcrossACalloutWindowIsWarnedOf) {
    struct Case {
        const char* what;
        std::string trace;
        std::string warnings;   // each after "panelhost: TRACE: "
    };
    const Case cases[] = {
        {"each window stepped over", "ias\n0\n50\n120\n128\n131\n135\n",
         "cycle 3: the airspeed went from 50 to 120 kt in one cycle, across the 80-knot callout's window (78 to 82 kt, "
         "ends excluded): that callout cannot sound\n"
         "cycle 5: the airspeed went from 128 to 131 kt in one cycle, across the V1 callout's window (128 to 130 kt, "
         "ends excluded): that callout cannot sound\n"
         "cycle 6: the airspeed went from 131 to 135 kt in one cycle, across the VR callout's window (131 to 133 kt, "
         "ends excluded): that callout cannot sound\n"},
        {"the window's ends reached but not crossed", "ias\n0\n78\n82\n", "cycle 3: the airspeed went from 78 to 82 kt"},
        {"a step into the window", "ias\n0\n70\n79\n90\n", ""},
        {"in the air", "ias,on_ground\n0,0\n120,\n", ""},
        {"callouts off", "ias,vf\n0,0\n120,\n", ""},
        {"slowing down across it", "ias\n135\n125\n", "cycle 2: the airspeed went from 135 to 125 kt in one cycle, "
         "across the V1 callout's window"},
        {"a second crossing is not warned of again", "ias\n0\n120\n0\n120\n",
         "cycle 2: the airspeed went from 0 to 120 kt in one cycle, across the 80-knot callout's window (78 to 82 kt, "
         "ends excluded): that callout cannot sound\n"},
    };
    const auto dir = paneltest::scratch_dir();
    const std::string prefix = "panelhost: " + (dir / "trace.csv").string() + ": ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir / "trace.csv", c.trace);
        const auto result = run_panelhost(replay_args(dir, "qcdu", "cockpit"));
        ASSERT_EQ(result.status, 0) << result.err;
        std::string warnings = result.err;
        for (size_t at; (at = warnings.find(prefix)) != std::string::npos;) warnings.erase(at, prefix.size());
        if (c.warnings.ends_with("\n") || c.warnings.empty())
            EXPECT_EQ(warnings, c.warnings);
        else
            EXPECT_TRUE(warnings.starts_with(c.warnings)) << warnings;
    }
}

}  // namespace
