// The bench's recorder: a session driven over HTTP, recorded, replays to
// the dump the live panel produced.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "panel_fixture.h"
#include "served_panel.h"

namespace servetest {
namespace {

// Polls the state about every 20 ms until the cycle number has risen by at least the given count
// from the first reading. With a start of 100 and 3 cycles it returns once the state shows 103 or
// later, so callers may rely on a minimum but not an exact number. There is no time limit: a clock
// that stops leaves the test waiting here.
void wait_cycles(httplib::Client& client, double cycles) {
    const double start = member_number(get(client, "/api/state").body, "cycle");
    while (member_number(get(client, "/api/state").body, "cycle") < start + cycles)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(ServeRecord, ARecordedSessionReplaysToTheLivePanelsDump) {
    const auto dir = paneltest::scratch_dir();
    const auto recording = dir / "session.csv";
    const auto live_dump = dir / "live_dump.csv";
    ServedPanel bench({"--record", recording.string(), "--dump", live_dump.string()});
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();

    // A little of everything the page does: switches, tokens of each form,
    // clicks on the gauges and the picture, and the demo flight played fast
    // and sought.
    const char* script[][2] = {
        {"/api/switch", "name=rangeb&value=3"},
        {"/api/token", "token=0x4a&value=12345.5"},
        {"/api/token", "token=0x18&value=0x1130"},
        {"/api/token", "token=0x347&value=AB%2CC%22D"},
        {"/api/click", "gauge=qcdu&x=50&y=240"},
        {"/api/click", "gauge=qcdu&x=50&y=240"},
        {"/api/flight", "action=speed&value=8"},
        {"/api/flight", "action=play"},
        {"/api/switch", "name=mfd&value=1"},
        {"/api/flight", "action=pause"},
        {"/api/flight", "action=seek&value=300"},
        {"/api/click", "gauge=qNavdsp&x=20&y=20"},
        {"/api/token", "token=0x51&value=-nan"},
        {"/api/token", "token=0x6b&value=1e-310"},
    };
    // Steps go in order, each over the same client. As doubles, the last two values are a negative
    // NaN and a number below the smallest normal one (about 2.2e-308), forms that a round trip
    // through text can easily lose.
    for (const auto& [path, form] : script) {
        SCOPED_TRACE(std::string(path) + " " + form);
        ASSERT_EQ(post_form(client, path, form).status, 200);
        // Spacing the steps keeps two of them from sharing a cycle, so the two identical clicks
        // come at least three cycles apart.
        wait_cycles(client, 3);
    }
    const std::string state = get(client, "/api/state").body;
    EXPECT_GT(member_number(member_text(state, "clicks"), "handled"), 0) << "a click reached a handler";

    // Fetched while the bench still runs, so it can hold only the rows so far; it is compared with
    // the finished file after the stop.
    const Answer saved = get(client, "/api/recording.csv");
    EXPECT_EQ(saved.status, 200);
    EXPECT_EQ(saved.content_type, "text/csv; charset=utf-8");
    EXPECT_EQ(saved.body.rfind("gmt_hour,gmt_minute,", 0), 0u) << saved.body.substr(0, 200);

    const ServedPanel::Exit exit = bench.stop();
    ASSERT_EQ(exit.status, 0) << exit.err;
    EXPECT_NE(exit.out.find("; wrote " + recording.string() + " (the session as a trace), " + live_dump.string() + " (dump)\n"),
              std::string::npos)
        << "the stop message names the files written: " << exit.out;

    // Read only after the bench has exited, when the recording is complete.
    const std::string trace = paneltest::read_file(recording);
    EXPECT_EQ(trace.rfind(saved.body, 0), 0u) << "the page's recording is the start of the session's";
    // The leading comma and the newline make this match the whole last field of a row: gauge=qcdu,
    // x=50, y=240 becomes qcdu:50:240.
    EXPECT_NE(trace.find(",qcdu:50:240\n"), std::string::npos) << "the clicks, in the row of the cycle after them";
    // The form value AB%2CC%22D decodes to AB,C"D. In CSV the comma calls for quotes round the
    // field and the inner quote is doubled, giving "AB,C""D".
    EXPECT_NE(trace.find("\"AB,C\"\"D\""), std::string::npos) << "the text token, quoted";

    const auto replayed_dump = dir / "replayed_dump.csv";
    const auto replayed = paneltest::run_panelhost(
        {"replay", recording.string(), "--modules", paneltest::module_dir().string(), "--dump", replayed_dump.string()});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    const std::string live = paneltest::read_file(live_dump);
    // Without a floor on the size, two empty or very short dumps would compare equal and pass.
    EXPECT_GT(live.size(), 100000u) << "the live panel ran many cycles";
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both dumps whole; the diff runs
    // only when the check fails, since the message is built only then.
    EXPECT_TRUE(live == paneltest::read_file(replayed_dump)) << "the replay differs from the live panel: "
                                                             << paneltest::run_panelhost({"diff", live_dump.string(), replayed_dump.string()}).out;
}

// A bench of chosen gauges, its flight looping round: the recording replays
// on a panel of the same gauges to the live dump.
TEST(ServeRecord, ASessionOfChosenGaugesAndALoopedFlightReplaysToItsDump) {
    const auto dir = paneltest::scratch_dir();
    const auto recording = dir / "session.csv";
    const auto live_dump = dir / "live_dump.csv";
    const std::string trace = (paneltest::source_dir() / "scenarios" / "hazards.csv").string();
    ServedPanel bench({"--gauges", "qcdu,qthr1", "--trace", trace, "--record", recording.string(), "--dump", live_dump.string()});
    ASSERT_TRUE(bench.started());
    httplib::Client client = bench.client();
    // The flight's length comes from the state because it depends on the trace given above; it
    // sets how long to wait for a full round.
    const double length = member_number(member_text(get(client, "/api/state").body, "flight"), "length");
    // Looping is switched on before play, so the flight cannot reach its end without it.
    for (const char* form : {"action=loop&value=on", "action=speed&value=8", "action=play"})
        ASSERT_EQ(post_form(client, "/api/flight", form).status, 200);
    ASSERT_EQ(post_form(client, "/api/click", "gauge=qcdu&x=209&y=272").status, 200);
    // Once round and a little more (a cycle a row): still playing, so it came round.
    wait_cycles(client, length + 40);
    // Asked before the stop, while the bench can still answer.
    EXPECT_EQ(member_text(member_text(get(client, "/api/state").body, "flight"), "playing"), "true");
    const ServedPanel::Exit exit = bench.stop();
    ASSERT_EQ(exit.status, 0) << exit.err;

    const auto replayed_dump = dir / "replayed_dump.csv";
    // The gauge list must match the one the bench was started with, or the two dumps would cover
    // different gauges.
    const auto replayed = paneltest::run_panelhost({"replay", recording.string(), "--gauges", "qcdu,qthr1", "--modules",
                                                    paneltest::module_dir().string(), "--dump", replayed_dump.string()});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    const std::string live = paneltest::read_file(live_dump);
    EXPECT_EQ(live.find(",qNavdsp,"), std::string::npos) << "only the gauges asked for";
    EXPECT_TRUE(live == paneltest::read_file(replayed_dump)) << "the replay differs from the live panel: "
                                                             << paneltest::run_panelhost({"diff", live_dump.string(), replayed_dump.string()}).out;
}

}  // namespace
}  // namespace servetest
