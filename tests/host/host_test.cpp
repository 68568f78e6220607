// The panel host: loading and checking modules, the service cycle, the
// element walk, the registry and mouse hit-testing, seen through the probe
// gauge (it logs each call it receives as a key event).
#include <cmath>
#include <cstring>
#include <functional>

#include "panel_fixture.h"

namespace {

using panelhost::Event;
using panelhost::HostError;
using panelhost::Panel;

const std::filesystem::path probe_dir = PROBE_MODULE_DIR;

// Returns the refusal's text, or an empty string if the gauge loads. Other exception types are not
// caught and fail the test that called it.
std::string load_error(const std::string& gauge, const std::filesystem::path& dir = probe_dir) {
    try {
        // The panel lives only within the try block. It must be gone before the next call, because
        // a second panel beside a living one is refused.
        Panel panel(std::vector<std::string>{gauge}, dir);
    } catch (const HostError& e) {
        return e.what();
    }
    return "";
}

TEST(ModuleLoading, RefusesBrokenModulesNamingTheFileAndTheFault) {
    const std::filesystem::path scratch = paneltest::scratch_dir();
    // This file exists but holds plain text, which separates a failed load from a missing file.
    paneltest::write_file(scratch / "text.gau", "this is not a shared library\n");
    struct Case {
        std::string gauge;
        std::filesystem::path dir;
        std::string message;
    };
    // The messages give the id and version found in decimal and those wanted in hex: 18 is 0x12,
    // one short of 0x13, and 1792 is 0x700, not 0x800. The gauge header version is decimal on both
    // sides.
    const Case cases[] = {
        {"missing", probe_dir, "no such module file"},
        {"text", scratch, "not a loadable module"},
        {"no_linkage", probe_dir, "no Linkage export"},
        {"no_import", probe_dir, "no ImportTable export"},
        {"wrong_id", probe_dir, "module id 18 is not 0x13"},
        {"wrong_version", probe_dir, "module version 1792 is not 0x800"},
        {"wrong_header", probe_dir, "gauge header version 700 is not 800"},
        {"misnamed", probe_dir, "holds gauge 'someone_else', not 'misnamed'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gauge);
        const std::string error = load_error(c.gauge, c.dir);
        // The full path followed by a colon must appear, so the message names the file as well as
        // the fault.
        EXPECT_NE(error.find((c.dir / (c.gauge + ".gau")).string() + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // The sound module still loads after all the refusals, so a failed load does not keep the
    // place of the one panel allowed.
    EXPECT_EQ(load_error("probe"), "");
}

// Each test gets its own fixture and so a fresh panel. The unique_ptr releases it before the next
// test builds another, which the limit of one panel at a time requires.
class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel = std::make_unique<Panel>(std::vector<std::string>{"probe"}, probe_dir);
    }
    // The (id, value) pairs of the probe's log since the last call.
    std::vector<std::pair<uint32_t, uint32_t>> take_log() {
        // Each event's detail has the form id:value, so "2004:1" becomes the pair {2004, 1}.
        std::vector<std::pair<uint32_t, uint32_t>> log;
        for (const Event& e : panel->events()) {
            const size_t colon = e.detail.find(':');
            log.emplace_back(std::stoul(e.detail.substr(0, colon)), std::stoul(e.detail.substr(colon + 1)));
        }
        // Without this, the next call would return these entries again.
        panel->clear_events();
        return log;
    }
    std::unique_ptr<Panel> panel;
};

using Log = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(ProbeTest, ServiceCycleRunsInThePanelOrder) {
    panel->start();
    // The value logged with id 1000 counts up through the panel's life: 0 to 5 at start, 6 to 11
    // around the first cycle, 12 and 13 at stop.
    EXPECT_EQ(take_log(), (Log{{1000, 0}, {1000, 1}, {1000, 2}, {1000, 3}, {1000, 4}, {1000, 5}}));
    panel->run_cycle();
    // The element callbacks come after 10 and before 11, so one service call of the cycle still
    // follows the walk. Element 4 logs three calls, one for each of its channels.
    EXPECT_EQ(take_log(), (Log{{1000, 6}, {1000, 7}, {1000, 8}, {1000, 9}, {1000, 10},
                               {2002, 0}, {2003, 0}, {2004, 0}, {2004, 1}, {2004, 2}, {2005, 0},
                               {1000, 11}}));
    panel->stop();
    EXPECT_EQ(take_log(), (Log{{1000, 12}, {1000, 13}}));
    panel->stop();
    EXPECT_TRUE(take_log().empty()) << "the kill services run once";
}

TEST_F(ProbeTest, WalkRefreshesSourceVariablesAndReportsEveryChannel) {
    std::vector<panelhost::CallbackRecord> records;
    std::vector<std::string> texts;
    // The text is copied while the observer runs, so the later comparison does not depend on how
    // long the record's pointer stays valid. A null text is kept as "(none)" to tell it from an
    // empty string.
    panel->set_callback_observer([&](const panelhost::CallbackRecord& r) {
        records.push_back(r);
        texts.push_back(r.text ? r.text : "(none)");
    });
    panel->start();
    panel->tokens().set_number(token_number("altitude"), 1234.5);
    panel->tokens().set_number(token_number("heading"), -7);
    panel->run_cycle();
    // This must stop the test on a wrong count, because the loop below uses the record's index to
    // read the six expected rows.
    ASSERT_EQ(records.size(), 6u);
    struct Row {
        int element;
        panelhost::Channel channel;
        double value;
        bool hidden;
        std::string text;
    };
    // The altitude reaches element 2 and the heading reaches element 4's x channel. The infinity,
    // the NaN and the subnormal 1e-310 must arrive as they are, and hidden element 3 still reports
    // its value and text.
    const Row expected[] = {
        {2, panelhost::Channel::value, 1234.5, false, "(none)"},
        {3, panelhost::Channel::value, -0.0, true, "say \"hi\", twice"},
        {4, panelhost::Channel::x, -7, false, "(none)"},
        {4, panelhost::Channel::y, INFINITY, false, "(none)"},
        {4, panelhost::Channel::angle, NAN, false, "(none)"},
        {5, panelhost::Channel::value, 1e-310, false, "(none)"},
    };
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].cycle, 1u);
        EXPECT_EQ(records[i].element, expected[i].element);
        EXPECT_EQ(records[i].channel, expected[i].channel);
        // NaN compares unequal even to itself, so it needs a test of its own.
        if (std::isnan(expected[i].value))
            EXPECT_TRUE(std::isnan(records[i].value));
        else
            EXPECT_EQ(records[i].value, expected[i].value);
        EXPECT_EQ(records[i].hidden, expected[i].hidden);
        EXPECT_EQ(texts[i], expected[i].text);
    }
    // A hidden element's callbacks still run at every cycle.
    records.clear();
    panel->run_cycle();
    EXPECT_EQ(records.size(), 6u);
    EXPECT_TRUE(panel->element(0, 3).hidden);
}

