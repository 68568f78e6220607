#include "panel_thread.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include <malloc.h>

#include "changed_parts.h"
#include "json.h"
#include "sounds.h"
#include "image_io.h"

namespace panelhost {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto CYCLE_PERIOD = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / SERVE_CYCLE_HZ));
// Behind by more than this (a debugger stop, a suspended machine), the clock
// starts again from now rather than running the missed cycles in a burst.
constexpr auto CATCH_UP_LIMIT = std::chrono::seconds(1);
// A click is shown by a cycle run as soon as it is half a period after the
// one before, so a tap waits half a period at most, not a whole one.
constexpr auto CLICK_CYCLE_GAP = CYCLE_PERIOD / 2;
// Pictures are drawn only while someone has asked for one lately.
constexpr auto PICTURE_INTEREST = std::chrono::seconds(2);
// A kind of picture not asked for this long may give its place to another.
constexpr auto PICTURE_IDLE = std::chrono::seconds(1);
// Scaled art is kept for scale 2; a larger picture's bitmaps are filtered as
// it is drawn, so that no request keeps nine or sixteen times the art in
// memory.
constexpr int LARGEST_PRESCALED_SCALE = 2;
constexpr auto COMMAND_TIMEOUT = std::chrono::seconds(5);

bool changed_after(const Frame& frame, uint64_t cycle) {
    return std::any_of(frame.tiles.begin(), frame.tiles.end(), [&](const auto& tile) { return tile->changed > cycle; });
}

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

int64_t in_ns(Clock::duration span) { return std::chrono::duration_cast<std::chrono::nanoseconds>(span).count(); }

}  // namespace

Image SparePictures::take(const Slot& slot) {
    std::lock_guard lock(mutex_);
    const auto found = spare_.find(slot);
    if (found == spare_.end() || found->second.empty()) return {};
    Image image = std::move(found->second.back());
    found->second.pop_back();
    return image;
}

std::shared_ptr<const Image> SparePictures::hold(const Slot& slot, Image image) {
    // A frame may outlive the bench's thread in a reply being sent: the
    // picture then just goes.
    return std::shared_ptr<const Image>(new Image(std::move(image)), [slot, spare = weak_from_this()](Image* held) {
        if (const auto store = spare.lock()) store->give(slot, std::move(*held));
        delete held;
    });
}

void SparePictures::give(const Slot& slot, Image image) {
    std::lock_guard lock(mutex_);
    if (std::find(kept_kinds_.begin(), kept_kinds_.end(), slot.first) == kept_kinds_.end()) return;
    std::vector<Image>& kept = spare_[slot];
    if (kept.size() < SPARE_PER_SLOT) kept.push_back(std::move(image));
}

void SparePictures::keep_only(const std::vector<PictureKind>& kinds) {
    std::lock_guard lock(mutex_);
    kept_kinds_ = kinds;
    std::erase_if(spare_, [&](const auto& kept) { return std::find(kinds.begin(), kinds.end(), kept.first.first) == kinds.end(); });
}

PanelThread::PanelThread(const ServeSetup& setup) {
    std::promise<void> ready;
    std::future<void> loaded = ready.get_future();
    thread_ = std::thread([this, setup, promise = std::move(ready)]() mutable { run(setup, promise); });
    try {
        loaded.get();
    } catch (...) {
        thread_.join();
        throw;
    }
    encoder_ = std::thread([this] { encode_pictures(false); });
    large_encoder_ = std::thread([this] { encode_pictures(true); });
}

PanelThread::~PanelThread() {
    {
        std::scoped_lock lock(queue_mutex_, picture_mutex_);
        stopping_ = true;
    }
    queue_cv_.notify_all();
    picture_cv_.notify_all();
    frame_cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (encoder_.joinable()) encoder_.join();
    if (large_encoder_.joinable()) large_encoder_.join();
}

