// Values by name on the served bench: POST /api/values, and the live feed
// over UDP on loopback, from a file of lines (one datagram a line) through
// a recorded session that replays to the live panel's dump.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "panel_fixture.h"
#include "served_panel.h"

namespace servetest {
namespace {

using Json = nlohmann::json;

// A guard against a bench that never gets there, not a measure of it.
constexpr auto STATE_GUARD = std::chrono::seconds(30);

// Parsing without exceptions gives a discarded value for bad JSON, and another status gives null.
// Neither is an object, so wait_for takes both as "not yet" and asks again.
Json state_of(httplib::Client& client) {
    const Answer state = get(client, "/api/state");
    return state.status == 200 ? Json::parse(state.body, nullptr, false) : Json();
}

// The state once `done` holds of it; a test failure naming `what` if it
// never does.
Json wait_for(httplib::Client& client, const std::function<bool(const Json&)>& done, const std::string& what) {
    // The clock is steady, so a change of the system time neither shortens nor stretches the
    // guard. The deadline is looked at after the state, so a condition that already holds is seen
    // on the first pass. After a failure the last state is returned and the caller runs on,
    // because ADD_FAILURE does not end a test.
    const auto until = std::chrono::steady_clock::now() + STATE_GUARD;
    for (;;) {
        Json state = state_of(client);
        if (state.is_object() && done(state)) return state;
        if (std::chrono::steady_clock::now() > until) {
            ADD_FAILURE() << "the bench never came to " << what << "; its feed: " << state.value("feed", Json()).dump();
            return state;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The counter must be a field of the state's feed: indexing a const Json with a missing key is
// undefined, not an error that can be caught.
uint64_t fed(const Json& state, const char* counter) { return state["feed"][counter].get<uint64_t>(); }

// One datagram to the bench's feed, sent from `from` (a loopback address).
void send_datagram(int port, const std::string& bytes, const char* from = "127.0.0.1") {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    // Port 0 lets the system choose the source port. The address is what matters, since the bench
    // tells allowed senders from others by it.
    sockaddr_in local{AF_INET, 0, {}, {}};
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in feed{AF_INET, htons(uint16_t(port)), {}, {}};
    inet_pton(AF_INET, "127.0.0.1", &feed.sin_addr);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0) << from;
    EXPECT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&feed), sizeof feed), ssize_t(bytes.size()));
    close(fd);
}

// The tests start the feed on port 0, so the real port is known only from the state. Cutting at
// the last colon leaves the port.
int feed_port(httplib::Client& client) {
    const std::string address = state_of(client)["feed"]["address"].get<std::string>();
    return std::atoi(address.substr(address.rfind(':') + 1).c_str());
}

// The catalogue's tokens by name: the state's key ("altitude" -> "0x4a")
// and the token's form.
struct TokenKey {
    std::string key;
    std::string form;
};
std::map<std::string, TokenKey> token_keys(httplib::Client& client) {
    std::map<std::string, TokenKey> keys;
    // Parsed with exceptions on, unlike state_of: a catalogue that is not JSON ends the test here
    // and does not leave an empty map.
    for (const Json& token : Json::parse(get(client, "/api/tokens").body)) keys[token["name"]] = {token["token"], token["form"]};
    return keys;
}

// A fed value as the state shows it, by the token's form.
Json as_state_shows(const std::string& value, const std::string& form) {
    if (form == "text") return value;
    // Base 0 reads both decimal and 0x forms. Going through uint32_t keeps the low 32 bits, so
    // 0xFFFFFFFF becomes -1, the signed form in which the state shows an integer token.
    if (form == "integer") return int32_t(uint32_t(std::strtoll(value.c_str(), nullptr, 0)));
    return std::strtod(value.c_str(), nullptr);
}

double number_token(const Json& state, const std::string& key) { return state["tokens"][key].get<double>(); }

Answer post_json(httplib::Client& client, const std::string& body, const char* type = "application/json") {
    // The type is a parameter so that the refusal table can send forms and plain text through the
    // same call. No result means no HTTP answer came at all, which gives a default Answer.
    auto result = client.Post("/api/values", body, type);
    if (!result) return Answer{};
    return Answer{result->status, result->body, result->get_header_value("Content-Type")};
}

std::string error_of(const Answer& answer) { return Json::parse(answer.body, nullptr, false).value("error", ""); }

TEST(ServeValues, AJsonObjectOrAFormSetsManyValuesByNameAtOnce) {
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    // Four good items and one bad one. The error quotes the value as the body wrote it, 0.0, and
    // names the item at fault.
    const Answer json = post_json(client, R"({"altitude": 3000, "ias": 150.5, "rangeb": 3, "0x18": "0x1130", "nav1_mhz": 0.0})");
    EXPECT_EQ(json.status, 400) << "nav1_mhz 0 is no frequency";
    EXPECT_EQ(error_of(json), "'nav1_mhz=0.0': the frequency '0.0' is outside 100.00 to 199.99 MHz");

    const Answer set = post_json(client, R"({"altitude": 3000, "ias": 150.5, "rangeb": 3, "true_heading": 1, "magvar": 3})");
    ASSERT_EQ(set.status, 200) << set.body;
    // The answer lists the names as they were sent and in that order, not the tokens they were
    // converted to: true_heading appears here, although the token checked below is the magnetic
    // heading.
    EXPECT_EQ(Json::parse(set.body)["set"], Json({"altitude", "ias", "rangeb", "true_heading", "magvar"}));
    Json state = state_of(client);
    EXPECT_EQ(number_token(state, "0x4a"), 3000);
    EXPECT_EQ(number_token(state, "0x3d"), 150.5);
    EXPECT_EQ(state["switches"]["rangeb"], 3);
    // 1 - 3 = -2, wrapped to 358.
    EXPECT_NEAR(number_token(state, "0x51"), 358, 1e-9) << "the magnetic heading";

    // The same route takes a form. 111.3 MHz arrives as the packed digits 0x1130, and 0x999 is set
    // by its number alone.
    ASSERT_EQ(post_form(client, "/api/values", "altitude=4500.25&nav1_mhz=111.3&0x999=7").status, 200);
    state = state_of(client);
    EXPECT_EQ(number_token(state, "0x4a"), 4500.25);
    EXPECT_EQ(state["tokens"]["0x18"], 0x1130);
    EXPECT_EQ(number_token(state, "0x999"), 7) << "a token outside the catalogue, by number";
    EXPECT_EQ(post_form(client, "/api/token", "token=0x4a&value=12").status, 200) << "the single-token route stays";
}

TEST(ServeValues, ABadItemIsNamedAndNothingIsSet) {
    ServedPanel bench;
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    // A known altitude, so that the check at the end of the loop can tell a refused request from
    // one that set 3000 or 4000.
    ASSERT_EQ(post_json(client, R"({"altitude": 1000})").status, 200);
    // The good altitude comes first in most rows, so setting items one by one would show. The 9000
    // open brackets must get the ordinary answer for bad JSON, however deep they nest. A name
    // given twice is an error in both forms, though worded differently; a plain parse into a JSON
    // object would keep one of the two values without a word.
    const struct {
        std::string body;
        const char* type;
        int status;
        const char* error;
    } refused[] = {
        {R"({"altitude": 3000, "ias": "fast"})", "application/json", 400, "'ias=fast': bad number 'fast' for ias"},
        {R"({"altitude": 3000, "ias": true})", "application/json", 400, "'ias' has a boolean value: give a number or a text"},
        {R"({"altitude": 3000, "ias": {"knots": 150}})", "application/json", 400, "'ias' has an object value"},
        {R"({"altitude": 3000, "ias": [150]})", "application/json", 400, "'ias' has an array value"},
        {std::string(9000, '['), "application/json", 400, "the body is not JSON"},
        {R"({"altitude": 3000, "altitude": 4000})", "application/json", 400, "the name 'altitude' is given twice"},
        {R"([["altitude", 3000]])", "application/json", 400, "the body is not a JSON object of names and values"},
        {R"({"altitude": 30)", "application/json", 400, "the body is not JSON"},
        {R"({})", "application/json", 400, "no values given"},
        {"altitude=3000&airspeed=1", "application/x-www-form-urlencoded", 400, "'airspeed=1': unknown column 'airspeed'"},
        {"altitude=3000&altitude=4000", "application/x-www-form-urlencoded", 400, "'altitude=4000': column 'altitude' appears twice"},
        {"altitude=3000&true_heading=4", "application/x-www-form-urlencoded", 400, "true_heading needs magvar"},
        {"altitude=3000", "text/plain", 415, "send the values as a JSON object (application/json) or a form"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.body.substr(0, 60));
        const Answer answer = post_json(client, r.body, r.type);
        EXPECT_EQ(answer.status, r.status) << answer.body;
        EXPECT_NE(error_of(answer).find(r.error), std::string::npos) << answer.body;
        EXPECT_EQ(number_token(state_of(client), "0x4a"), 1000) << "nothing of a refused request is set";
    }
}

TEST(ServeFeed, ABadLineIsCountedWithItsReasonAndSetsNothing) {
    ServedPanel bench({"--feed", "udp:127.0.0.1:0", "--feed-from", "127.0.0.3"});
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    const int port = feed_port(client);
    send_datagram(port, "altitude=2000,ias=120\n", "127.0.0.3");
    // Waits until the altitude is 2000 before the bad lines go out, since that is the value they
    // must leave alone. The line gives no true heading, which is why nav1_true_bearing is refused
    // below.
    wait_for(client, [](const Json& s) { return fed(s, "lines_set") == 1; }, "the first line set");

    // Two different bounds are crossed here. The long text makes a line of 20 + 2100 = 2120 bytes,
    // over the 2048 a line may have, and it is refused with a reason. The line with 9000 spaces is
    // over what a datagram may have, and it is dropped before its lines are looked at.
    const struct {
        std::string datagram;
        const char* from;
        const char* counter;   // what goes up by one
        const char* reason;    // the state's last refusal, for a refused line
    } cases[] = {
        {"altitude=5000,ias=fast", "127.0.0.3", "lines_refused", "'ias=fast': bad number 'fast' for ias"},
        {"altitude=5000,ias", "127.0.0.3", "lines_refused", "the item 'ias' is not name=value"},
        {"altitude=5000,power=1,qcdu=2", "127.0.0.3", "lines_refused", "'qcdu=2': unknown column 'qcdu'"},
        {"altitude=5000,nav1_true_bearing=10", "127.0.0.3", "lines_refused", "nav1_true_bearing needs true_heading"},
        {"altitude=5000,0x347=" + std::string(2100, 'A'), "127.0.0.3", "lines_refused", "line of 2120 bytes, longer than 2048"},
        {"altitude=5000", "127.0.0.2", nullptr, nullptr},   // a sender not allowed
        {"altitude=5000," + std::string(9000, ' '), "127.0.0.3", nullptr, nullptr},   // over a datagram's bound
    };
    // Running totals of the datagrams expected to be dropped for each reason. The bench's own
    // counts are compared with them for equality, so a drop put down to the wrong reason fails.
    uint64_t foreign = 0, oversized = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.datagram.substr(0, 40) + " from " + c.from);
        // Taken before sending, so that the wait below sees the counter rise because of this
        // datagram and not an earlier one.
        const Json before = state_of(client);
        send_datagram(port, c.datagram, c.from);
        if (c.counter) {
            // The datagram and this client's requests travel separately, so the state may still be
            // the old one right after sending. Once the counter has risen, last_refusal belongs to
            // this line, as nothing else is being sent.
            const Json after = wait_for(client, [&](const Json& s) { return fed(s, c.counter) > fed(before, c.counter); }, c.counter);
            EXPECT_NE(after["feed"]["last_refusal"].get<std::string>().find(c.reason), std::string::npos) << after["feed"];
        } else {
            const bool from_foreign = std::string(c.from) != "127.0.0.3";
            (from_foreign ? foreign : oversized) += 1;
            wait_for(client, [&](const Json& s) { return s["feed"]["dropped"][from_foreign ? "foreign" : "oversized"] == (from_foreign ? foreign : oversized); },
                     "the datagram dropped");
        }
        EXPECT_EQ(number_token(state_of(client), "0x4a"), 2000) << "nothing of it is set";
    }
    // Two lines in one datagram, one bad: the good one is set.
    send_datagram(port, "altitude=2500\r\nias=x\n", "127.0.0.3");
    // Lines are judged one by one: the bad second line does not undo the first. This also shows CR
    // LF accepted as a line ending beside LF alone.
    const Json last = wait_for(client, [](const Json& s) { return fed(s, "lines_set") == 2; }, "the second good line set");
    EXPECT_EQ(number_token(last, "0x4a"), 2500);
    // One line at the start, five refused ones and this last datagram make 7. The foreign and the
    // oversized one are counted as dropped and not here.
    EXPECT_EQ(fed(last, "datagrams"), 7u) << "every datagram from an allowed sender, within its bound";
}

