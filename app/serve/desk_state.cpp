/*
 * Keeps one bench's panel and the flights that can play on it, and turns requests, feed lines and
 * clock ticks into changes of that panel. Each request either changes state at once or is refused
 * with a JSON reason; the panel itself moves on only in run_cycle(), which the constructor, tick()
 * and a playing flight call. The constructor publishes switches, makes the players and sets every
 * observer before it starts the panel. A pending seek, the play flag and the rows due together
 * decide what a tick does. The state and layout texts are built afresh from the panel at each
 * call.
 */
#include "desk_state.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "cockpit_start.h"
#include "element_list.h"
#include "element_names.h"
#include "host_paths.h"
#include "json.h"
#include "output_rows.h"
#include "quoted.h"
#include "request.h"
#include "sounds.h"
#include "tokens.h"

namespace panelhost {
namespace {

// The dump goes to its file in blocks of this size, as the cycles run.
constexpr size_t DUMP_BLOCK_BYTES = size_t(64) << 10;

// Tells state_json how many entries of an element's values to write: 2 for a slider, 3 for a
// sprite. A kind not listed here gives 0, so its values come out as an empty array.
int channel_count(int32_t kind) {
    switch (kind) {
    case ELEMENT_TYPE_NEEDLE:
    case ELEMENT_TYPE_STRING:
    case ELEMENT_TYPE_ICON: return 1;
    case ELEMENT_TYPE_SLIDER:
    case ELEMENT_TYPE_MOVING_IMAGE: return 2;
    case ELEMENT_TYPE_SPRITE: return 3;
    default: return 0;
    }
}

Reply ok(JsonWriter& json) { return Reply{200, json.take()}; }

}  // namespace

// The callers here use 400 for a request that is wrong in itself (an unknown name, a point
// outside, a number that does not parse) and 409 for one that the bench's present state rules out.
Reply refuse(int status, const std::string& reason) {
    JsonWriter json;
    json.begin_object().member("error", reason).end_object();
    return Reply{status, json.take()};
}

// The order matters throughout: switches are published before their names are read, players are
// made before the panel starts, and the handlers and observers are in place before the first
// cycle. The handlers capture `this`, so the object must stay where it was built.
DeskState::DeskState(const ServeSetup& setup) {
    const DemoPlayerMaker make_demo = record_demo_player(setup.modules, setup.gauges);
    panel_ = std::make_unique<Panel>(setup.gauges, setup.modules);
    // A switch panel on the bench publishes its own switches, cold.
    set_cockpit_start(*panel_);
    // Taken after set_cockpit_start, since that call publishes the switches whose names the
    // recording needs.
    recorder_.set_switches(panel_->host_switch_names());
    // Players publish the switches they drive before the panel starts, as a
    // replay does; all of them are published already, so nothing moves.
    if (setup.trace) players_["trace"] = std::make_unique<TraceFilePlayer>(*setup.trace, *panel_);
    // This player is made whether or not there is a trace, so source_ names an entry of players_
    // in either case.
    players_["demo"] = make_demo(*panel_);
    source_ = setup.trace ? "trace" : "demo";
    renderer_ = std::make_unique<PanelRenderer>(*panel_, setup.art, setup.layout, drawn_art_sets(setup.art));
    // Only the knob turned on the bench moves the setting: a flight's own
    // clicks are already in its rows' settings, and a replay of its trace
    // (which applies no key event) must see the same numbers.
    panel_->set_key_handler([this](uint32_t id, uint32_t) {
        // deliver_click raises this flag just around its call to the panel, so a key event that
        // comes at any other time leaves the barometer setting alone.
        if (!clicking_by_hand_) return;
        if (id == KEY_BARO_UP) step_barometer_tokens(panel_->tokens(), +1);
        if (id == KEY_BARO_DOWN) step_barometer_tokens(panel_->tokens(), -1);
    });
    // One map for each gauge, at the gauge's own index, keyed by the address of the mouse
    // rectangle. note_click_words looks up the pointer hit_test returns, so both must point at the
    // same rectangle objects.
    for (int g = 0; g < panel_->gauge_count(); ++g) {
        auto& words = area_words_.emplace_back();
        for (const NamedArea& area : named_mouse_areas(panel_->gauge(g))) words[area.rect] = area.does;
    }
    // Besides going to the recording, the click is noted here with the number of events logged so
    // far; settle_noted_click later looks only at events added after that.
    panel_->set_click_observer([this](int gauge, int32_t x, int32_t y) {
        recorder_.note_click(*panel_, gauge, x, y);
        note_click_words(gauge, x, y);
    });
    // The buffer starts with the header, so the first block written carries it. The observer tests
    // dump_file_ on each call because a failed write or finish_dump clears it while the observer
    // stays set.
    if (setup.dump) {
        dump_file_ = setup.dump;
        dump_ = DUMP_HEADER;
        panel_->set_callback_observer([this](const CallbackRecord& record) {
            if (!dump_file_) return;
            append_dump_row(dump_, *panel_, record);
            if (dump_.size() >= DUMP_BLOCK_BYTES) write_dump_block();
        });
    }
    // One cycle is run at once, so the panel has been through a cycle before the first tick or
    // request.
    panel_->start();
    run_cycle();
}

// Every cycle goes through here, so that the recording has a row for each
// (a tick's cycles during a seek too).
void DeskState::run_cycle() {
    // Settled before the cycle runs, so that key events sent during the cycle are not taken for
    // the click's own.
    settle_noted_click();
    // The row is taken before the panel runs, so it holds the values this cycle starts from.
    recorder_.record_cycle(*panel_);
    panel_->run_cycle();
}

// Only one click is held at a time, so the one before is settled first; otherwise a second click
// in the same cycle would overwrite it and its words would be lost. A click outside the areas, or
// in an area without words, notes nothing.
void DeskState::note_click_words(int gauge, int32_t x, int32_t y) {
    settle_noted_click();
    const MOUSERECT* area = panel_->hit_test(gauge, x, y);
    const auto& words = area_words_[size_t(gauge)];
    const auto found = area ? words.find(area) : words.end();
    if (found == words.end() || found->second.empty()) return;
    // The click is dated to the cycle about to run: after 41 cycles it is logged under 42.
    noted_click_ = NotedClick{panel_->cycle() + 1, gauge, found->second, panel_->events().size()};
}

// The click noted last goes into the log in its area's words unless its
// gauge sent a key event for it (the log names those by the key event).
void DeskState::settle_noted_click() {
    if (!noted_click_) return;
    const std::vector<Event>& events = panel_->events();
    const std::string& gauge = panel_->gauge(noted_click_->gauge).name();
    // With 7 events before the click and 9 now, the last two are searched. The min keeps the
    // iterator within the list should it be shorter than when the click was noted: 7 before and 3
    // now starts at the end and finds nothing.
    const auto from = events.begin() + std::ptrdiff_t(std::min(noted_click_->events_before, events.size()));
    const bool keyed = std::any_of(from, events.end(), [&](const Event& e) { return e.kind == "key" && e.gauge == gauge; });
    if (!keyed) click_events_.push_back(Event{noted_click_->cycle, gauge, "click", std::move(noted_click_->words)});
    noted_click_.reset();
}

// Settling first lets the newest click be part of the answer. The list is left empty, so an event
// is handed out once.
std::vector<Event> DeskState::take_click_events() {
    settle_noted_click();
    return std::exchange(click_events_, {});
}

// A write that fails (a full disk) ends the dump there; the bench goes on
// and says so when it stops.
void DeskState::write_dump_block() {
    // After a failure the null dump_file_ makes the observer return early. The buffer is cleared
    // on either path, so a failed block is neither tried again nor left to grow.
    try {
        dump_file_->write(dump_);
    } catch (const HostError& e) {
        dump_error_ = e.what();
        dump_file_ = nullptr;
    }
    dump_.clear();
}

// Writes what is left, however short the block, then reports a write error from now or from
// earlier in the run. Rows that come after this are dropped, and a further call writes nothing
// more.
void DeskState::finish_dump() {
    if (dump_file_) write_dump_block();
    dump_file_ = nullptr;
    if (!dump_error_.empty()) throw HostError(dump_error_);
}

// The panel is stopped in the destructor's body, while the members its observers use (the
// recorder, the dump buffer, the players) still exist.
DeskState::~DeskState() {
    if (panel_) panel_->stop();
}

// Looked up at each call, so a change of source_ takes effect at once. Null when no player has
// that name.
TracePlayer* DeskState::player() const {
    const auto found = players_.find(source_);
    return found == players_.end() ? nullptr : found->second.get();
}

void DeskState::fail_player(const std::string& message) {
    player_error_ = message;
    playing_ = false;
}

// Needs a player; tick checks for one first. Each row is put on the panel and then given a cycle
// of its own, so at speed 4 a tick runs four cycles and no row is skipped. A row that fails or
// does not exist gets no cycle, which tick makes up for.
void DeskState::advance_player(int rows) {
    TracePlayer* f = player();
    for (int i = 0; i < rows; ++i) {
        bool stepped = false;
        // On failure guarded has already cleared playing_ and stored the message, so leaving the
        // loop is enough.
        if (!guarded([&] { stepped = f->advance(true); })) break;
        if (!stepped) {
            playing_ = false;
            break;
        }
        run_cycle();
    }
}

// Runs `step` on the player; a HostError (a trace that cannot be read again)
// stops the flight with the error in the state, the panel goes on.
template <typename F>
bool DeskState::guarded(F&& step) {
    // Only a HostError is turned into a stopped flight; any other exception passes through to the
    // caller.
    try {
        step();
        return true;
    } catch (const HostError& e) {
        fail_player(e.what());
        return false;
    }
}

// Works on the pending seek until it is done or the time runs out; an unfinished one stays in
// seek_to_ for the next tick. `done` starts true and changes only when seek returns, so a seek
// that throws, or has no player, is given up instead of being tried forever.
void DeskState::continue_seek() {
    TracePlayer* f = player();
    bool done = true;
    const auto start = std::chrono::steady_clock::now();
    if (f && seek_to_) guarded([&] { done = f->seek(*seek_to_, start + seek_time_left_); });
    // The time spent is taken off the share, which tick refills, so several seek commands between
    // two ticks draw on one share. The min stops it at zero: with 10 ms left, 4 ms spent leaves 6,
    // and 12 ms spent leaves 0.
    seek_time_left_ -= std::min(seek_time_left_, std::chrono::steady_clock::now() - start);
    if (done) seek_to_.reset();
}

// Each path through a tick runs at least one cycle: while seeking, while paused, when no row is
// due and after the flight's rows. A pending seek comes first, so a flight that was playing goes
// on from the new row once the seek is done.
void DeskState::tick() {
    ++ticks_;
    seek_time_left_ = SEEK_SHARE;
    TracePlayer* f = player();
    if (seek_to_) {
        continue_seek();
        run_cycle();
        return;
    }
    if (!playing_ || !f) {
        run_cycle();
        return;
    }
    // The fraction of a row carries over to later ticks. At speed 0.25 the sum reaches 1 on every
    // fourth tick, which plays one row; at 1.5 the ticks play 1 row (0.5 left), then 2 (none
    // left), and so on.
    rows_due_ += speed_;
    const int rows = int(std::floor(rows_due_));
    rows_due_ -= rows;
    if (rows == 0) {
        run_cycle();
        return;
    }
    // Kept to see whether advance_player ran any cycle; it runs none when the first row fails or
    // the flight is already at its end.
    const uint64_t before = panel_->cycle();
    advance_player(rows);
    // The panel's clock never stops: a flight that ended in this tick still
    // leaves the tick its cycle.
    if (panel_->cycle() == before) run_cycle();
}

// Takes a valid gauge index and a point in that gauge's own pixels; both callers check these
// first. The area is looked up before the click, so the cursor in the reply is the one shown when
// the user clicked. A click that hits no area still counts as received, with a null cursor.
Reply DeskState::deliver_click(int gauge, int32_t x, int32_t y) {
    ++clicks_received_;
    const MOUSERECT* area = panel_->hit_test(gauge, x, y);
    clicking_by_hand_ = true;
    const bool handled = panel_->click(gauge, x, y);
    clicking_by_hand_ = false;
    if (handled) ++clicks_handled_;
    JsonWriter json;
    json.begin_object().member("gauge", panel_->gauge(gauge).name()).member("x", x).member("y", y);
    json.member("handled", handled).key("cursor");
    if (area)
        json.value(area->cursor);
    else
        json.null();
    json.member("clicks_received", clicks_received_).end_object();
    return ok(json);
}

// Finds the gauge under a point of the panel picture. The boxes leave out their right and bottom
// edges, so gauges side by side do not share a pixel; where boxes overlap, the lowest index gets
// the click.
Reply DeskState::click_picture(int32_t x, int32_t y) {
    const PIXPOINT size = renderer_->panel_size();
    if (x < 0 || y < 0 || x >= size.x || y >= size.y)
        return refuse(400, "the point (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the panel picture (" +
                               std::to_string(size.x) + " x " + std::to_string(size.y) + ")");
    for (int g = 0; g < panel_->gauge_count(); ++g) {
        const PIXPOINT origin = renderer_->gauge_origin(g), box = renderer_->gauge_box(g), extent = renderer_->gauge_size(g);
        if (x < origin.x || x >= origin.x + box.x || y < origin.y || y >= origin.y + box.y) continue;
        // The panel's pixels to the gauge's own, as the picture shows it.
        const auto own = [&](int32_t at, int32_t from, int32_t length) {
            // At scale 0.5, a point 49 pixels into the box is the gauge's pixel 98. The min keeps
            // the result on the gauge: if it were only 90 pixels wide, the click would land on 89.
            return std::min(length - 1, int32_t(std::floor((at - from) / renderer_->gauge_scale(g))));
        };
        return deliver_click(g, own(x, origin.x, extent.x), own(y, origin.y, extent.y));
    }
    // A point between the gauges is a valid click that nothing handled: it is answered with 200,
    // and the click counters stay as they were.
    JsonWriter json;
    json.begin_object().key("gauge").null().member("handled", false).end_object();
    return ok(json);
}

// Here the point is already in the gauge's own pixels, so the bounds are the unscaled size and
// nothing is converted.
Reply DeskState::click_gauge(const std::string& gauge, int32_t x, int32_t y) {
    const int g = panel_->gauge_index(gauge);
    if (g < 0) return refuse(400, "no gauge named " + quoted_text(gauge) + " on the panel");
    const PIXPOINT extent = renderer_->gauge_size(g);
    if (x < 0 || y < 0 || x >= extent.x || y >= extent.y)
        return refuse(400, "the point (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside " + gauge + " (" +
                               std::to_string(extent.x) + " x " + std::to_string(extent.y) + ")");
    return deliver_click(g, x, y);
}

// A name that is no panel switch gets 400; a known switch that the panel will not let be set now
// gets 409 with the panel's own reason. Nothing is set in either case.
Reply DeskState::set_switch(const std::string& name, int32_t value) {
    const auto& names = panel_switch_names();
    if (std::find(names.begin(), names.end(), name) == names.end())
        return refuse(400, quoted_text(name) + " is not a panel switch");
    if (const std::string refusal = panel_->switch_refusal(name); !refusal.empty()) return refuse(409, refusal);
    panel_->set_switch(name, value);
    JsonWriter json;
    json.begin_object().member("name", name).member("value", value).end_object();
    return ok(json);
}

// The token's form decides how the text is read. A text that does not fit is refused before the
// store is touched, so the old value stays.
Reply DeskState::set_token(int32_t token, const std::string& text) {
    TokenStore& tokens = panel_->tokens();
    switch (token_form(token)) {
    case TokenForm::integer: {
        const auto v = parse_int32(text);
        if (!v) return refuse(400, "token " + hex_text(token) + " takes a 32-bit integer, not " + quoted_text(text));
        tokens.set_integer(token, *v);
        break;
    }
    case TokenForm::text:
        if (!is_plain_text(text, TOKEN_TEXT_MAX))
            return refuse(400, "token " + hex_text(token) + " takes printable text of at most 15 bytes");
        tokens.set_text(token, text);
        break;
    case TokenForm::number: {
        const auto v = parse_number(text);
        if (!v) return refuse(400, "token " + hex_text(token) + " takes a number, not " + quoted_text(text));
        tokens.set_number(token, *v);
        break;
    }
    }
    // Remembered so that state_json reports this token even when the catalogue does not list it.
    tokens_set_by_hand_.insert(token);
    JsonWriter json;
    json.begin_object().member("token", hex_text(token)).member("value", text).end_object();
    return ok(json);
}

// Returns the error, or an empty string on success; both callers test for that. Tokens are marked
// as set by hand only after the whole set was accepted.
std::string DeskState::apply_values(const ValueSet& set) {
    if (std::string error = value_setter_.apply(set, *panel_); !error.empty()) return error;
    for (const TraceColumn& column : set.columns)
        if (column.kind == TraceColumn::Kind::token) tokens_set_by_hand_.insert(column.token);
    return {};
}

Reply DeskState::set_values(const ValueSet& set) {
    if (std::string error = apply_values(set); !error.empty()) return refuse(400, error);
    JsonWriter json;
    // The cycle given is the next to run, the first that can see these values.
    json.begin_object().member("cycle", panel_->cycle() + 1).key("set").begin_array();
    for (const TraceColumn& column : set.columns) json.value(column.header);
    for (const auto& [form, _] : set.sources) json.value(source_form_name(form));
    json.end_array().end_object();
    return ok(json);
}

// Feed lines take the panel over from the flight: play and any seek stop even if every line is
// refused. Lines are judged one by one, so a bad line does not hold back those after it.
Reply DeskState::take_feed_lines(const std::vector<FeedLine>& lines) {
    playing_ = false;
    seek_to_.reset();
    for (const FeedLine& line : lines) {
        // A line that arrives with an error is counted as refused without being applied.
        std::string error = line.error.empty() ? apply_values(line.set) : line.error;
        if (error.empty()) {
            ++feed_lines_set_;
            continue;
        }
        ++feed_lines_refused_;
        // Kept until the next refusal; lines accepted later do not clear it.
        feed_last_refusal_ = std::move(error);
        feed_last_refused_line_ = line.text;
    }
    return Reply{};
}

// Zero stands for no datagram so far, which gives no value, as does a bench without a feed. The
// stored time must be nanoseconds of the steady clock, since it is subtracted from that clock's
// present reading.
std::optional<double> DeskState::feed_quiet_seconds() const {
    const int64_t last = feed_ ? feed_->last_datagram_ns.load() : 0;
    if (last == 0) return std::nullopt;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() - last) * 1e-9;
}

