// Panel layout files read and checked: each gauge's place and scale, and
// every mistake refused with the file and the item named (the pictures they
// give are in panel_picture_test.cpp).
#include <gtest/gtest.h>

#include "host_error.h"
#include "panel_layout.h"
#include "render_support.h"

namespace panelhost {
namespace {

// The HostError's message that `step` throws, or a failure.
template <typename Step>
std::string refusal_of(Step&& step) {
    // Only a HostError counts as a refusal. An exception of another type passes through to the
    // test and fails it there, so a row cannot pass on a stray library error.
    try {
        step();
    } catch (const HostError& e) {
        return e.what();
    }
    // ADD_FAILURE records the failure and carries on, which a function with a return value needs:
    // the fatal macros return nothing. The empty text returned next also fails the callers' prefix
    // check, and their remaining rows still run.
    ADD_FAILURE() << "nothing refused";
    return "";
}

// Gives each test a scratch folder and one file name within it. Since write() uses the same path
// on every call, a layout has to be read before the next one is written, as the tests below do.
class LayoutFile : public testing::Test {
protected:
    void SetUp() override { dir_ = paneltest::scratch_dir(); }
    std::filesystem::path write(const std::string& text) {
        const std::filesystem::path file = dir_ / "layout.json";
        paneltest::write_file(file, text);
        return file;
    }
    std::filesystem::path dir_;
};

TEST_F(LayoutFile, GivesEachGaugeItsPlaceAndScaleAndThePanelItsSize) {
    // The panel's order is the reverse of the order in the file below. The places come back in the
    // panel's order, so places[0] is qthr1 although the file lists it second.
    const std::vector<GaugeBox> gauges = {{"qthr1", {193, 167}}, {"qcdu", {310, 288}}};
    // Boxes of fractional size end on the next whole pixel; boxes may touch.
    const PanelLayout layout = lay_out_panel(gauges, read_panel_layout(write(R"({"gauges": [
        {"name": "qcdu", "x": 97, "y": 0},
        {"name": "qthr1", "x": 0, "y": 10, "scale": 0.5}]})")));
    // Fatal, because the lines below index both places.
    ASSERT_EQ(layout.places.size(), 2u);
    EXPECT_EQ(layout.places[0].origin.x, 0);
    EXPECT_EQ(layout.places[0].origin.y, 10);
    EXPECT_EQ(layout.places[0].scale, 0.5);
    EXPECT_EQ(layout.places[1].origin.x, 97);
    // qcdu gives no scale in the file, so it gets 1.
    EXPECT_EQ(layout.places[1].scale, 1.0);
    // Without a size of its own the panel ends a margin beyond its gauges.
    EXPECT_EQ(layout.size.x, 97 + 310 + PANEL_MARGIN);
    // The gauge reaching furthest down decides the height: qthr1 ends at 10 + 84 = 94, qcdu at 0 +
    // 288.
    EXPECT_EQ(layout.size.y, 288 + PANEL_MARGIN);
    // 193 x 0.5 is 96.5 and rounds up to 97, which is why qcdu may start at x 97 above without
    // overlapping.
    EXPECT_EQ(placed_size({193, 167}, 0.5).x, 97);
    EXPECT_EQ(placed_size({193, 167}, 0.5).y, 84);
    // 180 x 1.2 is already a whole 216, so rounding up must not add a pixel.
    EXPECT_EQ(placed_size({180, 212}, 1.2).x, 216);

    // qcdu ends exactly on the far corner, 590 + 310 = 900 and 112 + 288 = 400. A size given in
    // the file is kept as it is, and a gauge may touch its edge with no margin.
    const PanelLayout sized = lay_out_panel(gauges, read_panel_layout(write(R"({"panel": {"width": 900, "height": 400},
        "gauges": [{"name": "qthr1", "x": 0, "y": 0}, {"name": "qcdu", "x": 590, "y": 112}]})")));
    EXPECT_EQ(sized.size.x, 900);
    EXPECT_EQ(sized.size.y, 400);

    // At the edge of the largest panel the margin gives way.
    const PanelLayout edge = lay_out_panel(gauges, read_panel_layout(write(R"({"gauges": [
        {"name": "qthr1", "x": 3999, "y": 0, "scale": 0.5}, {"name": "qcdu", "x": 0, "y": 0}]})")));
    // qthr1 at half scale ends at 3999 + 97 = 4096, the largest side allowed, so no margin fits
    // beyond it.
    EXPECT_EQ(edge.size.x, MAX_PANEL_SIDE);
    // Each direction is limited on its own: the height is far from the limit and keeps its margin.
    EXPECT_EQ(edge.size.y, 288 + PANEL_MARGIN);
}

TEST_F(LayoutFile, EveryMistakeIsRefusedNamingTheFileAndTheItem) {
    // The folder has to exist, or its row would be refused as a missing file instead.
    const std::filesystem::path folder = dir_ / "a folder";
    std::filesystem::create_directories(folder);
    // Two entries without the list's brackets, so that rows can splice them into a larger text
    // whose only mistake is the one being tested.
    const std::string two = R"({"name": "qthr1", "x": 0, "y": 0}, {"name": "qcdu", "x": 200, "y": 0})";
    struct Row {
        const char* what;
        std::string text;   // the file's text (none: `file` as it is)
        // A part of the expected message. In the nesting rows the outermost value is level 1, so
        // eight [0] steps from it name level 9, the first one refused; in a gauge, gauges[0].name
        // is level 4 and five more steps reach the same level.
        std::string message;
        // Left empty by rows that bring their own text; the loop takes an empty path as the sign
        // to write that text.
        std::filesystem::path file = {};
    } rows[] = {
        {"missing file", "", "no such layout file", dir_ / "none.json"},
        {"a folder", "", "not a regular file", folder},
        {"bad JSON", "{\"gauges\": [\n  {\"name\": \"qthr1\",, \"x\": 0}]}", "not JSON: parse error at line 2, column 20"},
        {"not an object", "[1, 2]", "must be a JSON object"},
        {"unknown key", R"({"gauges": [)" + two + R"(], "colour": 3})", "unknown key 'colour' (known: panel, gauges)"},
        {"misspelt scale", R"({"gauges": [{"name": "qthr1", "x": 0, "y": 0, "scael": 2}]})", "gauges[0]: unknown key 'scael'"},
        {"no gauges", R"({"panel": {"width": 10, "height": 10}})", "has no \"gauges\""},
        {"empty gauges", R"({"gauges": []})", "gauges: must be a list of one gauge or more"},
        {"gauge not an object", R"({"gauges": [3]})", "gauges[0]: must be a JSON object, not '3'"},
        {"unknown gauge", R"({"gauges": [{"name": "qradar", "x": 0, "y": 0}]})", "gauges[0]: unknown gauge 'qradar' (the gauges: qthr1"},
        {"name not a text", R"({"gauges": [{"name": 7, "x": 0, "y": 0}]})", "gauges[0]: name must be a text, not '7'"},
        {"a gauge twice", R"({"gauges": [)" + two + R"(, {"name": "qthr1", "x": 600, "y": 0}]})",
         "gauges[2] (qthr1): placed twice (also gauges[0])"},
        {"negative x", R"({"gauges": [{"name": "qthr1", "x": -1, "y": 0}]})", "gauges[0] (qthr1): x -1 is negative"},
        {"no y", R"({"gauges": [{"name": "qthr1", "x": 0}]})", "gauges[0] (qthr1): has no \"y\""},
        {"fractional x", R"({"gauges": [{"name": "qthr1", "x": 1.5, "y": 0}]})", "x must be a whole number, not '1.5'"},
        {"x as text", R"({"gauges": [{"name": "qthr1", "x": "1", "y": 0}]})", "x must be a whole number, not '\"1\"'"},
        {"huge y", R"({"gauges": [{"name": "qthr1", "x": 0, "y": 18446744073709551615}]})",
         "y 18446744073709551615 is outside 0 to 4096"},
        {"very negative y", R"({"gauges": [{"name": "qthr1", "x": 0, "y": -9223372036854775808}]})", "is negative"},
        {"scale too small", R"({"gauges": [{"name": "qthr1", "x": 0, "y": 0, "scale": 0.1}]})", "scale 0.1 is outside 0.25 to 4"},
        {"scale too large", R"({"gauges": [{"name": "qthr1", "x": 0, "y": 0, "scale": 4.5}]})", "scale 4.5 is outside 0.25 to 4"},
        {"scale as text", R"({"gauges": [{"name": "qthr1", "x": 0, "y": 0, "scale": "2"}]})", "scale must be a number"},
        {"scale as flag", R"({"gauges": [{"name": "qthr1", "x": 0, "y": 0, "scale": true}]})", "scale must be a number"},
        {"panel of no width", R"({"panel": {"width": 0, "height": 10}, "gauges": [)" + two + "]}",
         "panel: width 0 is outside 1 to 4096"},
        {"panel without height", R"({"panel": {"width": 10}, "gauges": [)" + two + "]}", "panel: has no \"height\""},
        {"panel given twice", R"({"panel": {"width": 900, "height": 900}, "panel": {"width": 800, "height": 800}, "gauges": [)" +
                                  two + "]}",
         "layout.json: key 'panel' given twice"},
        {"a gauge's key given twice", R"({"gauges": [{"name": "qthr1", "x": 0, "y": 0}, {"name": "qcdu", "x": 200, "x": 0, "y": 0}]})",
         "layout.json: gauges[1]: key 'x' given twice"},
        {"a key twice in an unknown object", R"({"gauges": [)" + two + R"(], "colour": {"red": [1, {"a": 1, "a": 2}]}})",
         "layout.json: colour.red[1]: key 'a' given twice"},
        {"nested 100000 deep", std::string(100000, '[') + std::string(100000, ']'),
         "layout.json: [0][0][0][0][0][0][0][0]: nested more than 8 deep"},
        {"nested 100000 deep in a gauge", R"({"gauges": [{"name": )" + std::string(100000, '[') + std::string(100000, ']') + "}]}",
         "layout.json: gauges[0].name[0][0][0][0][0]: nested more than 8 deep"},
        {"nested as deep as allowed", R"({"gauges": [[[[[[[1]]]]]]]})", "gauges[0]: must be a JSON object, not '[[[[[[1]]]]]]'"},
        {"a long string left open, shown in part", R"({"gauges": ")" + std::string(100000, 'z') + "\x01\"}",
         "last read: '\"" + std::string(39, 'z') + "...' (100009 bytes)"},
        {"a long name, shown in part", R"({"gauges": [{"name": ")" + std::string(100000, 'z') + R"(", "x": 0, "y": 0}]})",
         "gauges[0]: unknown gauge '" + std::string(40, 'z') + "...' (100000 bytes)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::filesystem::path file = row.file.empty() ? write(row.text) : row.file;
        const std::string message = refusal_of([&] { read_panel_layout(file); });
        // The message must open with the full path. Rows whose text begins with "layout.json: "
        // also pin that the item follows the path directly, with nothing in between.
        EXPECT_TRUE(message.starts_with(file.string() + ": ")) << message;
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
        // Some rows feed in 100000 characters, of which the message may quote about 40. The limit
        // covers the whole message, the path included.
        EXPECT_LT(message.size(), 400u) << "a value is shown in part";
    }
}

TEST_F(LayoutFile, AGaugeOffThePanelOverAnotherOrMissingIsRefused) {
    const std::vector<GaugeBox> gauges = {{"qthr1", {193, 167}}, {"qcdu", {310, 288}}};
    // These files read without complaint; their mistakes show only against the sizes of the
    // panel's gauges. For example, 193 + 310 = 503 passes a width of 500, and qcdu at scale 1.5
    // fits across (200 + 465 of 700) but not down (432 of 400).
    struct Row {
        const char* what;
        // The overlap rows are close calls: at (192, 166) qcdu shares a single pixel with the 193
        // x 167 qthr1, and qthr1 reaches qcdu at x 300 only because scale 2 makes it 386 wide.
        std::string text;
        std::string message;
    } rows[] = {
        {"off the panel given", R"({"panel": {"width": 500, "height": 300},
            "gauges": [{"name": "qthr1", "x": 0, "y": 0}, {"name": "qcdu", "x": 193, "y": 0}]})",
         "gauges[1] (qcdu): falls off the panel: its 310 x 288 box at (193, 0) reaches past the panel's 500 x 300"},
        {"off the largest panel", R"({"gauges": [{"name": "qthr1", "x": 0, "y": 4000}, {"name": "qcdu", "x": 200, "y": 0}]})",
         "gauges[0] (qthr1): falls off the panel: its 193 x 167 box at (0, 4000) reaches past the panel's 4096 x 4096 (the largest panel)"},
        {"scaled off the panel", R"({"panel": {"width": 700, "height": 400},
            "gauges": [{"name": "qthr1", "x": 0, "y": 0}, {"name": "qcdu", "x": 200, "y": 0, "scale": 1.5}]})",
         "gauges[1] (qcdu): falls off the panel: its 465 x 432 box"},
        {"over another", R"({"gauges": [{"name": "qthr1", "x": 0, "y": 0}, {"name": "qcdu", "x": 192, "y": 166}]})",
         "gauges[1] (qcdu): overlaps gauges[0] (qthr1)"},
        {"over another at its scale", R"({"gauges": [{"name": "qcdu", "x": 300, "y": 0}, {"name": "qthr1", "x": 0, "y": 0, "scale": 2}]})",
         "overlaps"},
        {"a gauge of the panel left out", R"({"gauges": [{"name": "qthr1", "x": 0, "y": 0}]})",
         "places no qcdu, which is on the panel"},
        {"a gauge not on the panel", R"({"gauges": [{"name": "qthr1", "x": 0, "y": 0}, {"name": "qcdu", "x": 200, "y": 0},
            {"name": "qNavdsp", "x": 600, "y": 0}]})",
         "gauges[2] (qNavdsp): this gauge is not on the panel"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::filesystem::path file = write(row.text);
        // Read outside refusal_of, so that a refusal by the reader fails the test instead of
        // passing for one by lay_out_panel.
        const PanelLayoutFile layout = read_panel_layout(file);
        const std::string message = refusal_of([&] { lay_out_panel(gauges, layout); });
        // lay_out_panel is given no path, so the layout read must carry its file's name for the
        // message to begin with it.
        EXPECT_TRUE(message.starts_with(file.string() + ": ")) << message;
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace panelhost
