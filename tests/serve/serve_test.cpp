// The live bench over HTTP, as the page and any script reach it: what it
// serves, what it refuses, and what the requests do to the panel.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "panel_fixture.h"
#include "gauge_list.h"
#include "image_io.h"
#include "served_panel.h"
#include "token_catalogue.h"

namespace servetest {
namespace {

// What a refused request must leave alone: everything that a request can
// change (the cycle, the time and the gauges' elements move on by
// themselves).
std::string changeable_state(httplib::Client& client) {
    // Everything is taken from one reply, so the five members belong to the same moment. The
    // flight's position is among them, so two calls agree only while the flight stands still, as
    // it does on a bench where nobody has pressed play.
    const std::string state = get(client, "/api/state").body;
    return member_text(state, "switches") + member_text(state, "flight") + member_text(state, "clicks") +
           member_text(state, "tokens") + member_text(state, "last_event");
}

// One row is one request with the refusal it must get. A Content-Type among the headers is
// special: the test takes it out and sends it as the type of the body. The form of a GET row stays
// empty and is not sent.
struct BadRequest {
    const char* method;
    const char* path;
    const char* form;   // POST body
    httplib::Headers headers;
    int status;
    const char* reason;   // a part of the error text
};

// Many rows sit just beyond a limit or turn on one character. 4294967296 is 2 to the 32nd, one
// more than 32 bits hold; ABCDEFGHIJKLMNOP is 16 bytes against 15 allowed; %20 puts a space before
// 12 and %0A a line break inside the text. Token 0x1000 is refused here while good_requests has
// 0x999 accepted. A new refusal needs only a new row.
const BadRequest bad_requests[] = {
    {"POST", "/api/switch", "name=power&value=banana", {}, 400, "32-bit whole number"},
    {"POST", "/api/switch", "name=power&value=4294967296", {}, 400, "32-bit whole number"},
    {"POST", "/api/switch", "name=warp&value=1", {}, 400, "'warp' is not a panel switch"},
    {"POST", "/api/switch", "value=1", {}, 400, "'name' is missing"},
    {"POST", "/api/switch", "name=power&value=0&name=vf", {}, 400, "more than once"},
    {"POST", "/api/switch", "name=power&value=0&x=1", {}, 400, "unknown field 'x'"},
    {"POST", "/api/switch", "name=power&value=0", {{"Content-Type", "application/json"}}, 415, "form"},
    {"POST", "/api/click", "x=1", {}, 400, "'y' is missing"},
    {"POST", "/api/click", "x=1.5&y=2", {}, 400, "whole numbers"},
    {"POST", "/api/click", "x=-1&y=5", {}, 400, "outside the panel picture"},
    {"POST", "/api/click", "x=5000&y=5", {}, 400, "outside the panel picture"},
    {"POST", "/api/click", "gauge=qcdu&x=310&y=5", {}, 400, "outside qcdu"},
    {"POST", "/api/click", "gauge=qnothing&x=1&y=1", {}, 400, "no gauge named 'qnothing'"},
    {"POST", "/api/token", "token=0x1000&value=1", {}, 400, "not a token number"},
    {"POST", "/api/token", "token=0&value=1", {}, 400, "not a token number"},
    {"POST", "/api/token", "token=0x4a&value=12ft", {}, 400, "takes a number"},
    {"POST", "/api/token", "token=0x4a&value=%2012", {}, 400, "takes a number"},
    {"POST", "/api/token", "token=0x18&value=1.5", {}, 400, "32-bit integer"},
    {"POST", "/api/token", "token=0x347&value=ABCDEFGHIJKLMNOP", {}, 400, "at most 15 bytes"},
    {"POST", "/api/token", "token=0x347&value=AB%0ACD", {}, 400, "printable text"},
    {"POST", "/api/flight", "action=warp", {}, 400, "unknown flight action"},
    {"POST", "/api/flight", "action=speed&value=1000", {}, 400, "0.25 to 64"},
    {"POST", "/api/flight", "action=speed&value=nan", {}, 400, "0.25 to 64"},
    {"POST", "/api/flight", "action=speed", {}, 400, "needs a value"},
    {"POST", "/api/flight", "action=seek&value=-1", {}, 400, "the row must be"},
    {"POST", "/api/flight", "action=seek&value=99999999", {}, 400, "the row must be"},
    {"POST", "/api/flight", "action=play&value=1", {}, 400, "takes no value"},
    {"POST", "/api/flight", "action=source&value=trace", {}, 400, "no flight source 'trace'"},
    {"POST", "/api/flight", "action=loop&value=maybe", {}, 400, "loop is on or off, not 'maybe'"},
    {"POST", "/api/flight", "action=loop", {}, 400, "needs a value"},
    {"POST", "/api/switch", "name=power&value=0", {{"Host", "bench.example.com"}}, 403, "another site"},
    {"POST", "/api/switch", "name=power&value=0", {{"Origin", "http://bench.example.com"}}, 403, "another site"},
    {"GET", "/api/state?cycle=1", "", {}, 400, "unknown field 'cycle'"},
    {"GET", "/api/events?after=last", "", {}, 400, "'after' must be a whole number"},
    {"GET", "/api/frame.png?after=-1", "", {}, 400, "'after' must be a whole number"},
    {"GET", "/api/frame.png?scale=0.2", "", {}, 400, "the scale must be a number from 0.25 to 4"},
    {"GET", "/api/frame.png?scale=4.5", "", {}, 400, "the scale must be a number from 0.25 to 4"},
    {"GET", "/api/frame.png?scale=nan", "", {}, 400, "the scale must be a number from 0.25 to 4"},
    {"GET", "/api/frame.png?scale=2x", "", {}, 400, "the scale must be a number from 0.25 to 4"},
    {"GET", "/api/frame.png?gauge=qnothing", "", {}, 400, "no gauge named 'qnothing'"},
    {"GET", "/api/frame.png?scale=1&scale=2", "", {}, 400, "more than once"},
    {"GET", "/api/tiles?after=1e3", "", {}, 400, "'after' must be a whole number"},
    {"GET", "/api/tiles?scale=0", "", {}, 400, "the scale must be a number from 0.25 to 4"},
    {"GET", "/api/tiles?gauge=qnothing", "", {}, 400, "no gauge named 'qnothing'"},
    {"GET", "/api/tiles?tile=1", "", {}, 400, "unknown field 'tile'"},
    {"GET", "/gauge/qnothing", "", {}, 404, "no gauge named 'qnothing' on the panel"},
    {"GET", "/gauge/qcdu/../index.html", "", {}, 404, "there is no GET"},
    {"GET", "/api/nothing", "", {}, 404, "there is no GET /api/nothing"},
    {"GET", "/sound/rw302v2.wav", "", {}, 404, "no callout named 'rw302v2'"},
    {"GET", "/sound/..%2F..%2FCMakeLists.txt", "", {}, 404, "there is no GET"},
    {"GET", "/sound/rw302v1.wav/../../CMakeLists.txt", "", {}, 404, "there is no GET"},
    {"GET", "/../CMakeLists.txt", "", {}, 404, "there is no GET"},
    {"GET", "/serve.js", "", {}, 404, "no page file 'serve.js'"},
    {"GET", "/index.htm", "", {}, 404, "there is no GET /index.htm"},
};

// All rows go to one bench, and the state is compared once, after the last of them. A difference
// there means that some row got through; the statuses checked inside the loop help to tell which.
TEST(Serve, RefusesBadRequestsWithAReasonAndChangesNothing) {
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    const std::string before = changeable_state(client);
    for (const BadRequest& bad : bad_requests) {
        SCOPED_TRACE(std::string(bad.method) + " " + bad.path + " " + bad.form);
        httplib::Headers headers = bad.headers;
        // Post takes the type of the body as an argument of its own, so a row's Content-Type moves
        // from the headers into that argument. The type is copied before the erase, since
        // afterwards there is nothing left to find. The headers are a copy because the table is
        // const.
        const bool own_type = headers.count("Content-Type") != 0;
        std::string type = own_type ? headers.find("Content-Type")->second : "application/x-www-form-urlencoded";
        headers.erase("Content-Type");
        const httplib::Result result = std::string(bad.method) == "GET"
                                           ? client.Get(bad.path, headers)
                                           : client.Post(bad.path, headers, bad.form, type.c_str());
        // A result is empty when no reply came at all, for example when the connection broke. The
        // checks below dereference it, so the test has to end here in that case.
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, bad.status);
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
        // The reason is looked for in the "error" member alone, so a refusal that merely repeats
        // the request elsewhere in its body does not pass. Unknown paths answer in the same JSON
        // form as bad fields do.
        EXPECT_NE(member_text(result->body, "error").find(bad.reason), std::string::npos) << result->body;
    }
    EXPECT_EQ(changeable_state(client), before);
}

struct ServedFile {
    const char* path;
    const char* content_type;
    const char* source;   // the file it must be, under the source tree
};

// Several addresses share a source: both gauge rows expect the same gauge.html byte for byte, so
// the reply may not have the gauge's name written into it. The .ico address is answered with the
// SVG icon and its type.
const ServedFile served_files[] = {
    {"/", "text/html; charset=utf-8", "app/serve/page/index.html"},
    {"/index.html", "text/html; charset=utf-8", "app/serve/page/index.html"},
    {"/page.js", "text/javascript; charset=utf-8", "app/serve/page/page.js"},
    {"/page.css", "text/css; charset=utf-8", "app/serve/page/page.css"},
    {"/picture.js", "text/javascript; charset=utf-8", "app/serve/page/picture.js"},
    {"/gauge.js", "text/javascript; charset=utf-8", "app/serve/page/gauge.js"},
    {"/gauge/qNavdsp", "text/html; charset=utf-8", "app/serve/page/gauge.html"},
    {"/gauge/qheightind", "text/html; charset=utf-8", "app/serve/page/gauge.html"},
    {"/favicon.svg", "image/svg+xml", "app/serve/page/favicon.svg"},
    {"/favicon.ico", "image/svg+xml", "app/serve/page/favicon.svg"},
    {"/sound/rw30280knots.wav", "audio/wav", "art/sound/rw30280knots.wav"},
    {"/sound/rw302v1.wav", "audio/wav", "art/sound/rw302v1.wav"},
    {"/sound/rw302vr.wav", "audio/wav", "art/sound/rw302vr.wav"},
    {"/sound/rw302onetogo.wav", "audio/wav", "art/sound/rw302onetogo.wav"},
};

TEST(Serve, ServesThePageFilesAndTheFourCallouts) {
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    for (const ServedFile& file : served_files) {
        SCOPED_TRACE(file.path);
        const Answer answer = get(client, file.path);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.content_type, file.content_type);
        const std::string expected = paneltest::read_file(paneltest::source_dir() / file.source);
        // An empty source would match an empty reply, and the comparison below would prove
        // nothing. Stopping here keeps a missing or emptied file from counting as served.
        ASSERT_FALSE(expected.empty());
        // The comparison is made inside EXPECT_TRUE, because EXPECT_EQ would print both bodies on
        // a mismatch, and some of these are sound files.
        EXPECT_TRUE(answer.body == expected) << "the served bytes differ from " << file.source;
    }
}

