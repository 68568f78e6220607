// Values by name on a panel of its own: read as a trace's columns are, set
// whole or not at all, and the source forms converted.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "feed.h"
#include "host_error.h"
#include "named_values.h"
#include "panel.h"
#include "panel_fixture.h"
#include "tokens.h"

namespace panelhost {
namespace {

// Runs the text-to-value helpers on tables of inputs, then sends lists of name and text pairs
// through a live panel. There a list is first read whole into a ValueSet and applied afterwards,
// so an item that can't be read leaves the panel as it was; the tests see this by looking at token
// values after a refusal. The reader and the setter outlast a single call, so a true heading or a
// variation given in one call counts in later calls of the same test, and the order of those calls
// matters.
constexpr int32_t ALTITUDE = token_number("altitude");
constexpr int32_t IAS = token_number("ias");
constexpr int32_t HEADING = token_number("heading");
constexpr int32_t NAV1_FREQUENCY = token_number("nav1_frequency");
constexpr int32_t NAV1_BEARING = token_number("nav1_relative_bearing");
constexpr int32_t MAGNETIC_VARIATION = token_number("magnetic_variation");

TEST(CompassDegrees, WrapsIntoACircleWithNorthAsZero) {
    const struct {
        double degrees, expected;
    } cases[] = {
        {0, 0},      {-0.0, 0},     {360, 0},         {-360, 0},    {720, 0},   {-1e-15, 0},   // what rounds to 360 is north
        {359.5, 359.5}, {-90, 270}, {725, 5},         {-720.25, 359.75}, {180, 180}, {1e-9, 1e-9},
    };
    // The tiny negative case is the hard one: doubles near 360 lie about 5.7e-14 apart, so -1e-15
    // + 360 rounds to exactly 360. A wrap that just adds a turn would return 360 there, outside
    // the half-open circle, where 0 is wanted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        const double wrapped = compass_degrees(c.degrees);
        EXPECT_DOUBLE_EQ(wrapped, c.expected);
        // EXPECT_DOUBLE_EQ holds 0.0 and -0.0 equal, so the sign has to be looked at on its own.
        EXPECT_FALSE(std::signbit(wrapped)) << "no -0 heading";
    }
}

TEST(PackedNavFrequency, PacksTheDigitsAfterTheLeadingOneToTheNearest10Khz) {
    // The frequency is rounded to hundredths first and ranged afterwards. 111.3 gives 11130, loses
    // its leading 1 and packs 1130 one digit to four bits, 0x1130. Rounding may carry: 109.996
    // becomes 110.00 and packs as 0x1000, while 199.996 becomes 200.00 and is refused although it
    // is below 200.
    const struct {
        double mhz;
        std::optional<int32_t> packed;
    } cases[] = {
        {111.3, 0x1130},  {108.0, 0x0800},   {117.95, 0x1795},  {111.304, 0x1130}, {111.296, 0x1130},
        {109.996, 0x1000}, {199.99, 0x9999}, {100.0, 0x0000},   {99.99, std::nullopt}, {199.996, std::nullopt},
        {200.0, std::nullopt}, {-111.3, std::nullopt}, {NAN, std::nullopt}, {INFINITY, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mhz);
        EXPECT_EQ(packed_nav_frequency(c.mhz), c.packed);
    }
}

TEST(FeedLines, SplitIntoPairsAtTheFirstEquals) {
    std::vector<NamedValue> values;
    std::string why;
    // Just the first equals sign splits an item, so 0x347 gets the text "A=B". A comma at either
    // end of a line makes an empty item, which is refused like one without an equals sign.
    ASSERT_TRUE(split_feed_line("altitude=12450.5,ias=251.3,0x347=A=B", values, why));
    EXPECT_EQ(values, (std::vector<NamedValue>{{"altitude", "12450.5"}, {"ias", "251.3"}, {"0x347", "A=B"}}));
    for (const char* line : {"altitude=1,ias", "altitude=1,", ",altitude=1"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(split_feed_line(line, values, why));
        EXPECT_NE(why.find("is not name=value"), std::string::npos) << why;
    }
}

TEST(FeedSetupTest, LoopbackUnlessTheSendersAreNamed) {
    const FeedSetup plain = parse_feed_setup("udp:127.0.0.1:5018", {});
    EXPECT_EQ(plain.host, "127.0.0.1");
    EXPECT_EQ(plain.port, 5018);
    // The brackets keep an IPv6 address's colons apart from the port's and are not part of the
    // host. Port 0 is accepted here, unlike an empty port or 65536 below.
    EXPECT_EQ(parse_feed_setup("udp:[::1]:0", {}).host, "::1");
    EXPECT_EQ(parse_feed_setup("udp:192.0.2.7:5018", {"192.0.2.8"}).senders, std::vector<std::string>{"192.0.2.8"});
    const struct {
        const char* address;
        std::vector<std::string> senders;
        const char* message;
    } refused[] = {
        {"udp:192.0.2.7:5018", {}, "name the senders allowed with --feed-from"},
        {"udp:0.0.0.0:5018", {}, "name the senders allowed with --feed-from"},
        {"tcp:127.0.0.1:5018", {}, "give udp:ADDR:PORT"},
        {"udp:127.0.0.1", {}, "give udp:ADDR:PORT"},
        {"udp:127.0.0.1:", {}, "the port must be"},
        {"udp:127.0.0.1:65536", {}, "the port must be"},
        {"udp:localhost:5018", {}, "is not an IPv4 or IPv6 address"},
        {"udp:127.0.0.1:5018", {"::1"}, "not an IPv4 address like the feed's"},
        {"udp:127.0.0.1:5018", {"somewhere"}, "not an IPv4 address"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.address);
        try {
            parse_feed_setup(r.address, r.senders);
            // Reached when the setup did not throw, which makes the row fail. An exception of
            // another type is not caught here and fails the test as well.
            ADD_FAILURE() << "taken";
        } catch (const HostError& e) {
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
    }
}

class NamedValuesTest : public testing::Test {
protected:
    void SetUp() override { load({"qheightind"}); }
    void TearDown() override { panel_->stop(); }
    // A panel of `gauges`, the host publishing the switches no gauge does.
    void load(const std::vector<std::string>& gauges) {
        // The old panel is stopped and destroyed before the next one is built. The host's switches
        // are published before start, and the reader is made last, from the new panel, so that
        // names are judged by the gauges now loaded.
        if (panel_) panel_->stop();
        panel_.reset();
        panel_ = std::make_unique<Panel>(gauges, paneltest::module_dir());
        for (const std::string& name : panel_->host_switch_names()) panel_->publish_switch(name);
        panel_->start();
        reader_ = std::make_unique<ValueReader>(*panel_);
    }

    // Reads and sets `values`; "" or the first error, from either step.
    std::string set(const std::vector<NamedValue>& values) {
        ValueSet read;
        // Nothing reaches the panel unless the whole list was read. The ValueSet is new for each
        // call, so a refused list leaves no items behind for the next one.
        if (std::string error = reader_->read(values, read); !error.empty()) return error;
        return setter_.apply(read, *panel_);
    }
    double number(int32_t token) const { return panel_->tokens().number(token); }

    // Declared before the reader, so it is destroyed after it: the reader was built from this
    // panel.
    std::unique_ptr<Panel> panel_;
    std::unique_ptr<ValueReader> reader_;
    ValueSetter setter_;
};

TEST_F(NamedValuesTest, SetsTokensByNameOrNumberAndHostSwitches) {
    // 0x3d is the number of ias, so the check through IAS shows that name and number reach the
    // same token. The comma in the text is fine here because the pairs arrive already split.
    ASSERT_EQ(set({{"altitude", "3000"}, {"0x3d", "150.5"}, {"rangeb", "3"}, {"0x18", "0x1130"}, {"0x347", "AB,C"}}), "");
    EXPECT_EQ(number(ALTITUDE), 3000);
    EXPECT_EQ(number(IAS), 150.5);
    EXPECT_EQ(panel_->registry().value("rangeb"), 3);
    EXPECT_EQ(panel_->tokens().integer(NAV1_FREQUENCY), 0x1130);
    EXPECT_STREQ(panel_->tokens().text(0x347), "AB,C");
}

TEST_F(NamedValuesTest, ABadItemSetsNothingAndIsNamed) {
    // Known values other than zero, so that a refused set that cleared a token would show as well
    // as one that wrote it.
    ASSERT_EQ(set({{"altitude", "1000"}, {"ias", "100"}}), "");
    // The rows share one panel and run in order. Good items stand before bad ones, so setting
    // items as they are read would be caught. The later rows also lean on the earlier refusals:
    // "true_heading needs magvar" and "needs true_heading" can come only if the refused rows with
    // magvar and true_heading left nothing held.
    const struct {
        std::vector<NamedValue> values;
        const char* message;
    } refused[] = {
        {{{"altitude", "3000"}, {"ias", "fast"}}, "'ias=fast': bad number 'fast' for ias"},
        {{{"altitude", "3000"}, {"airspeed", "150"}}, "'airspeed=150': unknown column 'airspeed'"},
        {{{"altitude", "3000"}, {"ias", ""}}, "'ias=': 'ias' has no value"},
        {{{"altitude", "3000"}, {"click", "qheightind:1:1"}}, "'click=qheightind:1:1': clicks are not values"},
        {{{"altitude", "3000"}, {"time", "2"}}, "'time=2': 'time' belongs to traces"},
        {{{"altitude", "3000"}, {"0x4a", "2000"}}, "'0x4a=2000': column '0x4a' is the token of column 'altitude' again"},
        {{{"ias", "3000"}, {"rangeb", "1.5"}}, "'rangeb=1.5': bad value '1.5' for rangeb: not an integer"},
        {{{"ias", "3000"}, {"0x347", "sixteen bytes!!!"}}, "is longer than 15 bytes"},
        {{{"altitude", "3000"}, {"nav1_mhz", "250"}}, "'nav1_mhz=250': the frequency '250' is outside"},
        {{{"altitude", "3000"}, {"magvar", "nan"}}, "'magvar=nan': bad number 'nan' for magvar"},
        {{{"altitude", "3000"}, {"magvar", "1"}, {"magvar", "2"}}, "'magvar=2': the name 'magvar' is given twice"},
        {{{"nav1_mhz", "111.3"}, {"nav1_frequency", "0x1130"}}, "'nav1_mhz' and 'nav1_frequency' both set token 0x18"},
        {{{"true_heading", "10"}, {"heading", "8"}, {"magvar", "2"}}, "'true_heading' and 'heading' both set token 0x51"},
        {{{"altitude", "3000"}, {"true_heading", "10"}}, "true_heading needs magvar"},
        {{{"altitude", "3000"}, {"nav1_true_bearing", "10"}}, "nav1_true_bearing needs true_heading"},
        {{}, "no values given"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.message);
        // The set call after << runs only when the check fails, so a passing row is sent once.
        EXPECT_NE(set(r.values).find(r.message), std::string::npos) << set(r.values);
        EXPECT_EQ(number(ALTITUDE), 1000) << "nothing of a refused set is set";
        EXPECT_EQ(number(IAS), 100);
    }
}

TEST_F(NamedValuesTest, ASwitchAGaugePublishesIsRefusedAsInATraceHeader) {
    ASSERT_EQ(set({{"power", "1"}}), "") << "the host's own switch without a switch panel";
    // A new panel whose qswitch gauge publishes power itself. Its altitude starts at 0, which is
    // why the last check expects 0 and not an older value.
    load({"qswitch", "qheightind"});
    EXPECT_EQ(set({{"altitude", "3000"}, {"power", "1"}}),
              "'power=1': 'power' is published by qswitch on this panel: click its switch");
    EXPECT_EQ(number(ALTITUDE), 0);
}

TEST_F(NamedValuesTest, SourceFormsAreConvertedWithTheHeadingAndVariationHeld) {
    // Each step builds on what the earlier ones left, so they can't be reordered. Step one: 1 - 3
    // = -2, wrapped to 358. Step two: 350 - 1 = 349. Step four: 359.5 + 2 = 361.5, wrapped to 1.5,
    // and 0.5 - 359.5 = -359, wrapped to 1. In the last step the true heading moves to 2 but the
    // relative bearing stays 1, since no new bearing was given.
    const struct {
        std::vector<NamedValue> values;
        double heading, relative_bearing, magvar_degrees;
    } steps[] = {
        // magnetic = true - variation (east positive); relative = bearing - true heading; both wrapped.
        {{{"true_heading", "1"}, {"magvar", "3"}}, 358, 0, 3},
        {{{"nav1_true_bearing", "350"}}, 358, 349, 3},              // the true heading held
        {{{"magvar", "-2"}}, 358, 349, -2},                         // the variation alone sets only itself
        {{{"true_heading", "359.5"}, {"nav1_true_bearing", "0.5"}}, 1.5, 1, -2},   // the variation held; across north both ways
        {{{"true_heading", "2"}, {"magvar", "2"}}, 0, 1, 2},        // exactly north
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.values.front().first + "=" + s.values.front().second);
        ASSERT_EQ(set(s.values), "");
        EXPECT_NEAR(number(HEADING), s.heading, 1e-9);
        EXPECT_NEAR(number(NAV1_BEARING), s.relative_bearing, 1e-9);
        // The token holds radians while magvar is given in degrees: 3 degrees is about 0.05236.
        EXPECT_NEAR(number(MAGNETIC_VARIATION), s.magvar_degrees * std::numbers::pi / 180, 1e-12);
    }
    ASSERT_EQ(set({{"nav1_mhz", "113.85"}}), "");
    EXPECT_EQ(panel_->tokens().integer(NAV1_FREQUENCY), 0x1385);
}

}  // namespace
}  // namespace panelhost
