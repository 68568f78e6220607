// `panelhost render` as a user runs it.
#include <gtest/gtest.h>

#include "render_support.h"

namespace panelhost {
namespace {

using paneltest::run_panelhost;

// Each test gets its own folder and trace from SetUp, which runs before every TEST_F, so a test
// may rewrite trace_ without touching the others.
class RenderCommand : public testing::Test {
protected:
    void SetUp() override {
        dir_ = paneltest::scratch_dir();
        trace_ = dir_ / "trace.csv";
        // A header and three rows make three cycles. The tests rely on that count: --cycle 3 is
        // the last that renders and --cycle 4 must fail.
        paneltest::write_file(trace_, "eng1_epr,eng1_running,altitude,power,clb\n1.2,20,12340,1,1\n,,12400,,\n,,12500,,\n");
    }
    std::filesystem::path dir_, trace_;
};

// A gauge's picture is its own size times --scale: qheightind comes out 518 pixels wide at scale
// 2, so 259 at scale 1.
TEST_F(RenderCommand, DrawsThePanelOrOneGaugeAtTheScaleAsked) {
    struct Row {
        std::vector<std::string> extra;
        int width, height;   // 0: the panel's size
    } rows[] = {
        {{}, 0, 0},
        {{"--gauge", "qthr1"}, 193, 167},
        {{"--gauge", "qheightind", "--scale", "2"}, 518, 518},
        {{"--gauge", "qNavdsp", "--scale", "0.5"}, 90, 106},
    };
    for (const Row& row : rows) {
        const std::filesystem::path out = dir_ / "out.png";
        std::vector<std::string> args = {"render", trace_.string(), "--cycle", "3", "--out", out.string()};
        args.insert(args.end(), row.extra.begin(), row.extra.end());
        SCOPED_TRACE(testing::PrintToString(row.extra));
        const auto result = run_panelhost(args);
        // ASSERT rather than EXPECT, since read_png below needs the file that a failed run would
        // not have written.
        ASSERT_EQ(result.status, 0) << result.err;
        const Image image = read_png(out);
        // The panel's exact size is not pinned here, only that it is larger than 500 pixels each
        // way.
        if (row.width) {
            EXPECT_EQ(image.width, row.width);
            EXPECT_EQ(image.height, row.height);
        } else {
            EXPECT_GT(image.width, 500);
            EXPECT_GT(image.height, 500);
        }
        // Removed so that the next row cannot pass on this row's picture.
        std::filesystem::remove(out);
    }
}

TEST_F(RenderCommand, ErrorsStopWithAMessageAndLeaveNoFile) {
    const std::filesystem::path empty_art = dir_ / "no_art";
    // The folder exists but holds no bitmaps, so the error comes from the absent artwork files and
    // not from an absent folder.
    std::filesystem::create_directories(empty_art);
    // A copy of the art with the EPR dial cut short.
    const std::filesystem::path cut_art = dir_ / "cut_art";
    // Recursive because the bitmaps lie in one subfolder per gauge; working on a copy keeps the
    // real artwork whole for the other tests.
    std::filesystem::copy(PANEL_ART_DIR, cut_art, std::filesystem::copy_options::recursive);
    const std::filesystem::path dial = cut_art / "qthr1" / "0x1600.bmp";
    // Keeps the first 100 bytes, so the file is still found but ends early. The message has to
    // give its path.
    std::filesystem::resize_file(dial, 100);
    // Writes a layout into the test's folder and returns its full path, ready to follow --layout.
    const auto layout = [&](const std::string& name, const std::string& text) {
        paneltest::write_file(dir_ / name, text);
        return (dir_ / name).string();
    };
    const std::string bad_json = layout("bad.json", "{\"gauges\": [\n\n  {\"name\": \"qcdu\" \"x\": 0}]}");
    const std::string unknown = layout("unknown.json", R"({"gauges": [{"name": "qradar", "x": 0, "y": 0}]})");
    // qthr1 starts at (300, 280), still within qcdu placed at the origin; the message blames the
    // later entry, gauges[1], and names the earlier one.
    const std::string overlap =
        layout("overlap.json", R"({"gauges": [{"name": "qcdu", "x": 0, "y": 0}, {"name": "qthr1", "x": 300, "y": 280}]})");
    struct Row {
        const char* what;
        std::vector<std::string> extra;
        // Only a part of the error output: the test searches for it, so text around it may change
        // freely.
        std::string message;
    } rows[] = {
        {"cycle beyond the trace", {"--cycle", "4"}, "cycle 4 is beyond the trace, which has 3 cycles"},
        {"bad art", {"--cycle", "1", "--art", empty_art.string()}, "missing"},
        {"truncated bitmap", {"--cycle", "1", "--art", cut_art.string()}, dial.string()},
        {"unknown gauge", {"--cycle", "1", "--gauge", "qradar"}, "no gauge named qradar"},
        {"layout missing", {"--cycle", "1", "--layout", unknown + ".missing"}, "unknown.json.missing: no such layout file"},
        {"layout not JSON", {"--cycle", "1", "--layout", bad_json}, "bad.json: not JSON: parse error at line 3"},
        {"layout of an unknown gauge", {"--cycle", "1", "--layout", unknown}, "unknown.json: gauges[0]: unknown gauge 'qradar'"},
        {"layout of overlapping gauges", {"--cycle", "1", "--layout", overlap},
         "overlap.json: gauges[1] (qthr1): overlaps gauges[0] (qcdu)"},
        {"gauge not in the layout", {"--cycle", "1", "--layout", overlap, "--gauge", "qNavdsp"}, "no gauge named qNavdsp"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::filesystem::path out = dir_ / "out.png";
        std::vector<std::string> args = {"render", trace_.string(), "--out", out.string()};
        args.insert(args.end(), row.extra.begin(), row.extra.end());
        const auto result = run_panelhost(args);
        // Each refusal must exit with 2, so a crash or another failure code does not count as a
        // proper error.
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(out));
        // No half-written picture may stay behind either. The search covers the whole path, so
        // dir_ itself must not contain "partial".
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            EXPECT_EQ(entry.path().string().find("partial"), std::string::npos) << entry.path();
    }
}

// The layout's gauges, where it puts them; the example file is the
// built-in panel to the byte.
TEST_F(RenderCommand, ALayoutFileChoosesPlacesAndScalesTheGauges) {
    const std::filesystem::path layout = dir_ / "layout.json";
    // At scale 2 qthr1 takes 386 x 334 pixels, which fits the 420 x 340 panel.
    paneltest::write_file(layout, R"({"panel": {"width": 420, "height": 340}, "gauges": [
        {"name": "qthr1", "x": 0, "y": 0, "scale": 2}]})");
    // Renders cycle 3 to a file of the given name and returns its path. EXPECT is used because
    // ASSERT cannot return from a lambda that yields a value.
    const auto draw = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args = {"render", trace_.string(), "--cycle", "3", "--out", (dir_ / name).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto result = run_panelhost(args);
        EXPECT_EQ(result.status, 0) << result.err;
        return dir_ / name;
    };
    const Image placed = read_png(draw("placed.png", {"--layout", layout.string()}));
    EXPECT_EQ(placed.width, 420);
    EXPECT_EQ(placed.height, 340);
    // --scale acts on the whole panel, on top of the gauge's own scale in the layout: 420 * 0.5 =
    // 210.
    const Image half = read_png(draw("half.png", {"--layout", layout.string(), "--scale", "0.5"}));
    EXPECT_EQ(half.width, 210);
    // The gauge alone keeps its own size.
    const Image alone = read_png(draw("alone.png", {"--layout", layout.string(), "--gauge", "qthr1"}));
    // 193 and not 386: the layout's scale of 2 does not apply when the gauge is drawn by itself.
    EXPECT_EQ(alone.width, 193);

