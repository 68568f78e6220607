/*
 * Sends the panel's state and changed picture tiles to many viewers from one thread, as
 * server-sent events over non-blocking sockets. add() leaves a viewer in arriving_ under mutex_
 * and wakes the thread, as the panel's news does. Each pass of run() then takes the arrivals,
 * reads the latest pictures and state, queues and sends events, and sleeps in poll. The viewers,
 * frames and made events are handled on that thread without the lock; mutex_ guards running_,
 * count_ and arriving_.
 */
#include "stream_pusher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <set>
#include <string_view>

#include "host_error.h"
#include "json.h"

namespace panelhost {
namespace {

using Clock = std::chrono::steady_clock;

// Wakes the thread now and then with no news, for the viewers' deadlines.
constexpr int IDLE_WAKE_MS = 500;

// One event of a stream, framed as a chunk of the reply's body.
std::shared_ptr<const std::string> event_chunk(std::string_view name, std::string_view data) {
    // The blank line ends the event, so `data` must be a single line. "state" with "{}" makes 23
    // bytes, sent after the hex size 17.
    const std::string event = "event: " + std::string(name) + "\ndata: " + std::string(data) + "\n\n";
    char size[24];
    std::snprintf(size, sizeof size, "%zx\r\n", event.size());
    return std::make_shared<const std::string>(size + event + "\r\n");
}

std::string base64(const std::string& bytes) {
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string encoded(text);
    g_free(text);
    return encoded;
}

}  // namespace

// Owns its socket and closes it when destroyed; a copy would close the same descriptor twice, so
// copying is deleted.
struct StreamPusher::Viewer {
    int sock = -1;
    StreamAsk ask;
    uint64_t shown = 0;   // the cycle of the picture it was last sent
    // Compared by pointer, not by text. Holding the pointer also keeps a newer state from reusing
    // its address.
    std::shared_ptr<const std::string> state_sent;
    // Refilled only once empty, so a slow viewer holds at most one state and one tiles event; the
    // bytes are shared between viewers.
    std::deque<std::shared_ptr<const std::string>> queued;
    size_t offset = 0;    // into the first event queued
    Clock::time_point last_progress = Clock::now();
    bool ended = false;   // its connection is done with
    Viewer(int s, const StreamAsk& a) : sock(s), ask(a) {}
    ~Viewer() { ::close(sock); }
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;
};

StreamPusher::StreamPusher(PanelThread& panel) : panel_(panel) {
    // Non-blocking, because run() also reads it after a timeout, when nothing was written.
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd_ < 0) throw HostError("the bench cannot make its stream pusher's wake-up (eventfd failed)");
}

StreamPusher::~StreamPusher() {
    stop();
    ::close(wake_fd_);
}

void StreamPusher::start() {
    std::lock_guard lock(mutex_);
    if (running_) return;
    running_ = true;
    panel_.set_news_listener([this] { wake(); });
    thread_ = std::thread([this] { run(); });
}

void StreamPusher::stop() {
    {
        std::lock_guard lock(mutex_);
        if (!running_) return;
        running_ = false;
    }
    // The listener goes before the last wake and the join. The join is made without the lock,
    // since run() takes it on every pass and would otherwise never finish.
    panel_.set_news_listener(nullptr);
    wake();
    thread_.join();
    std::lock_guard lock(mutex_);
    arriving_.clear();
    count_ = 0;
}

bool StreamPusher::has_room() const {
    std::lock_guard lock(mutex_);
    return running_ && count_ < VIEWER_LIMIT;
}

void StreamPusher::add(int sock, const StreamAsk& ask) {
    // From here the socket closes with the viewer, so a refused one needs no clean-up by the
    // caller.
    auto viewer = std::make_unique<Viewer>(sock, ask);
    setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &SEND_BUFFER_BYTES, sizeof SEND_BUFFER_BYTES);
    {
        std::lock_guard lock(mutex_);
        if (!running_ || count_ >= VIEWER_LIMIT) return;   // closed as it goes
        arriving_.push_back(std::move(viewer));
        // Counts arrivals as well as viewers already taken, so a burst cannot pass the limit
        // before the thread runs.
        ++count_;
    }
    wake();
}

void StreamPusher::wake() {
    // The eventfd adds up its writes: several wakes before the next read end as one pass.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
}

void StreamPusher::run() {
    std::vector<pollfd> polled;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (!running_) break;
        }
        take_new_viewers();
        watch_kinds();
        for (const auto& viewer : viewers_) {
            if (viewer->queued.empty()) queue_events(*viewer);
            viewer->ended = !send_queued(*viewer);
        }
        drop_ended();
        polled.assign(1, pollfd{wake_fd_, POLLIN, 0});
        // POLLOUT is asked for only while bytes wait; an idle socket is nearly always writable and
        // would keep poll from sleeping.
        for (const auto& viewer : viewers_)
            polled.push_back(pollfd{viewer->sock, short(POLLIN | (viewer->queued.empty() ? 0 : POLLOUT)), 0});
        if (poll(polled.data(), polled.size(), IDLE_WAKE_MS) < 0 && errno != EINTR) break;
        uint64_t news = 0;
        [[maybe_unused]] const ssize_t read = ::read(wake_fd_, &news, sizeof news);
        // A viewer sends nothing after its request: what comes is dropped,
        // and its end (or an error) ends the stream.
        for (size_t n = 1; n < polled.size(); ++n) {
            // Slot 0 is the wake-up, so slot n is viewer n - 1. This holds because viewers_ does
            // not change between filling `polled` and here: new ones wait in arriving_.
            Viewer& viewer = *viewers_[n - 1];
            viewer.ended = (polled[n].revents & (POLLERR | POLLHUP | POLLNVAL)) ||
                           ((polled[n].revents & POLLIN) && !read_and_drop(viewer));
        }
        drop_ended();
    }
    viewers_.clear();
    frames_.clear();
    tiles_events_.clear();
}