Reply PanelThread::call(Command command) {
    std::future<Reply> reply;
    std::shared_ptr<std::atomic<Claim>> claim;
    {
        std::lock_guard lock(queue_mutex_);
        if (stopping_) return refuse(503, "the bench is shutting down");
        if (queue_.size() >= QUEUE_LIMIT) return refuse(503, "the panel is busy: too many requests waiting");
        claim = std::make_shared<std::atomic<Claim>>(Claim::waiting);
        queue_.push_back(Pending{std::move(command), {}, claim});
        reply = queue_.back().reply.get_future();
    }
    queue_cv_.notify_one();
    if (reply.wait_for(COMMAND_TIMEOUT) != std::future_status::ready) {
        Claim waiting = Claim::waiting;
        if (claim->compare_exchange_strong(waiting, Claim::withdrawn)) return refuse(503, "the panel did not answer in time");
        // Taken just now: it runs, so its own answer is the true one.
    }
    return reply.get();
}

void PanelThread::run(const ServeSetup& setup, std::promise<void>& ready) {
    try {
        desk_ = std::make_unique<DeskState>(setup);
        layout_ = desk_->layout_json();
        gauge_names_ = desk_->gauge_names();
        value_reader_ = std::make_unique<const ValueReader>(desk_->panel());
        desk_->renderer().set_largest_prescaled_scale(LARGEST_PRESCALED_SCALE);
        panel_size_ = desk_->renderer().panel_size();
        for (int g = 0; g < int(gauge_names_.size()); ++g) gauge_sizes_.push_back(desk_->renderer().gauge_size(g));
        started_ = Clock::now();
        publish_state();
    } catch (...) {
        desk_.reset();
        ready.set_exception(std::current_exception());
        return;
    }
    ready.set_value();

    // One cycle in each period of the clock, on its beat, or earlier for a
    // click: the period's cycle then runs at once (half a period after the
    // one before at the soonest) and the beat passes over it.
    auto next_beat = Clock::now() + CYCLE_PERIOD;
    auto last_tick = Clock::now();
    std::optional<Clock::time_point> click_tick;
    bool ran_ahead = false;
    for (;;) {
        if (click_tick && Clock::now() >= *click_tick) {
            click_tick.reset();
            ran_ahead = true;
            last_tick = Clock::now();
            run_tick();
        } else if (Clock::now() >= next_beat) {
            if (!ran_ahead) {
                last_tick = Clock::now();
                run_tick();
            }
            ran_ahead = false;
            next_beat += CYCLE_PERIOD;
            if (Clock::now() - next_beat > CATCH_UP_LIMIT) next_beat = Clock::now() + CYCLE_PERIOD;
        }
        {
            std::unique_lock lock(queue_mutex_);
            queue_cv_.wait_until(lock, std::min(next_beat, click_tick.value_or(next_beat)),
                                 [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) break;
        }
        const uint64_t clicks_before = desk_->clicks_received();
        run_commands();
        if (desk_->clicks_received() != clicks_before && !ran_ahead && !click_tick)
            click_tick = std::max(Clock::now(), last_tick + CLICK_CYCLE_GAP);
    }
    // Whatever is still queued is answered, so that no request waits out its
    // time; then the panel stops on the thread that ran it.
    run_commands();
    desk_.reset();
}

void PanelThread::run_tick() {
    try {
        desk_->tick();
        collect_events();
        publish_state();
        draw_pictures();
    } catch (const std::exception& e) {
        // The clock goes on: one bad cycle must not take the bench down, nor
        // fill the terminal with the same complaint 18 times a second.
        if (tick_error_ != e.what())
            std::fprintf(stderr, "panelhost: serve: cycle %llu: %s\n", static_cast<unsigned long long>(desk_->cycle()), e.what());
        tick_error_ = e.what();
    }
}

void PanelThread::run_commands() {
    std::deque<Pending> batch;
    {
        std::lock_guard lock(queue_mutex_);
        batch.swap(queue_);
    }
    if (batch.empty()) return;
    std::vector<Reply> replies;
    for (Pending& p : batch) {
        Claim waiting = Claim::waiting;
        if (!p.claim->compare_exchange_strong(waiting, Claim::taken)) {
            replies.push_back(refuse(503, "the panel did not answer in time"));
            continue;
        }
        try {
            replies.push_back(desk_ ? p.command(*desk_) : refuse(503, "the bench is shutting down"));
        } catch (const std::exception& e) {
            replies.push_back(refuse(500, e.what()));
        }
    }
    // The state shows what the commands did before anyone hears back, so a
    // client that reads the state after its answer sees its own change.
    if (desk_) {
        collect_events();
        publish_state();
    }
    for (size_t i = 0; i < batch.size(); ++i) batch[i].reply.set_value(std::move(replies[i]));
}

void PanelThread::collect_events() {
    Panel& panel = desk_->panel();
    const std::vector<Event> clicks = desk_->take_click_events();
    if (panel.events().empty() && clicks.empty()) return;
    {
        std::lock_guard lock(state_mutex_);
        for (const auto* list : {&panel.events(), &clicks})
            for (const Event& e : *list) {
                events_.push_back(LoggedEvent{++last_sequence_, e});
                if (events_.size() > EVENT_LOG_LIMIT) events_.pop_front();
            }
    }
    panel.clear_events();
}

void PanelThread::publish_state() {
    const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    uint64_t last_event;
    {
        std::lock_guard lock(state_mutex_);
        last_event = last_sequence_;
    }
    latest_cycle_.store(desk_->cycle());
    auto state = std::make_shared<const std::string>(desk_->state_json(seconds, last_event));
    {
        std::lock_guard lock(state_mutex_);
        state_ = std::move(state);
    }
    tell_news();
}

void PanelThread::tell_news() {
    std::lock_guard lock(news_mutex_);
    if (news_listener_) news_listener_();
}

void PanelThread::set_news_listener(std::function<void()> listener) {
    std::lock_guard lock(news_mutex_);
    news_listener_ = std::move(listener);
}

std::shared_ptr<const std::string> PanelThread::state() const {
    std::lock_guard lock(state_mutex_);
    return state_;
}

std::string PanelThread::events_after(uint64_t after) const {
    JsonWriter json;
    std::lock_guard lock(state_mutex_);
    json.begin_object().member("last", last_sequence_).key("events").begin_array();
    for (const LoggedEvent& logged : events_) {
        if (logged.sequence <= after) continue;
        const Event& e = logged.event;
        json.begin_object().member("sequence", logged.sequence).member("cycle", e.cycle).member("gauge", e.gauge);
        json.member("kind", e.kind).member("detail", e.detail).key("callout");
        if (const auto callout = e.kind == "sound" ? callout_for_path(e.detail) : std::nullopt)
            json.value(*callout);
        else
            json.null();
        json.end_object();
    }
    json.end_array().end_object();
    return json.take();
}

bool PanelThread::asked_lately(int64_t asked_at) { return now_ns() - asked_at < in_ns(PICTURE_INTEREST); }

double PanelThread::area_of(const PictureKind& kind) const {
    const PIXPOINT size = kind.gauge < 0 ? panel_size_ : gauge_sizes_[size_t(kind.gauge)];
    return kind.scale() * kind.scale() * double(size.x) * size.y / (double(panel_size_.x) * panel_size_.y);
}

// Under picture_mutex_. A kind is kept while it is asked for: a new one
// takes the place of the kind asked for least lately, when no one asked for
// that one in the last second and no request waits for it; else there is
// no room for it now. So the pictures viewers are watching keep their place
// however many others are asked for.
bool PanelThread::admit(const PictureKind& kind) {
    const double area = area_of(kind);
    const int64_t now = now_ns();
    const auto has_room = [&] {
        double taken = area;
        for (const auto& entry : wanted_) taken += entry.second.area;
        return wanted_.size() < PICTURE_KIND_LIMIT && taken <= PICTURE_AREA_LIMIT;
    };
    while (!has_room()) {
        auto leaving = wanted_.end();
        for (auto it = wanted_.begin(); it != wanted_.end(); ++it) {
            const Wanted& w = it->second;
            if (w.waiting == 0 && now - w.asked_at >= in_ns(PICTURE_IDLE) &&
                (leaving == wanted_.end() || w.asked_at < leaving->second.asked_at))
                leaving = it;
        }
        if (leaving == wanted_.end()) return false;
        drop_kind(leaving->first);
    }
    wanted_[kind] = Wanted{now, now, 0, area};
    return true;
}

// Under picture_mutex_: the kind is being drawn, as taken in at `admitted_at`.
bool PanelThread::still_admitted(const PictureKind& kind, int64_t admitted_at) const {
    const auto found = wanted_.find(kind);
    return found != wanted_.end() && found->second.admitted_at == admitted_at;
}

// Under picture_mutex_: its pictures go, and its memory once the panel
// thread has let go of its part.
void PanelThread::drop_kind(PictureKind kind) {
    wanted_.erase(kind);
    frames_.erase(kind);
    drawn_.erase(kind);
    kinds_dropped_ = true;
    frame_cv_.notify_all();
}

std::vector<PanelThread::WantedKind> PanelThread::pictures_wanted() {
    std::vector<WantedKind> wanted;
    std::lock_guard lock(picture_mutex_);
    for (auto it = wanted_.begin(); it != wanted_.end();) {
        const auto [kind, w] = *it++;
        if (!asked_lately(w.asked_at) && w.waiting == 0)
            drop_kind(kind);
        else if (!drawn_.count(kind))
            wanted.push_back({kind, w.admitted_at});
    }
    return wanted;
}

// A tiled kind's tile of `gauge` (-1: the whole picture) where it goes in
// the picture: the panel's gauges in their boxes on the panel colour, one
// gauge alone as it draws itself.
PanelThread::DrawnTile PanelThread::draw_tile(const PictureKind& kind, size_t number, int gauge, uint64_t cycle) const {
    const PanelRenderer& renderer = desk_->renderer();
    const double scale = kind.scale();
    DrawnTile tile{gauge < 0 ? "" : gauge_names_[size_t(gauge)], 0, 0, cycle, {}};
    if (gauge < 0 || kind.gauge >= 0) {
        tile.pixels = desk_->render(gauge, scale);
        return tile;
    }
    const PIXPOINT origin = renderer.gauge_origin(gauge);
    tile.x = int(std::lround(origin.x * scale));
    tile.y = int(std::lround(origin.y * scale));
    tile.pixels = spare_->take({kind, number});
    tile.spare = true;
    renderer.render_gauge_box(gauge, scale, tile.pixels);
    return tile;
}

PanelThread::DrawnPicture PanelThread::changed_tiles(const PictureKind& kind, int64_t admitted_at) {
    DrawnPicture drawn;
    drawn.cycle = desk_->cycle();
    drawn.admitted_at = admitted_at;
    if (!kind.tiled) {
        drawn.tile_count = 1;
        drawn.changed[0] = DrawnTile{kind.gauge < 0 ? "" : gauge_names_[size_t(kind.gauge)], 0, 0, drawn.cycle,
                                     desk_->render(kind.gauge, kind.scale())};
        drawn.width = drawn.changed[0].pixels.width;
        drawn.height = drawn.changed[0].pixels.height;
        return drawn;
    }
    const PanelRenderer& renderer = desk_->renderer();
    // The panel's tiles: first the whole picture, for what lies between the
    // gauges (drawn once), then each gauge's box.
    std::vector<int> gauges{kind.gauge};
    if (kind.gauge < 0)
        for (int g = 0; g < int(gauge_names_.size()); ++g) gauges.push_back(g);
    // A kind taken in again starts afresh: its frames went when it was dropped.
    DrawnLooks& drawn_looks = drawn_looks_[kind];
    std::vector<std::string>& looks = drawn_looks.looks;
    const bool fresh = looks.size() != gauges.size() || drawn_looks.admitted_at != admitted_at;
    drawn_looks.admitted_at = admitted_at;
    if (fresh) looks.assign(gauges.size(), std::string());
    drawn.tile_count = gauges.size();
    for (size_t t = 0; t < gauges.size(); ++t) {
        std::string now = gauges[t] < 0 ? std::string() : renderer.gauge_looks(gauges[t]);
        if (!fresh && now == looks[t]) continue;
        looks[t] = std::move(now);
        drawn.changed.emplace(t, draw_tile(kind, t, gauges[t], drawn.cycle));
    }
    const auto [width, height] = kind.gauge < 0 ? renderer.panel_size() : renderer.gauge_size(kind.gauge);
    drawn.width = std::max(1, int(std::lround(width * kind.scale())));
    drawn.height = std::max(1, int(std::lround(height * kind.scale())));
    return drawn;
}

void PanelThread::draw_pictures() {
    const std::vector<WantedKind> wanted = pictures_wanted();
    std::vector<PictureKind> kept;
    bool dropped = false;
    {
        std::lock_guard lock(picture_mutex_);
        for (const auto& entry : wanted_) kept.push_back(entry.first);
        dropped = std::exchange(kinds_dropped_, false);
    }
    // Large pictures are mapped and unmapped whole (serve sets the threshold),
    // the rest glibc keeps unless asked to give back.
    if (dropped) malloc_trim(0);
    std::erase_if(drawn_looks_, [&](const auto& entry) { return std::find(kept.begin(), kept.end(), entry.first) == kept.end(); });
    spare_->keep_only(kept);
    if (wanted.empty()) return;
    for (const auto& [kind, admitted_at] : wanted) {
        DrawnPicture drawn = changed_tiles(kind, admitted_at);
        std::lock_guard lock(picture_mutex_);
        if (still_admitted(kind, admitted_at)) drawn_[kind] = std::move(drawn);
    }
    picture_cv_.notify_all();
}

std::shared_ptr<const Frame> PanelThread::frame_after(const PictureKind& kind, uint64_t cycle, std::chrono::milliseconds wait) {
    std::unique_lock lock(picture_mutex_);
    auto found = wanted_.find(kind);
    // A kind nobody looked at lately was not drawn: the one kept is of an old
    // cycle, so the answer is the first picture of a cycle from now on.
    if (found == wanted_.end() || !asked_lately(found->second.asked_at)) cycle = std::max(cycle, latest_cycle_.load());
    if (found == wanted_.end()) {
        if (!admit(kind)) return nullptr;
        found = wanted_.find(kind);
    }
    // A kind a request waits for is never dropped: `wanted` stays.
    Wanted& wanted = found->second;
    wanted.asked_at = now_ns();
    ++wanted.waiting;
    const auto newer = [&] {
        const auto frame = frames_.find(kind);
        return frame != frames_.end() && changed_after(*frame->second, cycle);
    };
    frame_cv_.wait_for(lock, wait, [&] { return stopping_ || newer(); });
    --wanted.waiting;
    const auto frame = frames_.find(kind);
    return frame == frames_.end() ? nullptr : frame->second;
}

bool PanelThread::watch(const PictureKind& kind) {
    std::lock_guard lock(picture_mutex_);
    const auto found = wanted_.find(kind);
    if (found == wanted_.end()) return admit(kind);
    found->second.asked_at = now_ns();
    return true;
}

std::shared_ptr<const Frame> PanelThread::latest_frame(const PictureKind& kind) {
    std::lock_guard lock(picture_mutex_);
    const auto frame = frames_.find(kind);
    return frame == frames_.end() ? nullptr : frame->second;
}

// The picture as of `drawn`: each changed tile with the parts of it that
// differ from the tile before (all of it when there was none), the others
// as they were; null when a tile never had a picture or cannot be encoded.
std::shared_ptr<const Frame> PanelThread::encoded(const PictureKind& kind, DrawnPicture& drawn) {
    auto frame = std::make_shared<Frame>();
    frame->cycle = drawn.cycle;
    frame->width = drawn.width;
    frame->height = drawn.height;
    {
        std::lock_guard lock(picture_mutex_);
        const auto before = frames_.find(kind);
        if (before != frames_.end() && before->second->tiles.size() == drawn.tile_count) frame->tiles = before->second->tiles;
    }
    frame->tiles.resize(drawn.tile_count);
    for (auto& [number, drawn_tile] : drawn.changed) {
        const Tile* old = frame->tiles[number].get();
        auto pixels = drawn_tile.spare ? spare_->hold({kind, number}, std::move(drawn_tile.pixels))
                                       : std::make_shared<const Image>(std::move(drawn_tile.pixels));
        const bool follows = kind.tiled && old;
        const std::vector<ImageBox> parts =
            follows ? changed_parts(*old->pixels, *pixels) : std::vector<ImageBox>{{0, 0, pixels->width, pixels->height}};
        if (parts.empty()) continue;   // drawn again, the same pixels
        auto tile = std::make_shared<Tile>();
        tile->gauge = drawn_tile.gauge;
        tile->x = drawn_tile.x;
        tile->y = drawn_tile.y;
        tile->changed = drawn_tile.cycle;
        tile->before = follows ? old->changed : 0;
        try {
            for (const ImageBox& part : parts)
                tile->parts.push_back({drawn_tile.x + part.x, drawn_tile.y + part.y, encode_png(*pixels, part, PngCompression::fast)});
        } catch (const HostError&) {
            return nullptr;
        }
        tile->pixels = std::move(pixels);
        frame->tiles[number] = std::move(tile);
    }
    const bool whole = std::all_of(frame->tiles.begin(), frame->tiles.end(), [](const auto& tile) { return tile != nullptr; });
    return whole ? frame : nullptr;
}

void for_each_tile_after(const Frame& frame, uint64_t after, const TakeTilePicture& take) {
    for (const auto& tile : frame.tiles) {
        if (tile->changed <= after) continue;
        if (after < tile->before) {
            take(tile->gauge, tile->x, tile->y, tile->whole_png());
            continue;
        }
        for (const TilePart& part : tile->parts) take(tile->gauge, part.x, part.y, part.png);
    }
}

const std::string& Tile::whole_png() const {
    std::call_once(encoded_, [this] { whole_png_ = encode_png(*pixels, PngCompression::fast); });
    return whole_png_;
}

// Each encoder takes the pictures of its size (large or not) as they are
// drawn; a kind dropped meanwhile keeps no frame.
void PanelThread::encode_pictures(bool large) {
    const auto take_mine = [&](std::map<PictureKind, DrawnPicture>& mine) {
        for (auto it = drawn_.begin(); it != drawn_.end();) {
            if (is_large(it->first) == large) {
                mine.insert(drawn_.extract(it++));
            } else {
                ++it;
            }
        }
        return !mine.empty();
    };
    for (;;) {
        std::map<PictureKind, DrawnPicture> drawn;
        {
            std::unique_lock lock(picture_mutex_);
            picture_cv_.wait(lock, [&] { return stopping_ || take_mine(drawn); });
            if (stopping_) return;
        }
        for (auto& [kind, picture] : drawn) {
            auto frame = encoded(kind, picture);
            if (!frame) continue;
            std::lock_guard lock(picture_mutex_);
            if (still_admitted(kind, picture.admitted_at)) frames_.insert_or_assign(kind, std::move(frame));
            frame_cv_.notify_all();
        }
        tell_news();
    }
}

}  // namespace panelhost
