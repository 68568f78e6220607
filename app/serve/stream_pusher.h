// The viewers that are sent the panel as it changes: each one's connection,
// once its stream's head is answered, is held here, and one thread writes
// every viewer's events as the panel makes them (Server-Sent Events in
// chunks): the state when it changes, the tiles that changed since what
// the viewer was last sent. A viewer still taking an earlier event is sent
// nothing more until it has taken it; then it gets what changed since, from
// the newest picture, so one that falls behind skips to the newest. No
// worker waits on a viewer, however many watch.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "panel_thread.h"

namespace panelhost {

// What a viewer's stream carries: the tiles of one kind of picture, and the
// state when asked.
struct StreamAsk {
    PictureKind kind;
    bool state = false;
};

class StreamPusher {
public:
    explicit StreamPusher(PanelThread& panel);
    ~StreamPusher();
    StreamPusher(const StreamPusher&) = delete;
    StreamPusher& operator=(const StreamPusher&) = delete;

    // Starts the thread; stop() closes every stream and waits for it.
    void start();
    void stop();
    // Takes `sock` (its reply's head sent, its body chunked) and starts
    // writing its events; closes it at once when there is no room or the
    // pusher is not running.
    void add(int sock, const StreamAsk& ask);
    bool has_room() const;

    static constexpr size_t VIEWER_LIMIT = 256;
    // Each stream's send buffer: a viewer that stops reading holds this much
    // of what it was sent, not the pictures it skipped.
    static constexpr int SEND_BUFFER_BYTES = 64 * 1024;
    // A viewer that takes none of its event for this long is given up.
    static constexpr std::chrono::seconds WRITE_DEADLINE{10};

private:
    struct Viewer;
    void run();
    void take_new_viewers();
    void drop_ended();
    void watch_kinds();
    void queue_events(Viewer& viewer);
    // False when the viewer's connection is done with.
    bool send_queued(Viewer& viewer);
    bool read_and_drop(const Viewer& viewer);
    std::shared_ptr<const std::string> tiles_event(const PictureKind& kind, const Frame& frame, uint64_t after);
    void wake();

    PanelThread& panel_;
    int wake_fd_ = -1;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Viewer>> arriving_;
    size_t count_ = 0;   // viewers arriving and held
    bool running_ = false;

    // Pusher thread only.
    std::vector<std::unique_ptr<Viewer>> viewers_;
    std::map<PictureKind, std::shared_ptr<const Frame>> frames_;   // the latest of each kind watched
    // Each kind's tiles events of its latest frame, by the cycle the
    // viewers had: every viewer as far along gets the same one.
    std::map<std::pair<PictureKind, uint64_t>, std::shared_ptr<const std::string>> tiles_events_;
    std::shared_ptr<const std::string> state_;
    std::shared_ptr<const std::string> state_event_;
};

}  // namespace panelhost