void StreamPusher::drop_ended() {
    // Erasing a viewer closes its socket; its place is given back after that.
    const size_t gone = std::erase_if(viewers_, [](const std::unique_ptr<Viewer>& viewer) { return viewer->ended; });
    std::lock_guard lock(mutex_);
    count_ -= gone;
}

void StreamPusher::take_new_viewers() {
    std::lock_guard lock(mutex_);
    for (auto& viewer : arriving_) viewers_.push_back(std::move(viewer));
    arriving_.clear();
}

// Each kind a viewer watches is kept drawn, and its latest picture read;
// the events made of an older one go.
void StreamPusher::watch_kinds() {
    std::set<PictureKind> kinds;
    for (const auto& viewer : viewers_) kinds.insert(viewer->ask.kind);
    std::erase_if(frames_, [&](const auto& entry) { return !kinds.count(entry.first); });
    for (const PictureKind& kind : kinds) {
        panel_.watch(kind);
        auto frame = panel_.latest_frame(kind);
        auto& held = frames_[kind];
        // The same frame pointer means no new picture, so the events already made from it stay
        // good.
        if (frame == held) continue;
        held = std::move(frame);
        std::erase_if(tiles_events_, [&](const auto& entry) { return entry.first.first == kind; });
    }
    std::erase_if(tiles_events_, [&](const auto& entry) { return !kinds.count(entry.first.first); });
    auto state = panel_.state();
    if (state != state_) {
        state_ = std::move(state);
        state_event_ = state_ ? event_chunk("state", *state_) : nullptr;
    }
}

void StreamPusher::queue_events(Viewer& viewer) {
    if (viewer.ask.state && state_event_ && viewer.state_sent != state_) {
        viewer.queued.push_back(state_event_);
        viewer.state_sent = state_;
    }
    const auto frame = frames_.find(viewer.ask.kind);
    // A viewer at cycle 100 offered a frame of cycle 120 gets the tiles changed after 100, then
    // counts as shown 120. Pictures it was too slow for are thus merged into one event, and a new
    // viewer starts from 0.
    if (frame != frames_.end() && frame->second && frame->second->cycle > viewer.shown) {
        if (auto tiles = tiles_event(viewer.ask.kind, *frame->second, viewer.shown)) viewer.queued.push_back(std::move(tiles));
        viewer.shown = frame->second->cycle;
    }
    // Restarts the write deadline, so that quiet time with nothing to send does not count against
    // the viewer.
    if (!viewer.queued.empty()) viewer.last_progress = Clock::now();
}

// The tiles of `frame` that changed after `after`, as one event: where each
// goes and its PNG, and the cycle the picture is as of (with no tiles when
// none changed: the picture as it was still holds then). Null when a whole
// tile cannot be encoded: the viewer then lacks it until it changes again.
std::shared_ptr<const std::string> StreamPusher::tiles_event(const PictureKind& kind, const Frame& frame, uint64_t after) {
    // Viewers in step share one encoding. The frame's own cycle is not in the key because
    // watch_kinds() drops a kind's events when its frame changes.
    const auto key = std::make_pair(kind, after);
    if (const auto made = tiles_events_.find(key); made != tiles_events_.end()) return made->second;
    JsonWriter json;
    json.begin_object().member("cycle", frame.cycle).member("width", frame.width).member("height", frame.height);
    json.key("tiles").begin_array();
    std::shared_ptr<const std::string> event;
    try {
        for_each_tile_after(frame, after, [&](const std::string& gauge, int x, int y, const std::string& png) {
            json.begin_object().member("gauge", gauge).member("x", x).member("y", y).member("png", base64(png)).end_object();
        });
        json.end_array().end_object();
        event = event_chunk("tiles", json.str());
    } catch (const HostError& e) {
        std::fprintf(stderr, "panelhost: serve: a picture for the stream: %s\n", e.what());
    }
    // A null is kept too, so a failed encoding is not tried again for the next viewer at the same
    // cycle.
    tiles_events_[key] = event;
    return event;
}

// False means the connection is finished; true means all was sent or the rest can wait. If 600 of
// 1000 bytes go out, offset becomes 600 and the next send starts there.
bool StreamPusher::send_queued(Viewer& viewer) {
    while (!viewer.queued.empty()) {
        const std::string& event = *viewer.queued.front();
        // MSG_DONTWAIT keeps one slow viewer from holding up the others; MSG_NOSIGNAL turns a
        // closed peer into an error instead of a SIGPIPE.
        const ssize_t sent = ::send(viewer.sock, event.data() + viewer.offset, event.size() - viewer.offset, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
            // The socket is full: the viewer stays until WRITE_DEADLINE passes with no byte taken.
            return Clock::now() - viewer.last_progress < WRITE_DEADLINE;
        }
        viewer.last_progress = Clock::now();
        viewer.offset += size_t(sent);
        if (viewer.offset < event.size()) continue;
        viewer.queued.pop_front();
        viewer.offset = 0;
    }
    return true;
}

bool StreamPusher::read_and_drop(const Viewer& viewer) {
    char dropped[1024];
    const ssize_t got = ::recv(viewer.sock, dropped, sizeof dropped, MSG_DONTWAIT);
    // Zero bytes is the peer's orderly end. Anything beyond 1024 bytes stays readable and wakes
    // the next poll.
    return got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
}

}  // namespace panelhost