// A feed that has not yet sent anything is not live, so it does not block the flight.
bool DeskState::feed_live() const {
    const auto quiet = feed_quiet_seconds();
    return quiet && *quiet < FEED_LIVE_SECONDS;
}

void DeskState::write_feed(JsonWriter& json) const {
    if (!feed_) {
        json.null();
        return;
    }
    json.begin_object().member("address", feed_->address).member("live", feed_live()).key("seconds_since_datagram");
    if (const auto quiet = feed_quiet_seconds())
        json.value(*quiet);
    else
        json.null();
    json.member("datagrams", feed_->datagrams.load()).member("lines_set", feed_lines_set_);
    json.member("lines_refused", feed_lines_refused_).member("last_refusal", feed_last_refusal_);
    json.member("last_refused_line", feed_last_refused_line_);
    json.key("dropped").begin_object().member("foreign", feed_->foreign.load()).member("oversized", feed_->oversized.load());
    json.member("lost", feed_->lost.load()).end_object().end_object();
}

Reply DeskState::describe_player() const {
    JsonWriter json;
    write_player(json);
    return ok(json);
}

// The action's name and the presence of a value are checked before anything changes, so "play"
// with a value and "seek" without one are both refused. Apart from refusals, the answer is the
// player's state after the command.
Reply DeskState::player_command(const std::string& action, const std::optional<std::string>& value) {
    const bool takes_value = action == "speed" || action == "seek" || action == "source" || action == "loop";
    if (action != "play" && action != "pause" && !takes_value)
        return refuse(400, "unknown flight action " + quoted_text(action) + " (play, pause, speed, seek, source, loop)");
    if (takes_value != value.has_value())
        return refuse(400, "the action " + quoted_text(action) + (takes_value ? " needs a value" : " takes no value"));
    // Handled before the current player is looked up. The new flight starts paused with no seek
    // pending and without the old flight's fraction of a row; it is not rewound, so it keeps its
    // own position.
    if (action == "source") {
        if (!players_.count(*value)) return refuse(400, "no flight source " + quoted_text(*value) + " in this bench");
        source_ = *value;
        playing_ = false;
        rows_due_ = 0;
        seek_to_.reset();
        return describe_player();
    }
    TracePlayer* f = player();
    if (!f) return refuse(409, "this bench has no flight to play");
    // While datagrams keep coming, the next feed lines would stop the flight again. Pause, speed,
    // loop and source are still accepted.
    if ((action == "play" || action == "seek") && feed_live())
        return refuse(409, "the feed is live: the flight plays and seeks once it stops");
    if (action == "speed") {
        const auto speed = parse_number(*value);
        // Written as "not within the range" so that a NaN, for which both comparisons are false,
        // is refused too.
        if (!speed || !(*speed >= MIN_FLIGHT_SPEED && *speed <= MAX_FLIGHT_SPEED))
            return refuse(400, "the speed must be a number from 0.25 to 64, not " + quoted_text(*value));
        speed_ = *speed;
    } else if (action == "seek") {
        const auto row = parse_int32(*value);
        // The length itself is allowed: it is the position after the last row. A flight of 100
        // rows takes 0 to 100.
        if (!row || *row < 0 || uint64_t(*row) > f->length())
            return refuse(400, "the row must be a whole number from 0 to " + std::to_string(f->length()) + ", not " +
                                   quoted_text(*value));
        seek_to_ = uint64_t(*row);
        // Starts at once with what is left of this tick's share, so a short seek can be finished
        // in this very reply; otherwise seeking_to shows the row and the ticks go on with it.
        continue_seek();
    } else if (action == "loop") {
        if (*value != "on" && *value != "off") return refuse(400, "loop is on or off, not " + quoted_text(*value));
        f->set_looping(*value == "on");
    } else if (action == "play") {
        // Play at the end starts the flight again: what a user pressing play
        // after the landing means.
        player_error_.clear();
        // If the rewind fails, the flight stays stopped and the reply is still 200, with the
        // reason in its "error" member.
        if (f->finished() && !guarded([&] { f->rewind(); })) return describe_player();
        playing_ = true;
    } else {
        playing_ = false;
    }
    return describe_player();
}