// The walk leaves variables alone once two refreshes in a row found nothing
// set; each step below must still see the value and old value a lookup before
// every walk gives, and a rebinding must be read at once.
TEST_F(ProbeTest, SourceVariablesKeepLookupValuesWhileTokensStandStill) {
    // The cast is valid only while the probe's element 2 is a needle. It is a reference to the
    // element itself, so changing the id below changes what the panel works with.
    auto& needle = *reinterpret_cast<ELEMENT_NEEDLE*>(panel->element(0, 2).element);
    panel->start();
    // The heading is set before the first step, so the later rebinding finds -7 without any token
    // being set in that cycle.
    panel->tokens().set_number(token_number("heading"), -7);
    struct Step {
        const char* what;
        double altitude;          // NAN: no token set before the cycle
        bool rebind_to_heading;
        double value, old;        // the needle's variable after the cycle
    };
    // The old value trails by one cycle: setting 200 after 100 gives 200 with old 100, and the
    // next cycle gives 200 with old 200. The rebinding follows the same course, first -7 with old
    // 200, then -7 with old -7.
    const Step steps[] = {
        {"first value", 100, false, 100, 0},
        {"unchanged", NAN, false, 100, 100},
        {"settled", NAN, false, 100, 100},
        {"still settled", NAN, false, 100, 100},
        {"set after settling", 200, false, 200, 100},
        {"unchanged again", NAN, false, 200, 200},
        {"settled again", NAN, false, 200, 200},
        {"set to the same value", 200, false, 200, 200},
        {"rebound while settled", NAN, true, -7, 200},
        {"rebound, unchanged", NAN, false, -7, -7},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (!std::isnan(step.altitude)) panel->tokens().set_number(token_number("altitude"), step.altitude);
        if (step.rebind_to_heading) {
            // The new id is stored before the panel is told. No token changes in this step, so the
            // rebind call is what tells a settled walk to read the variable again.
            needle.source_var.id = token_number("heading");
            panel->rebind_source_vars(0);
        }
        panel->run_cycle();
        EXPECT_EQ(needle.source_var.var_value.n, step.value);
        EXPECT_EQ(needle.source_var.var_old.n, step.old);
        EXPECT_EQ(panel->element(0, 2).values[0], step.value) << "the callback read the refreshed value";
    }
}

