// Element names for the host: the .elements list the build writes beside
// each module, `panelhost elements`, and `panelhost diff` naming elements.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "element_names.h"
#include "gauge_list.h"
#include "gauge_module.h"
#include "panel_fixture.h"

namespace {

namespace fs = std::filesystem;
using paneltest::module_dir;
using paneltest::run_panelhost;
using paneltest::scratch_dir;
using paneltest::write_file;

TEST(ElementsCommand, ListsAGaugesChainWithNamesChannelsAndTokens) {
    const auto result = run_panelhost({"elements", "--gauges", "qthr2,qheightind", "--modules", module_dir().string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string qthr2 =
        "gauge,position,kind,name,bitmap,title,channels,tokens\n"
        "qthr2,1,static_image,dial,0x1600,,,\n"
        "qthr2,2,string,readout,none,,value,\n"
        "qthr2,3,needle,epr_needle,0x1100,,value,\n"
        "qthr2,4,needle,limit_marker,0x1700,,value,\n"
        "qthr2,5,icon,power_cover,0x1800,,value,\n";
    EXPECT_EQ(result.out.substr(0, qthr2.size()), qthr2);
    EXPECT_NE(result.out.find("\nqheightind,2,moving_image,alt_last_two,0x1200,,x y,altitude\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\nqheightind,17,needle,altitude_needle,0x1100,,value,altitude\n"), std::string::npos)
        << result.out;
}

// Every child rectangle of every gauge is named by what a click on it does,
// in table order, and the list shows it after the chain.
TEST(ElementsCommand, EveryMouseAreaIsNamedByWhatAClickDoes) {
    for (const std::string_view name : panel_gauges::MODULES) {
        SCOPED_TRACE(name);
        const std::string gauge(name);
        const auto module = panelhost::GaugeModule::open(module_dir() / (gauge + ".gau"));
        size_t children = 0;
        for (const MOUSERECT* r = module->header().mouse_rect; r->rect_type != MOUSE_RECT_EOL; ++r)
            children += r->rect_type == MOUSE_RECT_CHILD;
        const panelhost::ElementList list = panelhost::read_element_list(module_dir(), gauge);
        EXPECT_EQ(list.mouse_areas.size(), children);
        for (size_t i = 0; i < list.mouse_areas.size(); ++i)
            for (size_t j = 0; j < i; ++j) EXPECT_NE(list.mouse_areas[i], list.mouse_areas[j]);
    }
    const auto result = run_panelhost({"elements", "--gauges", "qheightind,qswitch", "--modules", module_dir().string()});
    ASSERT_EQ(result.status, 0) << result.err;
    for (const char* row : {"\nqheightind,3,mouse_area,baro knob: step up,none,,,\n",
                            "\nqswitch,1,mouse_area,POWER switch,none,,,\n",
                            "\nqswitch,11,mouse_area,ND RANGE knob: clockwise,none,,,\n"})
        EXPECT_NE(result.out.find(row), std::string::npos) << row << result.out;
}

// The speeds unit's page images carry their pages' titles; nothing else of
// the chain has one.
TEST(ElementsCommand, TitlesNameThePagesOfThePageImages) {
    const auto result = run_panelhost({"elements", "--gauges", "qcdu", "--modules", module_dir().string()});
    ASSERT_EQ(result.status, 0) << result.err;
    for (const char* row : {"\nqcdu,2,icon,page_init_ref_index,0x3900,INIT/REF INDEX,value,\n",
                            "\nqcdu,7,icon,page_progress,0x4400,PROGRESS,value,\n",
                            "\nqcdu,43,icon,t_patch,0x4901,,value,\n"})
        EXPECT_NE(result.out.find(row), std::string::npos) << row << result.out;
}

// The build's list agrees with the loaded module on every element's kind
// and bitmap: the names belong to the elements the dump numbers.
TEST(ElementsCommand, EveryGaugesListMatchesItsModule) {
    std::string every_module;   // those off the default panel too
    for (const std::string_view gauge : panel_gauges::MODULES) every_module += (every_module.empty() ? "" : ",") + std::string(gauge);
    const auto result = run_panelhost({"elements", "--gauges", every_module, "--modules", module_dir().string()});
    ASSERT_EQ(result.status, 0) << result.err;
    for (const std::string_view gauge : panel_gauges::MODULES) {
        SCOPED_TRACE(gauge);
        std::ifstream in(module_dir() / (std::string(gauge) + ".elements"));
        std::string line;
        ASSERT_TRUE(std::getline(in, line));
        EXPECT_EQ(line, "position,kind,name,bitmap,title");
        int rows = 0;
        while (std::getline(in, line)) {
            ++rows;
            // "position,kind,name,bitmap,title" is the start of the command's row after the gauge.
            EXPECT_NE(result.out.find("\n" + std::string(gauge) + "," + line + ","), std::string::npos) << line;
        }
        EXPECT_GT(rows, 1);
    }
}

TEST(ElementsCommand, WithoutAListNamesAreLeftOutAndABadListIsRefused) {
    const auto dir = scratch_dir();
    fs::copy_file(module_dir() / "qthr1.gau", dir / "qthr1.gau");
    auto result = run_panelhost({"elements", "--gauges", "qthr1", "--modules", dir.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("\nqthr1,3,needle,,0x1100,,value,\n"), std::string::npos) << result.out;

    write_file(dir / "qthr1.elements", "position,kind,name,bitmap,title\n1,static_image,dial,0x1600,\n3,needle,x,0x1,\n");
    result = run_panelhost({"elements", "--gauges", "qthr1", "--modules", dir.string()});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find((dir / "qthr1.elements").string() + ":3: the rows are not in chain order from 1"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
}

// A list is read within the bounds of a trace's lines and cells, so that
// one without line breaks (/dev/zero) is refused at once.
TEST(ElementsCommand, AListPastTheBoundsOfALineOrACellIsRefused) {
    const auto dir = scratch_dir();
    fs::copy_file(module_dir() / "qthr1.gau", dir / "qthr1.gau");
    const fs::path list = dir / "qthr1.elements";
    const std::string header = "position,kind,name,bitmap,title\n";
    struct Row {
        const char* what;
        std::string text;
        std::string message;
        bool endless = false;   // the list a link to /dev/zero instead
    } rows[] = {
        {"a line past its bound", header + "1,static_image," + std::string(size_t(17) << 20, 'n') + ",0x1600,\n",
         ":2: line longer than 16 MiB"},
        {"a cell past its bound", header + "1,static_image," + std::string(size_t(5) << 20, 'n') + ",0x1600,\n",
         ":2: cell 3 of 5242880 bytes, longer than 4 MiB"},
        {"an endless line", "", ":1: line longer than 16 MiB", true},
        {"an empty list", "", ":1: empty element list"},
        {"a blank header", "\n", ":1: not an element list"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(list);
        if (row.endless)
            fs::create_symlink("/dev/zero", list);
        else
            write_file(list, row.text);
        const auto result = run_panelhost({"elements", "--gauges", "qthr1", "--modules", dir.string()});
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(list.string() + row.message), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty()) << result.out.substr(0, 200);
    }
}

// Two real dumps that differ in one element: the report names it.
TEST(DiffCommand, NamesTheOneElementThatDiffers) {
    const auto dir = scratch_dir();
    // Cycle 2 has altitude 1520, for which the needle's dumped value is 520.
    write_file(dir / "trace.csv", "altitude,power\n1500,1\n1520,1\n1540,1\n");
    const auto replayed = run_panelhost({"replay", (dir / "trace.csv").string(), "--gauges", "qheightind", "--dump",
                                         (dir / "a_dump.csv").string()});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    // What a change to the needle's callback alone would give in cycle 2.
    std::ifstream in(dir / "a_dump.csv");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string row = "2,qheightind,17,value,520,0,";
    const size_t at = text.find(row);
    // This has to stop the test, since replace at npos would throw instead of showing the dump.
    ASSERT_NE(at, std::string::npos) << text;
    // The replace edits text in place and changes one digit, 520 to 521, so the two dumps differ
    // in a single row.
    write_file(dir / "b_dump.csv", text.replace(at, row.size(), "2,qheightind,17,value,521,0,"));

    const auto result = run_panelhost({"diff", (dir / "a_dump.csv").string(), (dir / "b_dump.csv").string(),
                                       "--modules", module_dir().string()});
    // Dumps that differ give status 1, distinct from the 2 of a refused list.
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.out.find("qheightind 17 altitude_needle value: 1 row, first at cycle 2"), std::string::npos)
        << result.out;
    // The name altitude_needle does not contain "alt_", but names such as alt_last_two do, so a
    // match would mean another element was reported.
    EXPECT_EQ(result.out.find("alt_"), std::string::npos) << "no other element is reported\n" << result.out;
}

}  // namespace