// Shared by the flight reply and the full state, so both show the same members. Without a player
// the names are empty and the counts zero, and seeking_to is null unless a seek is pending.
void DeskState::write_player(JsonWriter& json) const {
    const TracePlayer* f = player();
    json.begin_object().member("source", source_).key("sources").begin_array();
    for (const auto& entry : players_) json.value(entry.first);
    json.end_array();
    json.member("name", f ? f->name() : std::string()).member("phase", f ? f->phase() : std::string());
    json.member("playing", playing_).member("looping", f ? f->looping() : false).member("speed", speed_);
    json.member("position", f ? f->position() : 0ull).member("length", f ? f->length() : 0ull);
    json.member("finished", f ? f->finished() : false).member("error", player_error_).key("seeking_to");
    if (seek_to_)
        json.value(*seek_to_);
    else
        json.null();
    json.end_object();
}

std::string token_catalogue_json() {
    JsonWriter json;
    json.begin_array();
    for (const TokenInfo& info : TOKEN_CATALOGUE) {
        json.begin_object().member("token", hex_text(info.number)).member("name", info.name);
        json.member("meaning", info.meaning).member("unit", info.unit).member("form", token_form_name(info.form)).end_object();
    }
    json.end_array();
    return json.take();
}

// In index order, so a name's place in the list is the gauge index used elsewhere in this class.
std::vector<std::string> DeskState::gauge_names() const {
    std::vector<std::string> names;
    for (int g = 0; g < panel_->gauge_count(); ++g) names.push_back(panel_->gauge(g).name());
    return names;
}