TEST(TokenStore, EverySetCountsAsAChange) {
    panelhost::TokenStore tokens;
    // One setter for each token form, since a walk that rests while nothing is set would miss a
    // form whose setter did not count.
    const std::function<void()> sets[] = {
        [&] { tokens.set_number(token_number("altitude"), 1); },
        [&] { tokens.set_integer(panelhost::TOKEN_NAV1_FREQUENCY, 0x1130); },
        [&] { tokens.set_text(panelhost::TOKEN_WAYPOINT_ID, "WPT01"); },
    };
    for (const auto& set : sets) {
        const uint64_t before = tokens.changes();
        set();
        // Only growth is required, so a setter may raise the count by more than one.
        EXPECT_GT(tokens.changes(), before);
    }
}

TEST_F(ProbeTest, ClickGoesToTheFirstChildRectangleHoldingThePoint) {
    panel->start();
    // Drops the entries logged by start, which would otherwise appear in the first click's log.
    take_log();
    struct Case {
        int32_t x, y;
        int handler;   // 0: none
    };
    // Left and top edges belong to a rectangle, right and bottom edges do not: 10 and 29 hit
    // handler 1, while 9 and y 30 miss. A point at INT32_MAX still hits handler 3, so that
    // rectangle's exclusive edge lies beyond int32_t and must not be computed in 32 bits.
    const Case cases[] = {
        {10, 10, 1}, {29, 29, 1}, {20, 15, 1},       // the overlap goes to the first in table order
        {30, 15, 2}, {39, 29, 2}, {40, 15, 0},       // right edge is exclusive
        {9, 15, 0},  {15, 9, 0},  {15, 30, 0},  {0, 0, 0},
        {INT32_MAX - 1, INT32_MAX - 1, 3}, {INT32_MAX, INT32_MAX, 3}, {INT32_MIN, INT32_MIN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        // The return value tells whether a handler took the click, and the log then shows which
        // one, with exactly one call.
        EXPECT_EQ(panel->click(0, c.x, c.y), c.handler != 0);
        if (c.handler)
            EXPECT_EQ(take_log(), (Log{{3000, uint32_t(c.handler)}}));
        else
            EXPECT_TRUE(take_log().empty());
    }
}

TEST(Registry, UnpublishedNamesBindToAReadableZero) {
    panelhost::Registry registry;
    int32_t* cell = registry.bind("nobody");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(*cell, 0);
    // Binding a name hands out a cell but does not publish the name.
    EXPECT_FALSE(registry.is_published("nobody"));

    // The registry hands back these very addresses, so the variables must stay alive as long as it
    // may read them.
    int32_t a = 5, b = 6, c = 7;
    registry.publish("a", &a);
    registry.publish("b", &b);
    EXPECT_EQ(registry.bind("a"), &a);
    registry.publish("a", &c);   // publishing again keeps the place, takes the new storage
    ASSERT_EQ(registry.published().size(), 2u);
    EXPECT_EQ(registry.published()[0].name, "a");
    EXPECT_EQ(registry.value("a"), 7);
    registry.withdraw("a");
    EXPECT_FALSE(registry.is_published("a"));
    // The variable c still holds 7, so reading 0 shows that the withdrawn name no longer leads to
    // its storage.
    EXPECT_EQ(*registry.bind("a"), 0);
    EXPECT_EQ(registry.published().size(), 1u);
}

// lookup_var gives each token in the form the catalogue lists for it.
TEST(TokenStore, EveryCatalogueTokenReachesItsRecordInItsForm) {
    panelhost::TokenStore tokens;
    for (const TokenInfo& info : TOKEN_CATALOGUE) {
        SCOPED_TRACE(info.name);
        MODULE_VAR var{};
        var.id = info.number;
        switch (info.form) {
        case TokenForm::number:
            tokens.set_number(info.number, info.number + 0.5);
            EXPECT_FALSE(tokens.set_text(info.number, "A")) << "a number token takes no text";
            EXPECT_EQ(tokens.text(info.number), nullptr);
            tokens.fill(var);
            EXPECT_EQ(var.var_value.n, info.number + 0.5);
            break;
        case TokenForm::integer:
            tokens.set_integer(info.number, -info.number);
            tokens.fill(var);
            EXPECT_EQ(var.var_value.d, -info.number);
            break;
        case TokenForm::text:
            tokens.fill(var);
            ASSERT_NE(var.var_value.p, nullptr);
            EXPECT_STREQ(static_cast<const char*>(var.var_value.p), "") << "empty before its first value";
            EXPECT_TRUE(tokens.set_text(info.number, "WPT01"));
            EXPECT_FALSE(tokens.set_text(info.number, "0123456789ABCDEF")) << "16 bytes";
            tokens.fill(var);
            EXPECT_STREQ(static_cast<const char*>(var.var_value.p), "WPT01");
            break;
        }
    }
}

// Any token number, catalogued or not, in range or not: the record gets the
// value in its token's form, all of its bytes written (an integer's high
// half cleared), and keeps what it held before as its old value.
TEST(TokenStore, LookupOfAnyTokenNumberWritesTheWholeValueAndKeepsTheOld) {
    panelhost::TokenStore tokens;
    const int32_t nav1 = panelhost::TOKEN_NAV1_FREQUENCY;
    tokens.set_integer(nav1, -2);
    struct Case {
        int32_t id;
        double number;   // what the token reads as a number; unused for the integer
    };
    const Case cases[] = {{0, 0.0},     {-1, 0.0},        {INT32_MIN, 0.0}, {panelhost::TokenStore::TOKEN_LIMIT, 0.0},
                          {INT32_MAX, 0.0}, {0x3ff, 1.25}, {0xfff, 2.5},   {1, 3.75},
                          {63, 4.0},    {64, 4.5},        {nav1, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_EQ(panelhost::token_form(c.id) == TokenForm::integer, c.id == nav1);
        tokens.set_number(c.id, c.number);
        MODULE_VAR var{};
        var.id = c.id;
        var.var_value.n = -7.5;
        tokens.fill(var);
        EXPECT_EQ(var.var_old.n, -7.5);
        uint64_t bits = 0;
        std::memcpy(&bits, &var.var_value, sizeof bits);
        if (c.id == nav1)
            EXPECT_EQ(bits, uint64_t(uint32_t(-2)));
        else
            EXPECT_EQ(var.var_value.n, c.number);
        tokens.fill(var);
        std::memcpy(&bits, &var.var_old, sizeof bits);
        uint64_t now = 0;
        std::memcpy(&now, &var.var_value, sizeof now);
        EXPECT_EQ(bits, now) << "the old value is the last one given";
    }
}

TEST(Panel, OnlyOnePanelAtATime) {
    Panel first(std::vector<std::string>{"probe"}, probe_dir);
    // The first panel is still in scope here. The same gauge loads when alone, so the refusal
    // comes from the panel already there.
    EXPECT_THROW(Panel(std::vector<std::string>{"probe"}, probe_dir), HostError);
}

// The run path of a built program or library, as readelf shows it.
std::string run_path_of(const std::filesystem::path& file) {
    const paneltest::CommandResult listed = paneltest::run_program({"readelf", "-d", file.string()});
    EXPECT_EQ(listed.status, 0) << listed.err;
    const std::string mark = "Library runpath: [";
    const size_t at = listed.out.find(mark);
    if (at == std::string::npos) return "";
    const size_t start = at + mark.size();
    return listed.out.substr(start, listed.out.find(']', start) - start);
}

// Every entry is the program's own folder: none names this build tree (a
// copy of bin/ would load the original's library) and none is empty (the
// loader would look in the current folder).
TEST(RunPaths, AreTheFolderOfTheFileItself) {
    const std::filesystem::path bin = std::filesystem::path(PANELHOST_EXE).parent_path();
    for (const char* file : {"panelhost", "panelhost_drawing.so"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(run_path_of(bin / file), "$ORIGIN");
    }
}

// A copy of bin/ whose own host library is damaged does not start: it
// never falls back on the build's library.
TEST(RunPaths, ACopyOfTheProgramLoadsItsOwnLibrary) {
    const std::filesystem::path copy = paneltest::scratch_dir();
    const std::filesystem::path bin = std::filesystem::path(PANELHOST_EXE).parent_path();
    std::filesystem::copy_file(bin / "panelhost", copy / "panelhost");
    std::filesystem::copy_file(bin / "libhost_core.so", copy / "libhost_core.so");
    ASSERT_EQ(paneltest::run_program({(copy / "panelhost").string(), "--version"}).status, 0);
    paneltest::write_file(copy / "libhost_core.so", "not a library\n");
    const paneltest::CommandResult damaged = paneltest::run_program({(copy / "panelhost").string(), "--version"});
    EXPECT_NE(damaged.status, 0);
    EXPECT_NE(damaged.err.find((copy / "libhost_core.so").string()), std::string::npos) << damaged.err;
    std::filesystem::remove_all(copy);
}

}  // namespace
