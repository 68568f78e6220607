// The picture of the whole panel: where the gauges sit and that each is
// drawn there as it is drawn alone, in the built-in arrangement and at the
// places and scales of a layout file.
#include <gtest/gtest.h>

#include <cmath>

#include "panel_layout.h"
#include "render_support.h"

namespace panelhost {
namespace {

bool overlap(PIXPOINT a, PIXPOINT as, PIXPOINT b, PIXPOINT bs) {
    return a.x < b.x + bs.x && b.x < a.x + as.x && a.y < b.y + bs.y && b.y < a.y + as.y;
}

void expect_laid_out_apart(const std::vector<GaugeBox>& gauges, const PanelLayout& layout) {
    ASSERT_EQ(layout.places.size(), gauges.size());
    for (size_t i = 0; i < gauges.size(); ++i) {
        SCOPED_TRACE(gauges[i].name);
        const PIXPOINT o = layout.places[i].origin, s = gauges[i].size;
        EXPECT_EQ(layout.places[i].scale, 1.0);
        EXPECT_GE(o.x, PANEL_MARGIN);
        EXPECT_GE(o.y, PANEL_MARGIN);
        EXPECT_LE(o.x + s.x, layout.size.x - PANEL_MARGIN);
        EXPECT_LE(o.y + s.y, layout.size.y - PANEL_MARGIN);
        for (size_t j = i + 1; j < gauges.size(); ++j)
            EXPECT_FALSE(overlap(o, s, layout.places[j].origin, gauges[j].size)) << "overlaps " << gauges[j].name;
    }
}

TEST(PanelLayout, GaugesSitApartInsideThePanelInCockpitOrder) {
    const std::vector<GaugeBox> five = {{"qthr1", {193, 167}}, {"qthr2", {193, 167}}, {"qheightind", {259, 259}},
                                        {"qcdu", {310, 288}},   {"qNavdsp", {180, 212}}};
    const PanelLayout layout = lay_out_panel(five);
    expect_laid_out_apart(five, layout);
    std::vector<PIXPOINT> o;
    for (const GaugePlace& place : layout.places) o.push_back(place.origin);
    EXPECT_LT(o[4].x, o[2].x) << "the navigation display left of the altimeter";
    EXPECT_LT(o[2].x, o[0].x) << "the altimeter left of the EPR gauges";
    EXPECT_EQ(o[0].x, o[1].x) << "the EPR gauges stacked";
    EXPECT_LT(o[0].y, o[1].y) << "engine 1 above engine 2";
    for (int upper : {0, 1, 2, 4}) EXPECT_GT(o[3].y, o[upper].y) << "the speeds unit below the instruments";
}

TEST(PanelLayout, AnyChoiceOfGaugesIsLaidOut) {
    const std::vector<std::vector<GaugeBox>> panels = {
        {{"qthr1", {193, 167}}},
        {{"qcdu", {310, 288}}, {"qthr2", {193, 167}}},
        {{"qNavdsp", {180, 212}}, {"other", {50, 40}}, {"another", {30, 500}}},
    };
    for (const auto& gauges : panels) {
        SCOPED_TRACE(gauges.front().name);
        expect_laid_out_apart(gauges, lay_out_panel(gauges));
    }
}

int channel_distance(uint32_t a, uint32_t b) {
    int largest = 0;
    for (int shift : {0, 8, 16}) largest = std::max(largest, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return largest;
}

// A gauge drawn alone against the panel picture with the gauge's top left at
// (ox, oy): of its opaque pixels (elsewhere the panel shows through), how
// many differ. Filtering of turned bitmaps rounds a level or two
// differently at another offset.
struct Likeness {
    long compared = 0, different = 0;
};
Likeness compare_placed(const Image& alone, const Image& whole, int ox, int oy) {
    Likeness likeness;
    for (int y = 0; y < alone.height; ++y)
        for (int x = 0; x < alone.width; ++x) {
            if (rendertest::alpha_at(alone, x, y) != 255) continue;
            ++likeness.compared;
            if (channel_distance(rendertest::rgb_at(alone, x, y), rendertest::rgb_at(whole, ox + x, oy + y)) > 3)
                ++likeness.different;
        }
    return likeness;
}

class PanelPicture : public paneltest::PanelTest {
protected:
    // The panel powered, engine 1 running, the altimeter off zero.
    void bring_panel_up(const std::vector<std::string>& gauges = default_panel_order()) {
        load(gauges);
        set_switch("power", 1);
        set(token_number("eng1_epr"), 1.2);
        set(token_number("eng1_running"), 20);
        set(token_number("altitude"), 12340);
        cycle(2);
    }
};

TEST_F(PanelPicture, EachGaugeAppearsAtItsOriginAsItIsDrawnAlone) {
    bring_panel_up();
    const PanelRenderer renderer(panel(), paneltest::art_dir());
    const Image whole = renderer.render_panel();
    EXPECT_EQ(whole.width, renderer.panel_size().x);
    EXPECT_EQ(whole.height, renderer.panel_size().y);
    for (int g = 0; g < panel().gauge_count(); ++g) {
        SCOPED_TRACE(panel().gauge(g).name());
        const Image alone = renderer.render_gauge(g);
        const PIXPOINT o = renderer.gauge_origin(g);
        const Likeness likeness = compare_placed(alone, whole, o.x, o.y);
        EXPECT_GT(likeness.compared, alone.width * alone.height / 4);
        EXPECT_EQ(likeness.different, 0);
    }
    const Image half = renderer.render_panel(0.5);
    EXPECT_EQ(half.width, (whole.width + 1) / 2);
}

// A gauge's kept picture is reused only while its elements give what they
// gave when it was drawn: after a change the picture is the one drawn whole,
// and only the changed gauge's box differs from before.
TEST_F(PanelPicture, OnlyChangedGaugesAreDrawnAgainAndTheResultIsTheWholeDrawing) {
    bring_panel_up();
    const PanelRenderer renderer(panel(), paneltest::art_dir());
    const Image before = renderer.render_panel();
    EXPECT_EQ(renderer.render_panel().pixels, before.pixels);
    set(token_number("eng1_epr"), 1.5);   // engine 1 only
    cycle(1);
    const Image kept = renderer.render_panel();
    renderer.discard_pictures();
    const Image whole = renderer.render_panel();
    EXPECT_EQ(kept.pixels, whole.pixels);
    const int changed = panel().gauge_index("qthr1");
    for (int g = 0; g < panel().gauge_count(); ++g) {
        SCOPED_TRACE(panel().gauge(g).name());
        const PIXPOINT o = renderer.gauge_origin(g), size = renderer.gauge_size(g);
        long different = 0;
        for (int y = o.y; y < o.y + size.y; ++y)
            for (int x = o.x; x < o.x + size.x; ++x)
                different += before.pixels[size_t(y) * size_t(before.width) + size_t(x)] !=
                             kept.pixels[size_t(y) * size_t(kept.width) + size_t(x)];
        if (g == changed)
            EXPECT_GT(different, 0);
        else
            EXPECT_EQ(different, 0);
    }
}

std::filesystem::path example_layout() { return paneltest::source_dir() / "scenarios" / "panel-layout.json"; }

TEST_F(PanelPicture, TheExampleFileDrawsTheBuiltInPanel) {
    const PanelLayoutFile example = read_panel_layout(example_layout());
    bring_panel_up(example.gauge_names());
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
TEST_F(PanelPicture, EachGaugeIsDrawnAtItsPlaceAndScale) {
    bring_panel_up({"qthr1", "qheightind", "qNavdsp"});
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
            const Likeness likeness = compare_placed(alone, whole, int(o.x * picture_scale), int(o.y * picture_scale));
            EXPECT_GT(likeness.compared, alone.width * alone.height / 4);
            EXPECT_EQ(likeness.different, 0);
            // The gauge's box, as the live bench sends it on its own, is the
            // panel picture's pixels there.
            const Image box = renderer.render_gauge_box(g, picture_scale);
            EXPECT_EQ(box.width, int(renderer.gauge_box(g).x * picture_scale));
            EXPECT_EQ(box.height, int(renderer.gauge_box(g).y * picture_scale));
            EXPECT_EQ(compare_placed(box, whole, int(o.x * picture_scale), int(o.y * picture_scale)).different, 0);
        }
    }
    // Drawn into a picture kept from before, the box is the one drawn
    // afresh: nothing it held shows through, at a fractional scale too.
    for (double picture_scale : {1.0, 2.0, 1.25}) {
        SCOPED_TRACE(picture_scale);
        for (int g = 0; g < panel().gauge_count(); ++g) {
            SCOPED_TRACE(panel().gauge(g).name());
            const Image fresh = renderer.render_gauge_box(g, picture_scale);
            Image kept{fresh.width, fresh.height, std::vector<uint32_t>(fresh.pixels.size(), 0x80FF00FFu)};
            renderer.render_gauge_box(g, picture_scale, kept);
            EXPECT_TRUE(kept.pixels == fresh.pixels);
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

// Turned needles and symbols are painted only where their content tiles land;
// the picture must be the one painted over each bitmap's whole turned box, at
// every angle (whole quarter turns included), in every display mode and at
// whole and fractional scales. The filter's fixed-point steps start afresh in
// each box, which moves an edge pixel by a level or two, never more.
TEST_F(PanelPicture, TurnedBitmapsPaintedByTilesGiveTheWholeBoxPicture) {
    load(default_panel_order());
    const std::pair<const char*, int32_t> switches[] = {{"power", 1}, {"irs", 3}, {"navaid", 1}, {"rangeb", 2}};
    for (const auto& [name, value] : switches) set_switch(name, value);
    const std::pair<int32_t, double> steady[] = {
        {token_number("eng1_running"), 20},       {token_number("eng2_running"), 20},
        {token_number("altimeter_available"), 1}, {token_number("nav1_signal"), 50},
        {token_number("nav2_signal"), 50},        {token_number("nav1_dme"), 10},
        {token_number("nav2_dme"), 15},           {token_number("wind_speed"), 30},
        {token_number("ias"), 250},               {token_number("ground_speed"), 200},
        {token_number("waypoint_distance"), 37000}, {token_number("selected_altitude"), 10000}};
    for (const auto& [token, value] : steady) set(token, value);
    const PanelRenderer renderer(panel(), paneltest::art_dir());
    const double headings[] = {0, 90, 37.3, 181.7, 270, 333.9};
    for (int mode = 0; mode < 4; ++mode)
        for (size_t i = 0; i < std::size(headings); ++i) {
            const double heading = headings[i];
            set_switch("mfd", mode);
            set(token_number("heading"), heading);
            set(token_number("selected_heading"), std::fmod(heading + 30 + 11.1 * double(i), 360));
            set(token_number("nav1_relative_bearing"), 30 - 17.3 * double(i));
            set(token_number("nav2_relative_bearing"), -40 + 23.9 * double(i));
            set(token_number("wind_direction"), 200 + 41.7 * double(i));
            set(token_number("eng1_epr"), 1.0 + 0.07 * double(i));
            set(token_number("altitude"), 9000 + 123.4 * double(i));
            cycle(2);
            for (const double scale : {1.0, 2.0, 1.5}) {
                SCOPED_TRACE("mode " + std::to_string(mode) + ", heading " + std::to_string(heading) + ", scale " +
                             std::to_string(scale));
                renderer.set_tiled_turns(true);
                const Image tiled = renderer.render_panel(scale);
                renderer.set_tiled_turns(false);
                const Image whole = renderer.render_panel(scale);
                ASSERT_EQ(tiled.pixels.size(), whole.pixels.size());
                int largest = 0;
                for (size_t p = 0; p < tiled.pixels.size(); ++p)
                    largest = std::max(largest, channel_distance(tiled.pixels[p], whole.pixels[p]));
                EXPECT_LE(largest, 2);
            }
        }
}

}  // namespace
}  // namespace panelhost
