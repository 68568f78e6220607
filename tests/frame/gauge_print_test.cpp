// Every string element of every gauge prints its text on every call, into
// the buffer the panel gave it, whether or not its value changed: the
// buffer is the panel's, and nothing else leaves a text in it.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "panel_fixture.h"

namespace {

using panelhost::ElementState;

class GaugePrint : public paneltest::PanelTest {
protected:
    // The panel in cruise: every gauge powered, every display on a page or
    // mode that shows numbers.
    void SetUp() override {
        load(panelhost::default_panel_order());
        const std::pair<const char*, int32_t> switches[] = {{"power", 1}, {"irs", 3}, {"navaid", 1}, {"rangeb", 2},
                                                            {"mfd", 2},   {"crz", 1}, {"groundspeed", 280}};
        for (const auto& [name, value] : switches) set_switch(name, value);
        const std::pair<int32_t, double> tokens[] = {
            {token_number("eng1_epr"), 1.21},   {token_number("eng2_epr"), 1.19},
            {token_number("eng1_running"), 20}, {token_number("eng2_running"), 20},
            {token_number("altitude"), 9000},   {token_number("heading"), 95.4},
            {token_number("nav1_dme"), 12.3},   {token_number("wind_speed"), 30},
        };
        for (const auto& [token, value] : tokens) set(token, value);
        panel_->tokens().set_text(token_number("waypoint_id"), "WPT01");
        cycle(2);
    }

    // Every string element of the panel, with the gauge it belongs to.
    std::vector<std::pair<int, const ElementState*>> strings() const {
        std::vector<std::pair<int, const ElementState*>> all;
        for (int g = 0; g < panel_->gauge_count(); ++g)
            for (const ElementState& state : panel_->elements(g))
                if (state.kind == ELEMENT_TYPE_STRING) all.emplace_back(g, &state);
        return all;
    }
};

TEST_F(GaugePrint, EveryStringPrintsAgainWithNothingChanged) {
    const auto all = strings();
    ASSERT_FALSE(all.empty());
    std::vector<std::string> before;
    for (const auto& [gauge, state] : all) {
        ASSERT_NE(state->text, nullptr);
        before.emplace_back(state->text);
        EXPECT_FALSE(before.back().empty()) << panel_->gauge(gauge).name() << " string printed nothing";
        std::strcpy(state->text, "mark");
    }
    cycle();
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(std::string(all[i].second->text), before[i])
            << panel_->gauge(all[i].first).name() << ": the same value's text was not printed again";
}

}  // namespace