// The page lists the tokens from the host's catalogue, not from a copy.
TEST(Serve, TokensAreTheCatalogueRowByRow) {
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    const Answer answer = get(client, "/api/tokens");
    ASSERT_EQ(answer.status, 200);
    // The search position only moves forward. Each row is looked for behind the one before it, so
    // a row that is present but too early counts as missing, and the order is checked along with
    // the content.
    size_t at = 0;
    for (const TokenInfo& info : TOKEN_CATALOGUE) {
        SCOPED_TRACE(info.name);
        char row[128];
        // The number is written as lower-case hex without leading zeros, so token 0x4B is looked
        // for as "0x4b". The closing quote and comma after the name keep a longer name with the
        // same beginning from matching.
        std::snprintf(row, sizeof row, "{\"token\":\"0x%x\",\"name\":\"%s\",", unsigned(info.number), info.name);
        const size_t found = answer.body.find(row, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order in " << answer.body.substr(at, 200);
        at = found + 1;
    }
    // The loop passes over rows it does not know. Counting all of them shows that the reply has
    // none beyond the catalogue.
    EXPECT_EQ(count_of(answer.body, "\"token\":"), size_t(TOKEN_CATALOGUE_SIZE));
    EXPECT_NE(answer.body.find("\"form\":\"text\""), std::string::npos);
}

// One gauge's entry of the layout, up to its mouse areas.
std::string gauge_entry(const std::string& layout, const std::string& name) {
    const size_t at = layout.find("\"name\":\"" + name + "\"");
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << name << " in the layout";
        // The failure is already recorded; the empty object only gives the caller something to
        // read members from.
        return "{}";
    }
    // The cut runs from the name to just before "areas", and the 1 taken off is the comma between
    // them. From {"name":"qcdu","x":560,...,"areas":[...]} comes {"name":"qcdu","x":560,...}.
    // Leaving out the areas matters because they have x, y, width and height of their own, which a
    // search by member name could meet.
    return "{" + layout.substr(at, layout.find("\"areas\"", at) - at - 1) + "}";
}