    const std::string example = (paneltest::source_dir() / "scenarios" / "panel-layout.json").string();
    // The two pictures need different names, as both must exist when their bytes are compared.
    // Without extra arguments the built-in panel is drawn.
    EXPECT_EQ(paneltest::read_file(draw("example.png", {"--layout", example})),
              paneltest::read_file(draw("built-in.png", {})));
}

TEST_F(RenderCommand, APictureNamedOtherThanPngIsRefused) {
    // Only the last extension counts, so ".PNG.gif" is refused, as is a name with no extension.
    for (const char* name : {"out.jpg", "out.PNG.gif", "out"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path out = dir_ / name;
        const auto result = run_panelhost({"render", trace_.string(), "--cycle", "1", "--out", out.string()});
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find("name a .png file"), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // The extension's case does not matter.
    const auto upper = run_panelhost({"render", trace_.string(), "--cycle", "1", "--out", (dir_ / "OUT.PNG").string()});
    EXPECT_EQ(upper.status, 0) << upper.err;
}

TEST_F(RenderCommand, OneCycleIsCountedInTheSingular) {
    // One data row, so cycle 2 is already past the end.
    paneltest::write_file(trace_, "0x4a\n100\n");
    const auto result =
        run_panelhost({"render", trace_.string(), "--cycle", "2", "--out", (dir_ / "out.png").string()});
    EXPECT_EQ(result.status, 2);
    // The newline right after "cycle" is what rules out "1 cycles".
    EXPECT_NE(result.err.find("which has 1 cycle\n"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace panelhost
