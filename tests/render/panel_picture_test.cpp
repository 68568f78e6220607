// The picture of the whole panel: where the gauges sit and that each is
// drawn there as it is drawn alone.
#include <gtest/gtest.h>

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

class PanelPicture : public paneltest::PanelTest {
protected:
    // The whole panel powered, engine 1 running, the altimeter off zero.
    void bring_panel_up() {
        load(default_panel_order());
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
        long compared = 0, different = 0;
        for (int y = 0; y < alone.height; ++y)
            for (int x = 0; x < alone.width; ++x) {
                if (rendertest::alpha_at(alone, x, y) != 255) continue;   // the panel shows through there
                ++compared;
                // Filtering of turned bitmaps rounds a level or two differently at another offset.
                if (channel_distance(rendertest::rgb_at(alone, x, y), rendertest::rgb_at(whole, o.x + x, o.y + y)) > 3)
                    ++different;
            }
        EXPECT_GT(compared, alone.width * alone.height / 4);
        EXPECT_EQ(different, 0);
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

}  // namespace
}  // namespace panelhost