namespace {

// The gauge's elements in chain order, as the state lists them: each one's
// name and title (the page a page image shows).
void write_element_names(JsonWriter& json, const ElementList& list) {
    json.key("elements").begin_array();
    for (const ElementList::Row& row : list.rows)
        json.begin_object().member("name", row.name).member("title", row.title).end_object();
    json.end_array();
}

}  // namespace

// A gauge's x and y are pixels of the panel picture, but its width and height are its own unscaled
// pixels; a reader needs the scale to place it. A gauge 200 wide at scale 0.5 covers about 100
// pixels of the picture.
std::string DeskState::layout_json() const {
    JsonWriter json;
    const PIXPOINT size = renderer_->panel_size();
    json.begin_object().member("cycle_hz", SERVE_CYCLE_HZ);
    json.key("panel").begin_object().member("width", size.x).member("height", size.y).end_object();
    json.key("gauges").begin_array();
    for (int g = 0; g < panel_->gauge_count(); ++g) {
        const PIXPOINT origin = renderer_->gauge_origin(g), extent = renderer_->gauge_size(g);
        json.begin_object().member("name", panel_->gauge(g).name());
        json.member("x", origin.x).member("y", origin.y).member("width", extent.x).member("height", extent.y);
        json.member("scale", renderer_->gauge_scale(g));
        json.key("areas").begin_array();
        for (const NamedArea& area : named_mouse_areas(panel_->gauge(g))) {
            const PIXBOX& box = area.rect->relative_box;
            json.begin_object().member("x", box.x).member("y", box.y).member("width", box.w).member("height", box.h);
            json.member("cursor", area.rect->cursor).member("does", area.does).end_object();
        }
        json.end_array();
        write_element_names(json, element_list_of(panel_->gauge(g)));
        json.end_object();
    }
    json.end_array().key("switches").begin_array();
    for (const std::string& name : panel_->host_switch_names()) json.value(name);
    json.end_array().key("sounds").begin_array();
    for (const Callout& c : callouts()) json.value(c.name);
    json.end_array().member("min_speed", MIN_FLIGHT_SPEED).member("max_speed", MAX_FLIGHT_SPEED).end_object();
    return json.take();
}