// The expected names come from the host's own lists, so a gauge added to the default panel or a
// new switch is asked for here without a change to the test. The mouse area and the elements are
// compared as literal JSON, which also fixes the order of their members.
TEST(Serve, LayoutNamesTheGaugesTheirMouseAreasAndEverySwitch) {
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    const std::string layout = get(client, "/api/layout").body;
    EXPECT_EQ(member_number(layout, "cycle_hz"), 18);
    const std::string gauges = member_text(layout, "gauges");
    for (std::string_view name : panel_gauges::DEFAULT_PANEL)
        EXPECT_NE(gauges.find("\"name\":\"" + std::string(name) + "\""), std::string::npos) << name;
    // The speeds unit's PROG key, with the hand cursor and what a click does.
    EXPECT_NE(gauges.find("{\"x\":192,\"y\":262,\"width\":35,\"height\":22,\"cursor\":5,\"does\":\"PROG key\"}"),
              std::string::npos);
    // Its elements by name in chain order, the page images with their pages' titles.
    EXPECT_NE(gauges.find("\"elements\":[{\"name\":\"bezel\",\"title\":\"\"},{\"name\":\"page_init_ref_index\","
                          "\"title\":\"INIT/REF INDEX\"},"),
              std::string::npos)
        << gauges;
    // Only the switches member is searched, so a name that also occurs among the gauges or their
    // areas cannot stand in for a missing switch.
    const std::string switches = member_text(layout, "switches");
    for (const std::string& name : panelhost::panel_switch_names())
        EXPECT_NE(switches.find("\"" + name + "\""), std::string::npos) << name;
}

