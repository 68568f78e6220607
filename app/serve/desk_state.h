// The live bench's panel and everything that acts on it: the trace players, the
// panel switches, tokens set by hand, clicks and the drawing. A desk lives
// on the panel thread alone (the gauges' state is process-wide and the
// Panel is single-threaded); the server reaches it only through commands
// that thread runs between cycles.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "feed.h"
#include "named_values.h"
#include "output_file.h"
#include "session_recorder.h"
#include "trace_player.h"
#include "panel.h"
#include "panel_layout.h"
#include "panel_renderer.h"

namespace panelhost {

class JsonWriter;

struct ServeSetup {
    std::filesystem::path modules;
    std::filesystem::path art;
    std::optional<std::filesystem::path> trace;
    // The live panel's dump, as a replay writes it, written as it goes
    // (serve --dump); none when null.
    OutputFile* dump = nullptr;
    std::vector<std::string> gauges = default_panel_order();   // in panel order
    std::optional<PanelLayoutFile> layout;                     // where they sit; else the cockpit's arrangement
};

// An answer to one request: HTTP status and a JSON body.
struct Reply {
    int status = 200;
    std::string body;
};

Reply refuse(int status, const std::string& reason);

// The token catalogue as the page lists it: token (0x4a), name, meaning, unit, form.
std::string token_catalogue_json();

inline constexpr double SERVE_CYCLE_HZ = 18.0;
// A feed whose last datagram is younger than this is live: the flight
// player waits for it to stop.
inline constexpr double FEED_LIVE_SECONDS = 2.0;
inline constexpr double MIN_FLIGHT_SPEED = 0.25;
inline constexpr double MAX_FLIGHT_SPEED = 64.0;

class DeskState {
public:
    explicit DeskState(const ServeSetup& setup);   // loads and starts the panel; throws HostError
    ~DeskState();

    // One tick of the 18 Hz panel clock. Paused, or playing slower than real
    // time, it runs one cycle; faster, it runs one cycle per flight row due,
    // so that no row's pre-update is skipped and a fast flight gives the
    // same callouts and displays as its replay.
    void tick();

    Reply click_picture(int32_t x, int32_t y);       // panel picture pixels at scale 1
    Reply click_gauge(const std::string& gauge, int32_t x, int32_t y);
    Reply set_switch(const std::string& name, int32_t value);
    Reply set_token(int32_t token, const std::string& value);
    // A set of named values, read off this thread: all set now (for the
    // next cycle), or none.
    Reply set_values(const ValueSet& set);
    // The feed's lines of one datagram, in order: each that reads is set,
    // each that does not is counted with its reason. The flight pauses and
    // a seek stops where it is: a feed and a trace never set one cycle.
    Reply take_feed_lines(const std::vector<FeedLine>& lines);
    void attach_feed(std::shared_ptr<const FeedCounters> counters) { feed_ = std::move(counters); }
    Reply player_command(const std::string& action, const std::optional<std::string>& value);

    // The whole panel (gauge -1) or one gauge, at `scale` times its size.
    Image render(int gauge, double scale) const {
        return gauge < 0 ? renderer_->render_panel(scale) : renderer_->render_gauge(gauge, scale);
    }
    const PanelRenderer& renderer() const { return *renderer_; }
    std::vector<std::string> gauge_names() const;
    uint64_t cycle() const { return panel_->cycle(); }
    uint64_t clicks_received() const { return clicks_received_; }
    Panel& panel() { return *panel_; }

    // The session as a trace, from the panel's first cycle (serve --record,
    // the page's recording).
    const SessionRecorder& recorder() const { return recorder_; }
    // Writes the dump's rows not written yet and ends it here: the dump
    // then holds every update-callback result up to this cycle, as `replay
    // --dump` writes them. Throws HostError when a write failed, now or
    // before.
    void finish_dump();

    // The clicks since the last call that reached a mouse area whose click
    // sent no key event, as events of kind "click" in the area's words
    // ("marker knob: step up"), so that the log names them as it names a
    // key event.
    std::vector<Event> take_click_events();

    std::string layout_json() const;
    // The whole live state after the last cycle, with the panel clock's
    // running time and the number of the last event logged (the bench page
    // reads the fields).
    std::string state_json(double seconds, uint64_t last_event) const;

private:
    // A seek sets rows without running cycles; its share of each tick (a
    // cycle is 55 ms), shared by the tick and the commands between two
    // ticks, leaves the 18 Hz clock on time however long the trace and
    // however many seeks.
    static constexpr auto SEEK_SHARE = std::chrono::milliseconds(30);

    // A click on the way to a mouse area with words, told before it is
    // delivered; settled (logged or not) once what it sent is known.
    struct NotedClick {
        uint64_t cycle;
        int gauge;
        std::string words;
        size_t events_before;   // the panel's events logged before it
    };

    void run_cycle();
    void note_click_words(int gauge, int32_t x, int32_t y);
    void settle_noted_click();
    Reply deliver_click(int gauge, int32_t x, int32_t y);
    Reply describe_player() const;
    TracePlayer* player() const;
    void advance_player(int rows);
    void continue_seek();
    void fail_player(const std::string& message);
    template <typename F>
    bool guarded(F&& step);
    void write_player(JsonWriter& json) const;
    void write_dump_block();
    std::string apply_values(const ValueSet& set);
    // Seconds since the feed's last datagram; none before the first.
    std::optional<double> feed_quiet_seconds() const;
    bool feed_live() const;
    void write_feed(JsonWriter& json) const;

    std::unique_ptr<Panel> panel_;
    std::unique_ptr<PanelRenderer> renderer_;
    std::map<std::string, std::unique_ptr<TracePlayer>> players_;   // "demo", "trace"
    std::string source_;
    bool playing_ = false;
    double speed_ = 1.0;
    double rows_due_ = 0;   // fraction of a row carried to the next tick
    std::optional<uint64_t> seek_to_;   // a seek longer than its share, continued tick by tick
    std::chrono::steady_clock::duration seek_time_left_ = SEEK_SHARE;   // of this tick's share
    std::string player_error_;
    std::set<int32_t> tokens_set_by_hand_;
    uint64_t ticks_ = 0;   // of the 18 Hz clock, whatever the playing speed
    uint64_t clicks_received_ = 0;
    uint64_t clicks_handled_ = 0;
    bool clicking_by_hand_ = false;
    std::vector<std::map<const MOUSERECT*, std::string>> area_words_;   // by gauge
    std::optional<NotedClick> noted_click_;
    std::vector<Event> click_events_;
    SessionRecorder recorder_;
    ValueSetter value_setter_;
    std::shared_ptr<const FeedCounters> feed_;   // none without --feed
    uint64_t feed_lines_set_ = 0;
    uint64_t feed_lines_refused_ = 0;
    std::string feed_last_refusal_;         // the last refused line's reason
    std::string feed_last_refused_line_;    // and an excerpt of it
    OutputFile* dump_file_ = nullptr;   // until the dump is finished
    std::string dump_;                  // its rows not written yet
    std::string dump_error_;            // the first write that failed
};

}  // namespace panelhost
