// The EPR gauges, driven through the panel host as the panel would.
#include <cmath>

#include "panel_fixture.h"
#include "token_catalogue.h"

namespace {

using paneltest::PanelTest;

// These follow the order of the gauge's element chain with the dial as 1, so inserting or moving
// an element there means renumbering here.
constexpr int READOUT = 2, NEEDLE = 3, MARKER = 4, COVER = 5;

constexpr int32_t ENG1_EPR = token_number("eng1_epr"), ENG1_RUNNING = token_number("eng1_running");
constexpr int32_t ENG2_EPR = token_number("eng2_epr"), ENG2_RUNNING = token_number("eng2_running");

// The tokens of one gauge's engine beside those of the opposite engine, so that a test can disturb
// the other side and look for leaks.
struct Engine {
    const char* gauge;
    int32_t epr_token;
    int32_t running_token;
    int32_t other_epr_token;
    int32_t other_running_token;
};
const Engine engines[] = {{"qthr1", ENG1_EPR, ENG1_RUNNING, ENG2_EPR, ENG2_RUNNING},
                            {"qthr2", ENG2_EPR, ENG2_RUNNING, ENG1_EPR, ENG1_RUNNING}};

class ThrustTest : public PanelTest {
protected:
    // The first cycle's pre-draw stores the start values over the first
    // update; from the second cycle on the display follows the tokens.
    void SetUp() override {
        load({"qthr1", "qthr2"});
        cycle();
    }
    // Sets both tokens before the single cycle, whose pre-update refreshes them together. The
    // other engine's tokens keep whatever an earlier call left.
    void run(const Engine& e, double epr, double running) {
        set(e.epr_token, epr);
        set(e.running_token, running);
        cycle();
    }
};

TEST_F(ThrustTest, ReadoutIsUnclampedWhileTheNeedleClamps) {
    struct Case {
        double epr_token;
        const char* text;
        double readout;
        double needle;
    };
    // The gauge multiplies the token by 1.1 and stores a float, so computed results are compared
    // with a widened float: 1.2 gives double(1.32f), not 1.32. The needle's end stops are double
    // constants, hence plain 1.8 and 1.0: token 2.0 reads 2.20 with the needle held at 1.8, and
    // 0.5 reads 0.55 with the needle raised to 1.0.
    const Case cases[] = {
        {1.2, "1.32", double(1.32f), double(1.32f)},
        {2.0, "2.20", double(2.2f), 1.8},
        {0.0, "0.00", 0.0, 1.0},
        {0.5, "0.55", double(0.55f), 1.0},
    };
    for (const Engine& e : engines) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(e.gauge) + " epr token " + std::to_string(c.epr_token));
            run(e, c.epr_token, 50);
            EXPECT_EQ(text(e.gauge, READOUT), c.text);
            EXPECT_EQ(value(e.gauge, READOUT), c.readout);
            EXPECT_EQ(value(e.gauge, NEEDLE), c.needle);
        }
    }
}

TEST_F(ThrustTest, NeedleAndReadoutShowOnlyWhileTheEngineRunsAboveTen) {
    struct Case {
        double running;
        bool shown;
    };
    // The threshold is strict, so 10 itself hides. 10.0000001 would round to 10 as a float, so
    // that row also proves the token is compared as a double. NAN hides because a comparison with
    // it is false.
    const Case cases[] = {{0, false}, {10, false}, {10.0000001, true}, {10.5, true}, {-20, false}, {NAN, false}};
    for (const Engine& e : engines) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(e.gauge) + " running " + std::to_string(c.running));
            run(e, 1.2, c.running);
            EXPECT_EQ(hidden(e.gauge, NEEDLE), !c.shown);
            EXPECT_EQ(hidden(e.gauge, READOUT), !c.shown);
            EXPECT_EQ(text(e.gauge, READOUT), "1.32") << "a hidden readout still writes its text";
            EXPECT_FALSE(hidden(e.gauge, MARKER));
            // With the hidden bit masked out, the remaining flags must be the defaults, which
            // shows that hiding and showing touch no other bit.
            EXPECT_EQ(flags(e.gauge, NEEDLE) & ~IMAGE_FLAG_HIDDEN, IMAGE_FLAGS_DEFAULT);
        }
    }
}

TEST_F(ThrustTest, EachGaugeReadsOnlyItsOwnEngine) {
    for (const Engine& e : engines) {
        SCOPED_TRACE(e.gauge);
        run(e, 1.2, 50);
        const std::string before = text(e.gauge, READOUT);
        const bool hidden_before = hidden(e.gauge, NEEDLE);
        // The other engine runs at 99 with EPR 0.0 and stands still with 1.7 and 3.0. A gauge
        // reading the wrong tokens would show 0.00, 1.87 or 3.30 instead of 1.32, or hide its
        // needle.
        for (double other : {0.0, 1.7, 3.0}) {
            set(e.other_epr_token, other);
            set(e.other_running_token, other > 1 ? 0 : 99);
            cycle();
            EXPECT_EQ(text(e.gauge, READOUT), before);
            EXPECT_EQ(hidden(e.gauge, NEEDLE), hidden_before);
        }
    }
}