// With the switch panel on the bench the host publishes none of its
// switches: no switch box, no switch by name, its clicks set them.
TEST(Serve, ASwitchPanelOnTheBenchIsTheOnlyWayToSetItsSwitches) {
    ServedPanel bench({"--gauges", "qswitch,qNavdsp"});
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    const std::string layout = get(client, "/api/layout").body;
    EXPECT_EQ(member_text(layout, "switches"), "[]");
    EXPECT_NE(layout.find("\"does\":\"ND RANGE knob: clockwise\""), std::string::npos) << layout;
    // The status is 409 and not the 400 that an unknown name gets: power is a real switch and the
    // request is well formed, but it clashes with the gauge that publishes the value on this
    // panel.
    const Answer refused = post_form(client, "/api/switch", "name=power&value=1");
    EXPECT_EQ(refused.status, 409);
    EXPECT_NE(refused.body.find("'power' is published by qswitch on this panel: click its switch"), std::string::npos)
        << refused.body;
    ASSERT_EQ(post_form(client, "/api/click", "gauge=qswitch&x=24&y=40").status, 200);
    std::string state;
    // The published value may show up some time after the click is answered, so the state is asked
    // for again until it does. 500 looks with 20 ms between them bound the wait at about ten
    // seconds, and the check after the loop reports the last state seen.
    for (int n = 0; n < 500; ++n) {
        state = get(client, "/api/state").body;
        if (member_number(member_text(state, "published"), "power") == 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(member_number(member_text(state, "published"), "power"), 1) << state;
    // The value set by the click shows under "published" only. "switches" stays empty, in keeping
    // with the empty list in the layout.
    EXPECT_EQ(member_text(state, "switches"), "{}");
}

// One accepted request and the place in the state where its effect must be read. The expected
// value is raw JSON, so text keeps its quotes: QZXW is awaited as "QZXW" with them.
struct GoodRequest {
    const char* path;
    const char* form;
    const char* member;     // state member it shows in ("switches", "tokens", "flight")
    const char* name;       // within that member
    const char* expected;   // its raw JSON text afterwards
};

// The rows run in this order on one bench. Seek stands before play, because position 100 can be
// read back exactly only while the flight is at rest. Some values change their form on the way:
// %2B140 is +140 and comes back as 140, 0x1130 is 4096 + 256 + 48 = 4400, and -inf comes back as a
// string, since JSON has no number for it.
const GoodRequest good_requests[] = {
    {"/api/switch", "name=power&value=0", "switches", "power", "0"},
    {"/api/switch", "name=stbypoweron&value=1", "switches", "stbypoweron", "1"},
    {"/api/switch", "name=irs&value=-2147483648", "switches", "irs", "-2147483648"},
    {"/api/switch", "name=mfd&value=0x3", "switches", "mfd", "3"},
    {"/api/switch", "name=groundspeed&value=%2B140", "switches", "groundspeed", "140"},
    {"/api/token", "token=0x4a&value=1500.5", "tokens", "0x4a", "1500.5"},
    {"/api/token", "token=0x4a&value=-inf", "tokens", "0x4a", "\"-inf\""},
    {"/api/token", "token=0x18&value=0x1130", "tokens", "0x18", "4400"},
    {"/api/token", "token=0x347&value=QZXW", "tokens", "0x347", "\"QZXW\""},
    {"/api/token", "token=0x999&value=7", "tokens", "0x999", "7"},
    {"/api/flight", "action=speed&value=4", "flight", "speed", "4"},
    {"/api/flight", "action=seek&value=100", "flight", "position", "100"},
    {"/api/flight", "action=play", "flight", "playing", "true"},
    {"/api/flight", "action=pause", "flight", "playing", "false"},
    {"/api/flight", "action=loop&value=on", "flight", "looping", "true"},
    {"/api/flight", "action=loop&value=off", "flight", "looping", "false"},
};

TEST(Serve, SwitchesTokensAndFlightControlsShowInTheState) {
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    for (const GoodRequest& good : good_requests) {
        SCOPED_TRACE(std::string(good.path) + " " + good.form);
        const Answer answer = post_form(client, good.path, good.form);
        EXPECT_EQ(answer.status, 200) << answer.body;
        const std::string state = get(client, "/api/state").body;
        // The inner call picks the member of the state, the outer one the entry within it. Without
        // the inner step a name could be found in another member that happens to use it too.
        EXPECT_EQ(member_text(member_text(state, good.member), good.name), good.expected);
    }
}

// Giving a trace does two things: the trace is the source in use from the start, and the demo
// flight stays available beside it. The flight goes by the file's name without its directory.
TEST(Serve, TraceIsASecondFlightSource) {
    const std::string trace = (paneltest::source_dir() / "scenarios" / "takeoff.csv").string();
    ServedPanel bench({"--trace", trace});
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    const std::string flight = member_text(get(client, "/api/state").body, "flight");
    EXPECT_EQ(member_text(flight, "source"), "\"trace\"");
    EXPECT_EQ(member_text(flight, "sources"), "[\"demo\",\"trace\"]");
    EXPECT_EQ(member_text(flight, "name"), "\"takeoff.csv\"");
    // The seek below goes to row 10, so the trace must be longer than that; with a shorter one the
    // request would be refused and the test would fail for the wrong reason.
    EXPECT_GT(member_number(flight, "length"), 10);
    const Answer seek = post_form(client, "/api/flight", "action=seek&value=10");
    EXPECT_EQ(seek.status, 200);
    // The reply to a flight request is itself the flight's state after the change. The line below
    // asks for the full state as well, so the two accounts are checked against each other.
    EXPECT_EQ(member_text(seek.body, "position"), "10");
    EXPECT_EQ(member_text(member_text(get(client, "/api/state").body, "flight"), "position"), "10");

    const Answer demo = post_form(client, "/api/flight", "action=source&value=demo");
    EXPECT_EQ(demo.status, 200);
    EXPECT_EQ(member_text(demo.body, "name"), "\"demo flight\"");
}

TEST(Serve, ALoopedFlightStartsAgainAtItsEnd) {
    const std::string trace = (paneltest::source_dir() / "scenarios" / "hazards.csv").string();
    ServedPanel bench({"--trace", trace});
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    // The length is read from the bench rather than written here, so rows can be added to the
    // scenario file freely. With a length of 200, for example, the seek goes to 195 and the flight
    // has five rows left to run.
    const double length = member_number(member_text(get(client, "/api/state").body, "flight"), "length");
    // Looping is switched on before the flight plays, because the end is only five rows away and
    // could be passed before a later request arrives.
    EXPECT_EQ(post_form(client, "/api/flight", "action=loop&value=on").status, 200);
    EXPECT_EQ(post_form(client, "/api/flight", "action=seek&value=" + std::to_string(int(length) - 5)).status, 200);
    EXPECT_EQ(post_form(client, "/api/flight", "action=play").status, 200);
    // Past the end within a second or so; the position comes round and it goes on playing.
    double position = length;
    std::string flight;
    // The flight starts at length - 5 and moves forward, so a lower position can only mean that it
    // came round. The position starts out as the length, which makes the loop look at least once
    // and fill the flight text for the checks below. 100 looks at 50 ms give it about five
    // seconds.
    for (int look = 0; look < 100 && position >= length - 5; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        flight = member_text(get(client, "/api/state").body, "flight");
        position = member_number(flight, "position");
    }
    EXPECT_LT(position, length - 5) << flight;
    // A lower position alone would also fit a flight that went back to its start and stopped
    // there. Still playing, with no error, is what makes it a loop.
    EXPECT_EQ(member_text(flight, "playing"), "true");
    EXPECT_EQ(member_text(flight, "looping"), "true");
    EXPECT_EQ(member_text(flight, "error"), "\"\"");
}

// --gauges loads those gauges, in that order; the demo flight still plays,
// its clicks on gauges not loaded passed over.
TEST(Serve, GaugesOptionLoadsThoseGaugesInThatOrder) {
    ServedPanel bench({"--gauges", "qcdu,qthr1"});
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    const std::string layout = get(client, "/api/layout").body;
    const std::string gauges = member_text(layout, "gauges");
    // Each gauge's entry has one list of areas, so counting those lists counts the gauges. The
    // name is no use for that, since the elements inside a gauge have names too.
    EXPECT_EQ(count_of(gauges, "\"areas\":"), 2u);
    EXPECT_LT(gauges.find("\"name\":\"qcdu\""), gauges.find("\"name\":\"qthr1\"")) << gauges;
    const std::string state = get(client, "/api/state").body;
    EXPECT_EQ(count_of(member_text(state, "gauges"), "{\"name\":"), 2u);
    const Answer off_panel = post_form(client, "/api/click", "gauge=qNavdsp&x=1&y=1");
    // qNavdsp belongs to the default panel, yet here it gets the same refusal as an invented name:
    // what counts is which gauges are loaded, not which ones exist.
    EXPECT_EQ(off_panel.status, 400);
    EXPECT_NE(off_panel.body.find("no gauge named 'qNavdsp'"), std::string::npos) << off_panel.body;
    // 64 is the top of the range the flight accepts, so the demo gets through its early rows as
    // fast as the bench allows.
    EXPECT_EQ(post_form(client, "/api/flight", "action=speed&value=64").status, 200);
    EXPECT_EQ(post_form(client, "/api/flight", "action=play").status, 200);
    // Two cycles at that speed; ten seconds bound the wait.
    std::string flight;
    for (int look = 0; look < 500; ++look) {
        flight = member_text(get(client, "/api/state").body, "flight");
        if (member_number(flight, "position") > 100) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GT(member_number(flight, "position"), 100) << flight;
    EXPECT_EQ(member_text(flight, "error"), "\"\"");
}

// A layout file's places and scales are the picture's and the clicks': a
// point of the panel picture reaches the gauge's own pixel under it.
TEST(Serve, LayoutFilePlacesAndScalesTheGaugesForPicturesAndClicks) {
    const std::filesystem::path file = paneltest::scratch_dir() / "layout.json";
    // The two gauges have different scales, one above and one below 1, so a scale that is left
    // out, or used the wrong way round, gives wrong pixels on at least one of them. Drawn at half
    // size, the 310 pixels of qcdu take 155 and end at 715, within the panel's 760.
    paneltest::write_file(file, R"({"panel": {"width": 760, "height": 560}, "gauges": [
        {"name": "qheightind", "x": 16, "y": 16, "scale": 2},
        {"name": "qcdu", "x": 560, "y": 16, "scale": 0.5}]})");
    ServedPanel bench({"--layout", file.string()});
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    const std::string layout = get(client, "/api/layout").body;
    EXPECT_EQ(member_text(layout, "panel"), "{\"width\":760,\"height\":560}");
    const std::string cdu = gauge_entry(layout, "qcdu");
    EXPECT_EQ(member_number(cdu, "x"), 560);
    EXPECT_EQ(member_number(cdu, "scale"), 0.5);
    // Width stays in the gauge's own pixels, 310 and not the 155 it covers on the picture. Whoever
    // draws or hits the gauge has to multiply by the scale.
    EXPECT_EQ(member_number(cdu, "width"), 310) << "the gauge's own size";
    EXPECT_EQ(member_number(gauge_entry(layout, "qheightind"), "scale"), 2);
    // Each row pairs a point on the picture with the gauge pixel it must reach: take off the
    // gauge's origin, divide by the scale, drop the fraction. At scale 2, both 76 and 77 give (76
    // - 16) / 2 = 30 and 61 / 2 = 30. At scale 0.5 the point's x is 560 + 104 = 664, and 104 / 0.5
    // = 208; an odd gauge pixel such as 209 cannot be reached from a whole picture point.
    struct Click {
        int x, y;             // on the panel picture
        const char* gauge;
        int gauge_x, gauge_y;
        const char* cursor;
    } clicks[] = {
        {16 + 2 * 30, 16 + 2 * 230, "qheightind", 30, 230, "1"},    // the baro knob, up
        {16 + 2 * 30 + 1, 16 + 2 * 230 + 1, "qheightind", 30, 230, "1"},
        {560 + 209 / 2, 16 + 273 / 2, "qcdu", 208, 272, "5"},         // PROG
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.gauge);
        const Answer answer = post_form(client, "/api/click", "x=" + std::to_string(c.x) + "&y=" + std::to_string(c.y));
        EXPECT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(member_text(answer.body, "gauge"), std::string("\"") + c.gauge + "\"");
        EXPECT_EQ(member_number(answer.body, "x"), c.gauge_x);
        EXPECT_EQ(member_number(answer.body, "y"), c.gauge_y);
        EXPECT_EQ(member_text(answer.body, "cursor"), c.cursor);
    }
    // This point lies on the picture but on no gauge. It gets an ordinary click reply whose gauge
    // is null, unlike a point outside the picture, which bad_requests has refused with 400.
    const Answer between = post_form(client, "/api/click", "x=540&y=20");
    EXPECT_EQ(member_text(between.body, "gauge"), "null");
    Answer frame;
    // A picture may not be ready on the first request, so up to five are made, and the first 200
    // ends the loop.
    for (int attempt = 0; attempt < 5 && frame.status != 200; ++attempt) frame = get(client, "/api/frame.png");
    ASSERT_GT(frame.body.size(), 24u);
    // A PNG starts with 8 bytes of signature, then the length and type of its IHDR chunk, 4 bytes
    // each. The width is therefore at bytes 16 to 19 and the height at 20 to 23, high byte first.
    // The low two bytes are enough for these sizes: 760 is 2 * 256 + 248. The casts keep a byte
    // such as 248 from turning negative.
    EXPECT_EQ(static_cast<unsigned char>(frame.body[18]) << 8 | static_cast<unsigned char>(frame.body[19]), 760);
    EXPECT_EQ(static_cast<unsigned char>(frame.body[22]) << 8 | static_cast<unsigned char>(frame.body[23]), 560);
}

