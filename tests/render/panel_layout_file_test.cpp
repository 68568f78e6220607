// Panel layout files: read and checked, each gauge drawn and clicked where
// the file puts it, at its scale; the example file is the built-in layout.
#include <gtest/gtest.h>

#include "host_error.h"
#include "panel_layout.h"
#include "render_support.h"

namespace panelhost {
namespace {

std::filesystem::path example_layout() { return paneltest::source_dir() / "scenarios" / "panel-layout.json"; }

// The HostError's message that `step` throws, or a failure.
template <typename Step>
std::string refusal_of(Step&& step) {
    try {
        step();
    } catch (const HostError& e) {
        return e.what();
    }
    ADD_FAILURE() << "nothing refused";
    return "";
}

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
    const std::vector<GaugeBox> gauges = {{"qthr1", {193, 167}}, {"qcdu", {310, 288}}};
    // Boxes of fractional size end on the next whole pixel; boxes may touch.
    const PanelLayout layout = lay_out_panel(gauges, read_panel_layout(write(R"({"gauges": [
        {"name": "qcdu", "x": 97, "y": 0},
        {"name": "qthr1", "x": 0, "y": 10, "scale": 0.5}]})")));
    ASSERT_EQ(layout.places.size(), 2u);
    EXPECT_EQ(layout.places[0].origin.x, 0);
    EXPECT_EQ(layout.places[0].origin.y, 10);
    EXPECT_EQ(layout.places[0].scale, 0.5);
    EXPECT_EQ(layout.places[1].origin.x, 97);
    EXPECT_EQ(layout.places[1].scale, 1.0);
    // Without a size of its own the panel ends a margin beyond its gauges.
    EXPECT_EQ(layout.size.x, 97 + 310 + PANEL_MARGIN);
    EXPECT_EQ(layout.size.y, 288 + PANEL_MARGIN);
    EXPECT_EQ(placed_size({193, 167}, 0.5).x, 97);
    EXPECT_EQ(placed_size({193, 167}, 0.5).y, 84);
    EXPECT_EQ(placed_size({180, 212}, 1.2).x, 216);