TEST_F(ThrustTest, LimitFollowsTheLastSetRatingInOrderTogaConClbCrz) {
    struct Case {
        int32_t toga, con, clb, crz;
        double limit;
    };
    // The rows run in order on one panel, and the limit carries over from row to row. The last two
    // rows set no rating and expect the 1.38 left by the row before them, so they can't be moved
    // on their own. With toga and crz both set, 1.46 is stored first and then replaced by 1.34.
    const Case cases[] = {
        {1, 0, 0, 0, double(1.46f)}, {0, 1, 0, 0, double(1.44f)}, {0, 0, 1, 0, double(1.38f)},
        {0, 0, 0, 1, double(1.34f)}, {1, 0, 0, 1, double(1.34f)}, {1, 1, 0, 0, double(1.44f)},
        {1, 1, 1, 0, double(1.38f)}, {2, 0, 0, 0, double(1.38f)},  // 2 is not set: the last limit stays
        {0, 0, 0, 0, double(1.38f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.toga << c.con << c.clb << c.crz);
        set_switch("toga", c.toga);
        set_switch("con", c.con);
        set_switch("clb", c.clb);
        set_switch("crz", c.crz);
        cycle();
        for (const Engine& e : engines) EXPECT_EQ(value(e.gauge, MARKER), c.limit) << e.gauge;
    }
}

TEST_F(ThrustTest, MarkerStandsAtTheStartLimitWhenNoRatingWasEverSet) {
    // SetUp's cycle stored 1.3, and with every switch at 0 no later pre-update replaces it. None
    // of the four ratings has that limit, so a stray rating would show.
    cycle(5);
    for (const Engine& e : engines) EXPECT_EQ(value(e.gauge, MARKER), double(1.3f)) << e.gauge;
}

TEST_F(ThrustTest, CoverStateFollowsPower) {
    // The 2 must arrive as 2: the cover takes the switch's number as its state, where a rating
    // switch counts only as set or not set.
    for (int32_t power : {0, 1, 2, 0, 1}) {
        set_switch("power", power);
        cycle();
        for (const Engine& e : engines) EXPECT_EQ(value(e.gauge, COVER), power) << e.gauge;
    }
}

// The first pre-draw stores the start values once, over whatever the
// pre-updates before it computed; later pre-draws leave everything alone.
TEST_F(ThrustTest, FirstPreDrawStoresStartValuesOnce) {
    // SetUp's cycle has already spent the first pre-draw, so a fresh panel is loaded and its
    // services are called one by one.
    load({"qthr1"});
    const int g = gauge("qthr1");
    set(ENG1_EPR, 1.2);
    set(ENG1_RUNNING, 50);
    set_switch("clb", 1);
    set_switch("power", 1);
    panel().call_service(g, PANEL_SERVICE_PRE_UPDATE);
    // A service call changes only the gauge's own variables; walking the elements runs their
    // callbacks, and value() reads the results of that walk.
    panel().walk_elements(g);
    EXPECT_EQ(value("qthr1", READOUT), double(1.32f)) << "a pre-update before the first draw computes normally";
    EXPECT_EQ(value("qthr1", MARKER), double(1.38f));

    // The clb and power switches are still 1 here, so the values below can come only from the
    // stored start values.
    panel().call_service(g, PANEL_SERVICE_PRE_DRAW);
    panel().walk_elements(g);
    EXPECT_EQ(value("qthr1", READOUT), 0.0);
    EXPECT_EQ(value("qthr1", MARKER), double(1.3f));
    EXPECT_EQ(value("qthr1", COVER), 0.0);

    panel().call_service(g, PANEL_SERVICE_PRE_UPDATE);
    // The pre-update just before has recomputed 1.32, 1.38 and 1; repeated pre-draws must not put
    // the start values back.
    for (int i = 0; i < 3; ++i) panel().call_service(g, PANEL_SERVICE_PRE_DRAW);
    panel().walk_elements(g);
    EXPECT_EQ(value("qthr1", READOUT), double(1.32f));
    EXPECT_EQ(value("qthr1", MARKER), double(1.38f));
    EXPECT_EQ(value("qthr1", COVER), 1.0);
}

TEST_F(ThrustTest, ServiceIdsOtherThanInitializeUpdateAndDrawChangeNothing) {
    const int g = gauge("qthr1");
    set(ENG1_EPR, 1.2);
    set(ENG1_RUNNING, 50);
    cycle();
    set(ENG1_EPR, 1.6);
    set_switch("crz", 1);
    set_switch("power", 1);
    // From 0 to 14 the list leaves out 4, 6 and 10, the ids that do work. If another id triggered
    // an update, the pending inputs would show as 1.76 on the readout, 1.34 on the marker and 1 on
    // the cover. The negative and extreme ids would fall outside any table indexed by id.
    for (int32_t id : {0, 1, 2, 3, 5, 7, 8, 9, 11, 12, 13, 14, 100, -1, INT32_MAX, INT32_MIN})
        panel().call_service(g, id);
    panel().walk_elements(g);
    EXPECT_EQ(text("qthr1", READOUT), "1.32");
    EXPECT_EQ(value("qthr1", MARKER), double(1.3f));
    EXPECT_EQ(value("qthr1", COVER), 0.0);
}

// A panel whose switches nobody publishes: every binding reads 0, so the
// gauge is unpowered and keeps its start limit.
TEST_F(ThrustTest, UnpublishedSwitchesReadZero) {
    load({"qthr1"}, {});
    // Takes the first pre-draw of the reloaded panel, as SetUp does, so that the two cycles
    // further down show the tokens.
    cycle();
    EXPECT_FALSE(panel().registry().is_published("power"));
    set(ENG1_EPR, 1.2);
    set(ENG1_RUNNING, 50);
    cycle(2);
    EXPECT_EQ(value("qthr1", COVER), 0.0);
    EXPECT_EQ(value("qthr1", MARKER), double(1.3f));
    EXPECT_EQ(text("qthr1", READOUT), "1.32");
}

}  // namespace