TEST(Serve, ClickReachesTheMouseAreaAndReportsItsCursor) {
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    // The altimeter's baro knob, by gauge and by panel picture point (the
    // gauge's origin is in the layout).
    const std::string gauge = gauge_entry(get(client, "/api/layout").body, "qheightind");
    // Adding the gauge's own coordinates to its origin is right only because the default panel
    // shows this gauge at scale 1; on a scaled gauge they would have to be multiplied first.
    const int picture_x = int(member_number(gauge, "x")) + 30, picture_y = int(member_number(gauge, "y")) + 230;

    const Answer by_gauge = post_form(client, "/api/click", "gauge=qheightind&x=30&y=230");
    const Answer by_picture =
        post_form(client, "/api/click", "x=" + std::to_string(picture_x) + "&y=" + std::to_string(picture_y));
    const Answer nowhere = post_form(client, "/api/click", "gauge=qheightind&x=130&y=5");
    for (const Answer* answer : {&by_gauge, &by_picture}) {
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(member_text(answer->body, "gauge"), "\"qheightind\"");
        EXPECT_EQ(member_text(answer->body, "handled"), "true");
        EXPECT_EQ(member_text(answer->body, "cursor"), "1");   // up arrow
    }
    // A click on a gauge but beside its areas is still counted: it is the third one received,
    // while handled stays at two.
    EXPECT_EQ(member_text(nowhere.body, "handled"), "false");
    EXPECT_EQ(member_text(nowhere.body, "cursor"), "null");

    const std::string state = get(client, "/api/state").body;
    EXPECT_EQ(member_text(member_text(state, "clicks"), "received"), "3");
    EXPECT_EQ(member_text(member_text(state, "clicks"), "handled"), "2");
    // Two steps up from 1013 mb, as the knob turned on the bench moves it.
    EXPECT_EQ(member_number(member_text(state, "tokens"), "0x4b"), 1015);
    const std::string events = member_text(get(client, "/api/events?after=0").body, "events");
    EXPECT_NE(events.find("\"kind\":\"key\",\"detail\":\"" + std::to_string(KEY_BARO_UP) + ":0\""), std::string::npos)
        << events;
}

// A click whose area sends no key event (the marker knob, a key of the
// speeds unit) is logged in the area's words; one that sends a key event (the
// baro knob) is logged by that event alone; a click beside every area not at all.
TEST(Serve, ClicksAreLoggedInTheirAreasWordsOrByTheirKeyEvent) {
    // The four clicks cover each way of logging: marker knob, baro knob, a spot without an area,
    // and a key of the speeds unit. The total of two "click" entries is what proves that neither
    // the baro knob nor the miss left one; the searches for single entries could not show that.
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    for (const char* click : {"gauge=qheightind&x=240&y=230", "gauge=qheightind&x=30&y=230", "gauge=qheightind&x=130&y=5",
                              "gauge=qcdu&x=209&y=273"})
        ASSERT_EQ(post_form(client, "/api/click", click).status, 200) << click;

    const std::string events = member_text(get(client, "/api/events?after=0").body, "events");
    const auto count = [&](const std::string& part) {
        size_t n = 0;
        for (size_t at = events.find(part); at != std::string::npos; at = events.find(part, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("\"gauge\":\"qheightind\",\"kind\":\"click\",\"detail\":\"marker knob: step up\""), 1u) << events;
    EXPECT_EQ(count("\"gauge\":\"qcdu\",\"kind\":\"click\",\"detail\":\"PROG key\""), 1u) << events;
    EXPECT_EQ(count("\"kind\":\"click\""), 2u) << events;
    EXPECT_EQ(count("\"kind\":\"key\",\"detail\":\"" + std::to_string(KEY_BARO_UP) + ":0\""), 1u) << events;
}

TEST(Serve, PictureIsAPngOfTheWholePanelForALaterCycle) {
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    const double cycle = member_number(get(client, "/api/state").body, "cycle");
    // With after set, the request asks for a picture of a later cycle than the one just read. The
    // cycle is turned into a whole number first, because to_string of a double writes decimals, as
    // in 12.000000, and the bench takes only whole numbers here.
    const httplib::Result frame = client.Get(("/api/frame.png?after=" + std::to_string(uint64_t(cycle))).c_str());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->status, 200);
    EXPECT_EQ(frame->get_header_value("Content-Type"), "image/png");
    EXPECT_GT(std::stod(frame->get_header_value("X-Panel-Cycle")), cycle);
    ASSERT_GT(frame->body.size(), 24u);
    // The first byte of a PNG is 0x89, which is no letter, so the readable part of the signature
    // starts at index 1.
    EXPECT_EQ(frame->body.substr(1, 3), "PNG");
    // IHDR: width and height, big-endian, against the layout's panel size.
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(frame->body[at + i]);
        return v;
    };
    const std::string panel = member_text(get(client, "/api/layout").body, "panel");
    EXPECT_EQ(be32(16), uint32_t(member_number(panel, "width")));
    EXPECT_EQ(be32(20), uint32_t(member_number(panel, "height")));
}

// Reading stops at the end of the bytes, so a body that is cut short gives a wrong or zero size,
// which the comparisons then catch, and not a read past its end.
uint32_t big_endian_32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// One tile of an answer: where it goes and its PNG's size.
struct TileSeen {
    std::string gauge;   // "" is the whole picture
    int x = 0, y = 0;
    uint32_t width = 0, height = 0;
};

// One answer of /api/tiles: its cycle and the tiles it brought.
struct TileAnswer {
    // A status of -1 means that no reply came. The index keeps the raw X-Tiles header, mainly so
    // that a failed check can print what the bench said it was sending.
    int status = -1;
    uint64_t cycle = 0;
    std::vector<TileSeen> tiles;
    bool every_tile_a_png = true;
    std::string index;

    // Names come in the order of the answer and are not merged: a gauge sent in three parts
    // appears three times. The tests rely on this when they compare with a list of one name
    // repeated.
    std::vector<std::string> gauges() const {
        std::vector<std::string> names;
        for (const TileSeen& t : tiles) names.push_back(t.gauge);
        return names;
    }
};