// The caller supplies the seconds and the last event's number; the rest is read from the panel and
// the counters as they stand, without running a cycle.
std::string DeskState::state_json(double seconds, uint64_t last_event) const {
    JsonWriter json;
    json.begin_object().member("cycle", panel_->cycle()).member("ticks", ticks_).member("seconds", seconds);
    json.member("last_event", last_event);
    json.key("switches").begin_object();
    for (const std::string& name : panel_->host_switch_names())
        json.member(name, panel_->registry().value(name).value_or(0));
    json.end_object().key("flight");
    write_player(json);
    json.key("clicks").begin_object().member("received", clicks_received_).member("handled", clicks_handled_).end_object();
    json.key("recording").begin_object().member("rows", recorder_.rows()).member("full", recorder_.full()).end_object();
    json.key("feed");
    write_feed(json);

    // Every token of the catalogue (the gauges read them all) and any other set by hand.
    std::set<int32_t> reported(tokens_set_by_hand_.begin(), tokens_set_by_hand_.end());
    // The set drops duplicates, so a catalogue token also set by hand is written once, and the
    // tokens come out in numeric order.
    for (const TokenInfo& info : TOKEN_CATALOGUE) reported.insert(info.number);
    const TokenStore& tokens = panel_->tokens();
    json.key("tokens").begin_object();
    for (const int32_t token : reported) {
        json.key(hex_text(token));
        switch (token_form(token)) {
        case TokenForm::integer: json.value(tokens.integer(token)); break;
        case TokenForm::text: json.value(tokens.text(token)); break;
        case TokenForm::number: json.value(tokens.number(token)); break;
        }
    }
    json.end_object();

    json.key("published").begin_object();
    for (const Registry::Entry& entry : panel_->registry().published()) json.member(entry.name, *entry.storage);
    json.end_object();

    json.key("gauges").begin_array();
    for (int g = 0; g < panel_->gauge_count(); ++g) {
        json.begin_object().member("name", panel_->gauge(g).name()).key("elements").begin_array();
        for (const ElementState& e : panel_->elements(g)) {
            json.begin_object().member("kind", element_kind_name(e.kind)).member("resource", e.element->resource_id);
            json.key("values").begin_array();
            // Bounded by the element's kind, so only the channels that kind uses are read and
            // shown.
            for (int c = 0; c < channel_count(e.kind); ++c) json.value(e.values[c]);
            json.end_array().member("hidden", e.hidden);
            // The text's length is searched for only within the buffer's size, so a text that
            // fills it without a terminating zero is not read past its end.
            if (e.text) json.member("text", std::string_view(e.text, strnlen(e.text, TEXT_BUFFER_SIZE)));
            json.end_object();
        }
        json.end_array().end_object();
    }
    json.end_array().end_object();
    return json.take();
}

}  // namespace panelhost