TEST(ServeFeed, TheExampleSenderFeedsAClimbThatEveryLineOfReads) {
    ServedPanel bench({"--feed", "udp:127.0.0.1:0"});
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    const std::string to = "127.0.0.1:" + std::to_string(feed_port(client));
    const auto sent = paneltest::run_program(
        {"python3", (paneltest::source_dir() / "tools" / "feed_sender.py").string(), "--to", to, "--climb", "1", "--rate", "50"});
    ASSERT_EQ(sent.status, 0) << sent.err;
    // One second at 50 lines a second gives 51 lines, with both the first and the last moment
    // sent. Waiting for the sum of set and refused lines lets a refusal show in the next check at
    // once, where waiting for 51 set lines would run into the guard.
    const Json state = wait_for(client, [](const Json& s) { return fed(s, "lines_set") + fed(s, "lines_refused") == 51; }, "the climb's 51 lines taken");
    EXPECT_EQ(fed(state, "lines_refused"), 0u) << state["feed"];
    EXPECT_GT(number_token(state, "0x41"), 0) << "climbing";
    // An address without a port must end the sender with a failure status, not leave it sending
    // nowhere.
    const auto refused = paneltest::run_program({"python3", (paneltest::source_dir() / "tools" / "feed_sender.py").string(), "--to", "nowhere"});
    EXPECT_NE(refused.status, 0);
}