// The body is the PNGs one after the other with nothing between them, and the X-Tiles header tells
// where each goes and how many bytes it has. The sizes are taken from the PNGs themselves, not
// from the header. With entries of 900 and 300 bytes, the tiles are read at 0 and 900.
TileAnswer get_tiles(httplib::Client& client, const std::string& query) {
    TileAnswer answer;
    const httplib::Result got = client.Get(("/api/tiles?" + query).c_str());
    if (!got) return answer;
    answer.status = got->status;
    answer.cycle = std::strtoull(got->get_header_value("X-Panel-Cycle").c_str(), nullptr, 10);
    answer.index = got->get_header_value("X-Tiles");
    size_t offset = 0;
    for (size_t at = answer.index.find("{\"gauge\":"); at != std::string::npos; at = answer.index.find("{\"gauge\":", at + 1)) {
        const std::string entry = answer.index.substr(at, answer.index.find('}', at) + 1 - at);
        const std::string name = member_text(entry, "gauge");
        // member_text gives the name with its quotes, so the first and last character are dropped.
        // For the whole picture that leaves the empty string.
        answer.tiles.push_back(TileSeen{name.substr(1, name.size() - 2), int(member_number(entry, "x")), int(member_number(entry, "y")),
                                        big_endian_32(got->body, offset + 16), big_endian_32(got->body, offset + 20)});
        answer.every_tile_a_png = answer.every_tile_a_png && got->body.compare(offset + 1, 3, "PNG") == 0;
        // The offset moves on only after the tile at it has been read; the signature check above
        // needs it still at the start of this tile.
        offset += size_t(member_number(entry, "bytes"));
    }
    // The byte counts must add up to exactly the length of the body, so surplus or missing bytes
    // count as a failure even when each signature was found. An empty answer with an empty body
    // passes.
    answer.every_tile_a_png = answer.every_tile_a_png && offset == got->body.size();
    return answer;
}

// The first tiles of a kind nobody asked for yet are drawn from the next
// cycle on, and may take longer than a request waits (503).
TileAnswer first_tiles(httplib::Client& client, const std::string& query) {
    TileAnswer answer;
    // Only 503 is worth another try. Any other status goes back to the caller at once, so an
    // unexpected refusal is not hidden by repeating it. The test for attempt 0 is needed because
    // the status starts as -1.
    for (int attempt = 0; attempt < 5 && (attempt == 0 || answer.status == 503); ++attempt) answer = get_tiles(client, query);
    return answer;
}

// A gauge's box in the layout, as a tile at scale 1 would cover it.
TileSeen gauge_box(const std::string& layout, const std::string& name) {
    const std::string gauges = member_text(layout, "gauges");
    const size_t at = gauges.find("{\"name\":\"" + name + "\"");
    // This cut starts at the opening brace, so only the closing one has to be added. The name must
    // be on the panel: for an unknown one the position is npos and substr throws.
    const std::string entry = gauges.substr(at, gauges.find("\"areas\"", at) - at - 1) + "}";
    return TileSeen{name, int(member_number(entry, "x")), int(member_number(entry, "y")), uint32_t(member_number(entry, "width")),
                    uint32_t(member_number(entry, "height"))};
}

// Touching the box's edge counts as inside: a part at x 10 with width 20 fits a box that ends at
// 30. The sizes are cast to int because adding an unsigned width would make the sum unsigned, and
// a negative position would then turn into a huge one.
bool inside(const TileSeen& part, const TileSeen& box) {
    return part.x >= box.x && part.y >= box.y && part.x + int(part.width) <= box.x + int(box.width) &&
           part.y + int(part.height) <= box.y + int(box.height);
}

bool same_place(const TileSeen& a, const TileSeen& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A still panel sends nothing after its first tiles; a click sends the parts
// of the one gauge it changed, in the first answer of a cycle after the
// state that counts it (a click is never shown late); a viewer further
// behind gets that gauge whole.
TEST(Serve, TilesComeOnlyForTheGaugesThatChanged) {
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    const std::string layout = get(client, "/api/layout").body;
    const TileSeen cdu = gauge_box(layout, "qcdu");
    const TileAnswer first = first_tiles(client, "after=0&scale=1");
    ASSERT_EQ(first.status, 200);
    EXPECT_TRUE(first.every_tile_a_png) << first.index;
    // The whole picture comes first, then the gauges in panel order. The check after this one
    // takes qcdu by its index 4, so a change to the default panel has to be followed in both
    // lines.
    ASSERT_EQ(first.gauges(), (std::vector<std::string>{"", "qthr1", "qthr2", "qheightind", "qcdu", "qNavdsp"}));
    EXPECT_TRUE(same_place(first.tiles[4], cdu));
    const std::string panel = member_text(layout, "panel");
    EXPECT_EQ(member_number(first.index, "width"), member_number(panel, "width"));
    EXPECT_EQ(member_number(first.index, "height"), member_number(panel, "height"));

    // The flight has not started: nothing moves.
    const TileAnswer still = get_tiles(client, "after=" + std::to_string(first.cycle) + "&scale=1");
    // 204 says that nothing changed, but it still carries a cycle. A viewer takes that as its next
    // "after", which is how it keeps up without receiving pictures.
    EXPECT_EQ(still.status, 204);
    EXPECT_GT(still.cycle, first.cycle);
    EXPECT_TRUE(still.tiles.empty());

    uint64_t seen = still.cycle;
    for (const char* key : {"x=209&y=273", "x=131&y=244"}) {   // PROG, CLB
        SCOPED_TRACE(key);
        // The click's cycle may run as soon as the click is in: the cycle
        // before it is the one read before it was sent.
        const uint64_t before_click = uint64_t(member_number(get(client, "/api/state").body, "cycle"));
        const Answer clicked = post_form(client, "/api/click", std::string("gauge=qcdu&") + key);
        ASSERT_EQ(member_text(clicked.body, "handled"), "true");
        // The request starts from the last answer, not from the click, so it would also bring any
        // change in between. Since nothing else moves, all its tiles must belong to qcdu.
        const TileAnswer shown = get_tiles(client, "after=" + std::to_string(seen) + "&scale=1");
        EXPECT_EQ(shown.status, 200);
        EXPECT_GT(shown.cycle, before_click);
        ASSERT_FALSE(shown.tiles.empty());
        EXPECT_EQ(shown.gauges(), std::vector<std::string>(shown.tiles.size(), "qcdu"));
        EXPECT_TRUE(shown.every_tile_a_png) << shown.index;
        // The parts of the unit that changed, together fewer pixels than its box.
        long sent = 0;
        for (const TileSeen& part : shown.tiles) {
            EXPECT_TRUE(inside(part, cdu)) << shown.index;
            sent += long(part.width) * long(part.height);
        }
        // Sending the whole unit would also satisfy the checks on name and place. The smaller sum
        // of pixels is what shows that only parts were sent.
        EXPECT_LT(sent, long(cdu.width) * long(cdu.height)) << shown.index;
        seen = shown.cycle;
    }
    // Still as of the first answer, a viewer lacks the first click's part.
    const TileAnswer behind = get_tiles(client, "after=" + std::to_string(first.cycle) + "&scale=1");
    ASSERT_EQ(behind.gauges(), std::vector<std::string>{"qcdu"});
    EXPECT_TRUE(same_place(behind.tiles[0], cdu)) << behind.index;

    // One gauge alone: one tile, then nothing while it stays as it is.
    const TileAnswer alone = first_tiles(client, "gauge=qNavdsp&scale=2");
    EXPECT_EQ(alone.gauges(), std::vector<std::string>{"qNavdsp"});
    // The cycle passed on comes from an answer for this same gauge and scale, so 204 means that
    // this very picture has not changed since.
    EXPECT_EQ(get_tiles(client, "gauge=qNavdsp&scale=2&after=" + std::to_string(alone.cycle)).status, 204);
}

// A PNG of an answer decoded as the page's canvas holds it (none when it is
// no PNG).
std::optional<panelhost::Image> decoded_png(const std::string& png) {
    // Cairo pulls the bytes through a callback, and a lambda without captures is needed to pass as
    // a C function. What it has to remember between calls, the bytes and the position in them,
    // therefore travels through the closure pointer.
    struct Reader {
        const std::string& bytes;
        size_t at = 0;
    } reader{png};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto& r = *static_cast<Reader*>(closure);
            // Cairo wants exactly the length it asks for, so a shorter rest is an error and ends
            // the decoding. The subtraction cannot wrap, because the position only grows by
            // lengths that passed this test.
            if (r.bytes.size() - r.at < length) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, r.bytes.data() + r.at, length);
            r.at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    std::optional<panelhost::Image> image;
    // Cairo hands back a surface object even when decoding failed, with the error in its status.
    // That is why the status decides whether there is an image, while the destroy below runs in
    // both cases, after the pixels have been read.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) image = panelhost::image_of(surface);
    cairo_surface_destroy(surface);
    return image;
}