    const PanelLayout sized = lay_out_panel(gauges, read_panel_layout(write(R"({"panel": {"width": 900, "height": 400},
        "gauges": [{"name": "qthr1", "x": 0, "y": 0}, {"name": "qcdu", "x": 590, "y": 112}]})")));
    EXPECT_EQ(sized.size.x, 900);
    EXPECT_EQ(sized.size.y, 400);
}

TEST_F(LayoutFile, EveryMistakeIsRefusedNamingTheFileAndTheItem) {
    const std::filesystem::path folder = dir_ / "a folder";
    std::filesystem::create_directories(folder);
    const std::string two = R"({"name": "qthr1", "x": 0, "y": 0}, {"name": "qcdu", "x": 200, "y": 0})";
    struct Row {
        const char* what;
        std::string text;   // the file's text (none: `file` as it is)
        std::string message;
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
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::filesystem::path file = row.file.empty() ? write(row.text) : row.file;
        const std::string message = refusal_of([&] { read_panel_layout(file); });
        EXPECT_TRUE(message.starts_with(file.string() + ": ")) << message;
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
    }
}

TEST_F(LayoutFile, AGaugeOffThePanelOverAnotherOrMissingIsRefused) {
    const std::vector<GaugeBox> gauges = {{"qthr1", {193, 167}}, {"qcdu", {310, 288}}};
    struct Row {
        const char* what;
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
        const PanelLayoutFile layout = read_panel_layout(file);
        const std::string message = refusal_of([&] { lay_out_panel(gauges, layout); });
        EXPECT_TRUE(message.starts_with(file.string() + ": ")) << message;
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
    }
}

int channel_distance(uint32_t a, uint32_t b) {
    int largest = 0;
    for (int shift : {0, 8, 16}) largest = std::max(largest, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return largest;
}

class LayoutPicture : public paneltest::PanelTest {
protected:
    // The panel powered, engine 1 running, the altimeter off zero.
    void bring_up(const std::vector<std::string>& gauges) {
        load(gauges);
        set_switch("power", 1);
        set(token_number("eng1_epr"), 1.2);
        set(token_number("eng1_running"), 20);
        set(token_number("altitude"), 12340);
        cycle(2);
    }
};

TEST_F(LayoutPicture, TheExampleFileDrawsTheBuiltInPanel) {
    const PanelLayoutFile example = read_panel_layout(example_layout());
    bring_up(example.gauge_names());
    const PanelRenderer built_in(panel(), paneltest::art_dir());
    const PanelRenderer from_file(panel(), paneltest::art_dir(), example);
    EXPECT_EQ(from_file.panel_size().x, built_in.panel_size().x);
    EXPECT_EQ(from_file.panel_size().y, built_in.panel_size().y);
    for (double scale : {1.0, 2.0, 1.5}) {
        SCOPED_TRACE(scale);
        EXPECT_TRUE(from_file.render_panel(scale).pixels == built_in.render_panel(scale).pixels);
    }
}

// Each gauge shows in the panel at its place as it is drawn alone at its
// scale (times the picture's); a gauge drawn again after a change gives the
// picture drawn whole.
TEST_F(LayoutPicture, EachGaugeIsDrawnAtItsPlaceAndScale) {
    bring_up({"qthr1", "qheightind", "qNavdsp"});
    const std::filesystem::path file = paneltest::scratch_dir() / "layout.json";
    paneltest::write_file(file, R"({"gauges": [
        {"name": "qthr1", "x": 16, "y": 16, "scale": 2},
        {"name": "qheightind", "x": 420, "y": 16, "scale": 0.5},
        {"name": "qNavdsp", "x": 420, "y": 160}]})");
    const PanelLayoutFile layout = read_panel_layout(file);
    const PanelRenderer renderer(panel(), paneltest::art_dir(), layout);
    EXPECT_EQ(renderer.gauge_box(0).x, 386);
    EXPECT_EQ(renderer.gauge_box(1).x, 130);
    EXPECT_EQ(renderer.panel_size().x, 420 + 180 + PANEL_MARGIN);
    EXPECT_EQ(renderer.panel_size().y, 160 + 212 + PANEL_MARGIN);
    for (double picture_scale : {1.0, 2.0}) {
        SCOPED_TRACE(picture_scale);
        const Image whole = renderer.render_panel(picture_scale);
        for (int g = 0; g < panel().gauge_count(); ++g) {
            SCOPED_TRACE(panel().gauge(g).name());
            const Image alone = renderer.render_gauge(g, renderer.gauge_scale(g) * picture_scale);
            const PIXPOINT o = renderer.gauge_origin(g);
            const int ox = int(o.x * picture_scale), oy = int(o.y * picture_scale);
            long compared = 0, different = 0;
            for (int y = 0; y < alone.height; ++y)
                for (int x = 0; x < alone.width; ++x) {
                    if (rendertest::alpha_at(alone, x, y) != 255) continue;   // the panel shows through there
                    ++compared;
                    if (channel_distance(rendertest::rgb_at(alone, x, y), rendertest::rgb_at(whole, ox + x, oy + y)) > 3)
                        ++different;
                }
            EXPECT_GT(compared, alone.width * alone.height / 4);
            EXPECT_EQ(different, 0);
        }
    }
    for (double picture_scale : {1.0, 2.0}) {
        SCOPED_TRACE(picture_scale);
        renderer.render_panel(picture_scale);
        set(token_number("eng1_epr"), 1.5 + picture_scale / 10);
        set(token_number("altitude"), 15000 + picture_scale);
        cycle(1);
        // A renderer of its own draws everything once on a bare panel.
        const Image kept = renderer.render_panel(picture_scale);
        const PanelRenderer fresh(panel(), paneltest::art_dir(), layout);
        EXPECT_TRUE(kept.pixels == fresh.render_panel(picture_scale).pixels);
    }
}

}  // namespace
}  // namespace panelhost