TEST(ServeFeed, AnAddressNotLoopbackNeedsItsSendersNamedAndATakenPortIsRefused) {
    // A port some other program holds.
    const int holder = socket(AF_INET, SOCK_DGRAM, 0);
    // Port 0 asks for a free port, so the test does not depend on a fixed one being unused. The
    // address and the port are kept in network byte order, hence htonl here and ntohs below.
    sockaddr_in bound{AF_INET, 0, {htonl(INADDR_LOOPBACK)}, {}};
    socklen_t length = sizeof bound;
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
    // Only after the bind is the chosen port known. The length goes in as the size of the
    // structure and comes back as the size filled in.
    ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    const std::string taken = "udp:127.0.0.1:" + std::to_string(ntohs(bound.sin_port));
    const struct {
        std::vector<std::string> args;
        std::string error;
    } refused[] = {
        {{"--feed", "udp:192.0.2.1:0"}, "is not a loopback address: name the senders allowed with --feed-from ADDR"},
        {{"--feed-from", "127.0.0.1"}, "--feed-from names the senders of a --feed: give --feed too"},
        {{"--feed", "127.0.0.1:5018"}, "give udp:ADDR:PORT"},
        {{"--feed", taken}, "cannot take the feed at " + taken + ": Address already in use"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.error);
        // Listens on port 0, so the web side can start whatever else runs and the refusal comes
        // from the feed's arguments. run_panelhost gives back an exit status, so the program has
        // to end by itself in each row.
        std::vector<std::string> args = {"serve", "--listen", "127.0.0.1:0", "--modules", paneltest::module_dir().string()};
        args.insert(args.end(), r.args.begin(), r.args.end());
        const auto run = paneltest::run_panelhost(args);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find(r.error), std::string::npos) << run.err;
    }
    // The socket stays open until the runs are over: closed earlier, its port would be free again
    // and the last row would start a bench.
    close(holder);
}