// What a viewer's canvas shows after drawing each tile of an answer where
// X-Tiles puts it; false when a tile is no PNG or falls outside.
bool draw_answer(const httplib::Result& got, panelhost::Image& canvas) {
    const std::string index = got->get_header_value("X-Tiles");
    canvas.width = int(member_number(index, "width"));
    canvas.height = int(member_number(index, "height"));
    // Resizing to the same size leaves the pixels as they are, and that is essential: later
    // answers bring only changed parts, which must land on what was drawn before. Clearing the
    // canvas here would lose everything that stood still.
    canvas.pixels.resize(size_t(canvas.width) * size_t(canvas.height));
    size_t offset = 0;
    for (size_t at = index.find("{\"gauge\":"); at != std::string::npos; at = index.find("{\"gauge\":", at + 1)) {
        const std::string entry = index.substr(at, index.find('}', at) + 1 - at);
        const size_t bytes = size_t(member_number(entry, "bytes"));
        const auto tile = decoded_png(got->body.substr(offset, bytes));
        offset += bytes;
        const int x = int(member_number(entry, "x")), y = int(member_number(entry, "y"));
        // This test must come before the copying, which writes into the canvas without checks of
        // its own. Tiles drawn before a bad one stay on the canvas, so after false its content is
        // of no use.
        if (!tile || x < 0 || y < 0 || x + tile->width > canvas.width || y + tile->height > canvas.height) return false;
        // Rows are copied one by one because the tile and the canvas differ in width. On a canvas
        // 1000 wide, a tile at x 10, y 3 has its first row written from index 3010. The pixels
        // replace the old ones and are not blended, and a later tile wins where two overlap.
        for (int row = 0; row < tile->height; ++row)
            std::copy_n(tile->pixels.begin() + long(row) * tile->width, tile->width,
                        canvas.pixels.begin() + long(y + row) * canvas.width + x);
    }
    return offset == got->body.size();
}

// A viewer that draws every answer's tiles in flight, at a scale where the
// gauges' changes go as several parts, ends with the picture of a viewer
// who gets every tile whole.
TEST(Serve, TilesDrawnAsTheyComeMakeTheWholePicture) {
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    ASSERT_EQ(post_form(client, "/api/flight", "action=seek&value=60").status, 200);
    ASSERT_EQ(post_form(client, "/api/flight", "action=play").status, 200);
    panelhost::Image canvas;
    uint64_t after = 0;
    int answers = 0, parts = 0;
    // One step of a viewer: ask for what came after the last cycle seen, and draw it. It returns
    // true only when tiles came. On 204 the cycle still moves on; on a failed request or another
    // status it stays, so the next step asks for the same changes again and none are skipped.
    const auto follow = [&] {
        const httplib::Result got = client.Get(("/api/tiles?scale=2&after=" + std::to_string(after)).c_str());
        if (!got || (got->status != 200 && got->status != 204)) return false;
        after = std::strtoull(got->get_header_value("X-Panel-Cycle").c_str(), nullptr, 10);
        if (got->status == 204) return false;
        ++answers;
        parts += int(count_of(got->get_header_value("X-Tiles"), "{\"gauge\":"));
        EXPECT_TRUE(draw_answer(got, canvas)) << got->get_header_value("X-Tiles");
        return true;
    };
    for (int attempt = 0; attempt < 5 && answers == 0; ++attempt) follow();
    ASSERT_EQ(answers, 1);
    // The first answer brings every tile whole, so its count is set aside and only the updates are
    // judged.
    const int first_parts = parts;
    // Steps without tiles do not count as answers, hence the separate limit of 400 requests, which
    // keeps a flight that stands still from looping forever.
    for (int asked = 0; answers < 40 && asked < 400; ++asked) follow();
    ASSERT_EQ(answers, 40);
    // More parts than answers and gauges: changes went in pieces.
    EXPECT_GT(parts - first_parts, 2 * (answers - 1));
    ASSERT_EQ(post_form(client, "/api/flight", "action=pause").status, 200);
    bool quiet = false;   // a second gone by with nothing new
    // After the pause, changes already made may still be waiting. The canvas is comparable only
    // once they have been fetched, so the steps go on until one brings nothing.
    for (int asked = 0; asked < 200 && !quiet; ++asked) quiet = !follow();
    ASSERT_TRUE(quiet);
    // A viewer who comes now gets each tile whole.
    const httplib::Result whole = client.Get("/api/tiles?scale=2&after=0");
    ASSERT_TRUE(whole && whole->status == 200);
    panelhost::Image picture;
    ASSERT_TRUE(draw_answer(whole, picture));
    // The sizes must agree before the pixels are compared, because one index runs through both
    // pictures. The differences are counted so that a failure prints one number and not two whole
    // pictures.
    ASSERT_EQ(canvas.width, picture.width);
    ASSERT_EQ(canvas.height, picture.height);
    long differing = 0;
    for (size_t i = 0; i < canvas.pixels.size(); ++i) differing += canvas.pixels[i] != picture.pixels[i];
    EXPECT_EQ(differing, 0);
}