// A fed session end to end, from a file of lines (one datagram each).
class FedSession : public testing::TestWithParam<const char*> {};

std::vector<std::string> lines_of(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    // Blank lines are left out because the test compares the number of lines with the bench's
    // counts of datagrams and of lines taken. A file that can't be opened gives an empty list,
    // which the test refuses at its start.
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The last value each name was given, across the lines.
std::map<std::string, std::string> last_values(const std::vector<std::string>& lines) {
    std::map<std::string, std::string> values;
    for (const std::string& line : lines)
        for (size_t start = 0; start <= line.size();) {
            // With no further comma find returns npos, and min turns that into the end of the
            // line. start then becomes one past the size and the inner loop ends.
            const size_t end = std::min(line.find(',', start), line.size());
            const std::string pair = line.substr(start, end - start);
            // Split at the first equals sign, as the bench does it, so a value may hold another
            // one. A later line overwrites an earlier one, which leaves the values the panel
            // should end with.
            values[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
            start = end + 1;
        }
    return values;
}

// fmod keeps the sign of its argument, so -2 stays -2 and the added turn makes it 358. The outer
// fmod takes back the turn that a positive angle did not need: 5 becomes 365 and then 5 again.
double wrapped(double degrees) { return std::fmod(std::fmod(degrees, 360) + 360, 360); }

// What the state must show for the values last fed: every token by its
// name, and what the source forms convert to.
void expect_fed_values(const Json& state, const std::map<std::string, std::string>& fed_values,
                       const std::map<std::string, TokenKey>& keys) {
    auto given = [&](const char* name) { return std::strtod(fed_values.at(name).c_str(), nullptr); };
    size_t checked = 0;
    for (const auto& [name, value] : fed_values) {
        // Names that are not in the catalogue are passed over here; the source forms have checks
        // of their own below.
        if (!keys.count(name)) continue;
        ++checked;
        const TokenKey& token = keys.at(name);
        EXPECT_EQ(state["tokens"][token.key], as_state_shows(value, token.form)) << name << "=" << value;
    }
    // Keeps the loop from passing without having compared a single token.
    EXPECT_GT(checked, 0u) << "the lines name tokens";
    if (fed_values.count("nav1_mhz")) {
        // Worked out here independently of the bench's own packing. 111.3 gives 11130 - 10000 =
        // 1130, whose digits 1, 1, 3, 0 make 0x1130. lround is needed because the product may fall
        // just short of a whole number and a plain cast would lose a hundredth.
        const int digits = int(std::lround(given("nav1_mhz") * 100)) - 10000;
        const int packed = (digits / 1000) << 12 | (digits / 100 % 10) << 8 | (digits / 10 % 10) << 4 | digits % 10;
        EXPECT_EQ(state["tokens"]["0x18"], packed) << "nav1_frequency from nav1_mhz";
    }
    if (fed_values.count("true_heading")) {
        // Uses the last magvar for the last true_heading. The bench converts with the variation
        // held when the heading comes, and a later variation alone does not move the heading, so a
        // data file must not end with a changed magvar after its last true_heading. A file that
        // gives true_heading must also give magvar, or the lookup throws.
        EXPECT_NEAR(state["tokens"]["0x51"].get<double>(), wrapped(given("true_heading") - given("magvar")), 1e-9);
        EXPECT_NEAR(state["tokens"]["0x33e"].get<double>(), given("magvar") * M_PI / 180, 1e-12);
    }
    if (fed_values.count("nav1_true_bearing")) {
        // The same care with order: the relative bearing is converted when the bearing comes, so
        // the last nav1_true_bearing must go with the last true_heading, not stand before a
        // changed one.
        EXPECT_NEAR(state["tokens"]["0x226"].get<double>(), wrapped(given("nav1_true_bearing") - given("true_heading")), 1e-9);
    }
}

std::string panel_picture(httplib::Client& client) {
    // An answer other than 200 means asking again at once, until the guard runs out. The bytes of
    // the PNG are returned as they came, for comparing whole pictures.
    for (const auto until = std::chrono::steady_clock::now() + STATE_GUARD; std::chrono::steady_clock::now() < until;) {
        const Answer picture = get(client, "/api/frame.png");
        if (picture.status == 200) return picture.body;
    }
    ADD_FAILURE() << "no picture";
    return {};
}

TEST_P(FedSession, SetsTheValuesHoldsThemWhenItStopsAndItsRecordingReplaysToTheLiveDump) {
    const std::vector<std::string> lines = lines_of(paneltest::source_dir() / "tests" / "serve" / "data" / GetParam());
    ASSERT_FALSE(lines.empty()) << GetParam();
    const auto dir = paneltest::scratch_dir();
    const auto recording = dir / "fed.csv", live_dump = dir / "live_dump.csv";
    ServedPanel bench({"--feed", "udp:127.0.0.1:0", "--record", recording.string(), "--dump", live_dump.string()});
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    const int port = feed_port(client);
    const auto keys = token_keys(client);
    // The flight is set playing so that the later check of playing == false shows the feed pausing
    // it, and not a flight that was never started.
    ASSERT_EQ(post_form(client, "/api/flight", "action=play").status, 200);
    const std::string picture_before = panel_picture(client);

    // A few datagrams ahead of the bench at most, so that none is lost in
    // the socket's buffer; each one a line, as a simulator sends them.
    constexpr size_t AHEAD = 32;
    for (size_t sent = 0; sent < lines.size(); ++sent) {
        if (sent % AHEAD == 0)
            wait_for(client, [&](const Json& s) { return fed(s, "datagrams") == sent; }, "the datagrams sent taken in");
        send_datagram(port, lines[sent]);
    }
    const Json state = wait_for(client, [&](const Json& s) { return fed(s, "lines_set") + fed(s, "lines_refused") == lines.size(); },
                                "every line taken");
    EXPECT_EQ(fed(state, "lines_refused"), 0u) << state["feed"];
    EXPECT_EQ(state["flight"]["playing"], false) << "the feed paused the flight";
    const Answer play = post_form(client, "/api/flight", "action=play");
    const Answer seek = post_form(client, "/api/flight", "action=seek&value=100");
    // The feed stops being live just by time passing, as nothing more is sent. If it is still live
    // now, it was live when play and seek were answered, so both had to be refused. On a slow
    // machine it may have stopped in between, and then their answers prove nothing and are not
    // checked.
    if (state_of(client)["feed"]["live"] == true) {   // the last datagram came under two seconds ago
        EXPECT_EQ(play.status, 409) << play.body;
        EXPECT_EQ(seek.status, 409) << seek.body;
    }
    expect_fed_values(state, last_values(lines), keys);

    // Waits out the two seconds after which the feed counts as stopped. The same values are then
    // checked again, so a token falling back to an earlier value when the feed goes silent would
    // be caught.
    const Json stopped = wait_for(client, [](const Json& s) { return s["feed"]["live"] == false; }, "the feed stopped");
    EXPECT_GE(stopped["feed"]["seconds_since_datagram"].get<double>(), 2.0);
    expect_fed_values(stopped, last_values(lines), keys);
    EXPECT_NE(panel_picture(client), picture_before) << "the gauges show the fed values";

    // The bench has to end before its recording and its dump are read, since a file still being
    // written could be cut short.
    const ServedPanel::Exit exit = bench.stop();
    ASSERT_EQ(exit.status, 0) << exit.err;
    const auto replayed_dump = dir / "replayed_dump.csv";
    const auto replayed = paneltest::run_panelhost(
        {"replay", recording.string(), "--modules", paneltest::module_dir().string(), "--dump", replayed_dump.string()});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    const std::string live = paneltest::read_file(live_dump);
    // Compared inside EXPECT_TRUE so that a difference does not print two whole dumps. The diff
    // after << runs only on failure and says where they part.
    EXPECT_TRUE(live == paneltest::read_file(replayed_dump))
        << "the replay differs from the live panel: " << paneltest::run_panelhost({"diff", live_dump.string(), replayed_dump.string()}).out;
}

// GoogleTest allows just letters, digits and underscores in these names, so the extension is cut
// off and the dashes replaced: feed-sample.lines becomes feed_sample. Names must stay distinct
// after this, so two files that differ only in extension would clash.
INSTANTIATE_TEST_SUITE_P(Lines, FedSession, testing::Values("feed-sample.lines", "flightgear-cut.lines"), [](const auto& info) {
    std::string name = info.param;
    name = name.substr(0, name.find('.'));
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

}  // namespace
}  // namespace servetest