// The picture a viewer asks for: the panel or one gauge, at the size its
// screen shows it, the scale taken in eighths.
struct PictureAsk {
    const char* query;
    const char* gauge;   // null: the whole panel
    double scale;        // what the picture is drawn at
};
// The second row is the one where the scale drawn differs from the scale asked for: 1.3 * 8 =
// 10.4, taken as 10, and 10 / 8 = 1.25. The others are whole eighths already, 2.5 being 20 of
// them, and include both ends of the range.
const PictureAsk picture_asks[] = {
    {"scale=2", nullptr, 2.0},
    {"scale=1.3", nullptr, 1.25},   // 10.4 eighths
    {"scale=0.25", nullptr, 0.25},
    {"gauge=qNavdsp", "qNavdsp", 1.0},
    {"gauge=qcdu&scale=2.5", "qcdu", 2.5},
    {"scale=4", nullptr, 4.0},
};

TEST(Serve, PictureIsDrawnAtTheScaleAndOfTheGaugeAskedFor) {
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    const std::string layout = get(client, "/api/layout").body;
    for (const PictureAsk& ask : picture_asks) {
        SCOPED_TRACE(ask.query);
        std::string extent = member_text(layout, "panel");
        if (ask.gauge) {
            const std::string gauges = member_text(layout, "gauges");
            const size_t at = gauges.find(std::string("{\"name\":\"") + ask.gauge + "\"");
            ASSERT_NE(at, std::string::npos);
            // The piece from "width" up to the comma before "areas" is wrapped in braces, so that
            // a gauge's size can be read in the same way as the panel's.
            extent = "{" + gauges.substr(gauges.find("\"width\"", at), gauges.find("\"areas\"", at) - gauges.find("\"width\"", at) - 1) + "}";
        }
        // A size nobody asked for yet is drawn from the next cycle on; a
        // large one may take longer than a picture request waits, and one
        // beyond the kinds drawn at once waits for one of them to fall idle
        // (503 until then).
        Answer answer;
        for (int attempt = 0; attempt < 40 && answer.status != 200; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            answer = get(client, std::string("/api/frame.png?") + ask.query);
        }
        ASSERT_EQ(answer.status, 200) << answer.body;
        ASSERT_GT(answer.body.size(), 24u);
        auto be32 = [&](size_t at) {
            uint32_t v = 0;
            for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(answer.body[at + i]);
            return v;
        };
        // The expected size is the unscaled one times the scale drawn, rounded to the nearest
        // pixel. For qcdu, 310 wide at 2.5, that is 775.
        EXPECT_EQ(be32(16), uint32_t(std::lround(member_number(extent, "width") * ask.scale)));
        EXPECT_EQ(be32(20), uint32_t(std::lround(member_number(extent, "height") * ask.scale)));
    }
}

// A stop on request is a normal end: status 0 and a last message on standard output that names the
// cycle reached. Standard error is printed only when the status is wrong.
TEST(Serve, StopsOnSigtermAndSaysWhere) {
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    const ServedPanel::Exit exit = bench.stop();
    EXPECT_EQ(exit.status, 0) << exit.err;
    EXPECT_NE(exit.out.find("panelhost serve: stopped after cycle "), std::string::npos) << exit.out;
}

struct BadOption {
    std::vector<std::string> args;
    std::string message;
};

TEST(ServeCommand, BadOptionsStopItWithAMessage) {
    // Three files are prepared: a trace with an unknown second column, a layout that is in order,
    // and one that does not fit its panel. The good layout is needed as well, because the last two
    // cases test what happens when --gauges disagrees with it, in its names or only in their
    // order.
    const std::string bad_trace = (paneltest::scratch_dir() / "bad.csv").string();
    paneltest::write_file(bad_trace, "altitude,bogus\n1,2\n");
    const std::string layout_file = (paneltest::scratch_dir() / "layout.json").string();
    paneltest::write_file(layout_file, R"({"gauges": [{"name": "qcdu", "x": 0, "y": 0}, {"name": "qthr1", "x": 400, "y": 0}]})");
    const std::string off_panel = (paneltest::scratch_dir() / "off.json").string();
    // The unit is 310 pixels wide and the panel only 300, so it falls off even when placed at 0.
    paneltest::write_file(off_panel, R"({"panel": {"width": 300, "height": 300}, "gauges": [{"name": "qcdu", "x": 0, "y": 0}]})");
    // The table is local because its paths are known only when the test runs. Port 65536 is one
    // past the highest; 0 is within the range. An empty --gauges counts as a gauge without a name
    // and does not fall back to the default panel.
    const BadOption cases[] = {
        {{"serve", "--listen", "8018"}, "give HOST:PORT"},
        {{"serve", "--listen", "127.0.0.1:65536"}, "the port must be 0 to 65535"},
        {{"serve", "--listen", "127.0.0.1:-1"}, "the port must be 0 to 65535"},
        {{"serve", "--listen", ":8018"}, "give HOST:PORT"},
        {{"serve", "--listen", "192.0.2.1:0"}, "cannot listen on 192.0.2.1:0"},
        {{"serve", "--trace", bad_trace}, "bad.csv:1:2: unknown column 'bogus'"},
        {{"serve", "--trace", bad_trace + ".missing"}, "File does not exist"},
        {{"serve", "--gauges", "qcdu,qradar"}, "qradar"},
        {{"serve", "--gauges", "qcdu,qcdu"}, "gauge qcdu is named twice"},
        {{"serve", "--gauges", ""}, "an empty gauge name"},
        {{"serve", "--layout", layout_file + ".missing"}, "layout.json.missing: no such layout file"},
        {{"serve", "--layout", off_panel}, "off.json: gauges[0] (qcdu): falls off the panel"},
        {{"serve", "--layout", layout_file, "--gauges", "qthr1"},
         "--gauges qthr1 differs from the gauges of " + layout_file + " (qcdu,qthr1)"},
        {{"serve", "--layout", layout_file, "--gauges", "qthr1,qcdu"}, "give the same gauges in the same order"},
    };
    for (const BadOption& bad : cases) {
        SCOPED_TRACE(bad.args.back());
        const paneltest::CommandResult result = paneltest::run_panelhost(bad.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(bad.message), std::string::npos) << result.err;
        // The address must not be announced before the options have been found good, since a
        // script that waits for that line would take the bench as running.
        EXPECT_EQ(result.out.find("the bench is at"), std::string::npos);
    }
}

// The port is read from the bench that is already running, so the clash is certain and does not
// depend on a fixed number being taken. The first bench lives until the end of the test and so
// holds the port while the second one tries.
TEST(ServeCommand, PortInUseIsRefused) {
    ServedPanel first;
    ASSERT_TRUE(first.started());
    const std::string address = "127.0.0.1:" + std::to_string(first.port());
    const paneltest::CommandResult second = paneltest::run_panelhost({"serve", "--listen", address});
    EXPECT_EQ(second.status, 2);
    EXPECT_NE(second.err.find("cannot listen on " + address), std::string::npos) << second.err;
}

}  // namespace
}  // namespace servetest
