// The thread that owns the live bench's desk: it runs the panel at its
// 18 Hz cycle, runs the server's commands one at a time between cycles, and
// leaves behind, for any number of readers, the latest state, the latest
// picture and the log of sound and key events.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desk_state.h"

namespace panelhost {

// Which picture a viewer asks for: the panel or one gauge, at a scale in
// eighths (so that a window being resized does not ask for a new size with
// every pixel).
// Tiled, the panel comes as one tile per gauge's box (and the whole panel
// once) and one gauge as one tile, each drawn and sent only when its
// gauge's elements gave another value, hidden flag or text; else the whole
// picture, anew every cycle.
struct PictureKind {
    int gauge = -1;   // -1: the whole panel
    int eighths = 8;
    bool tiled = false;
    double scale() const { return eighths / 8.0; }
    auto operator<=>(const PictureKind&) const = default;
};

// Pixels of a tile that changed, where they go in the picture, as a PNG.
struct TilePart {
    int x = 0, y = 0;
    std::string png;
};

// A part of a picture, in the picture's pixels, as it last changed, with
// the parts of it that changed then: all that a viewer who has the tile as it
// was before needs.
struct Tile {
    std::string gauge;       // the gauge it shows; "": the whole picture
    int x = 0, y = 0;
    uint64_t changed = 0;    // the cycle its pixels last changed
    uint64_t before = 0;     // the cycle of the change before that (0: none)
    std::vector<TilePart> parts;
    std::shared_ptr<const Image> pixels;   // the whole tile
    // The whole tile's PNG, made for the first viewer who lacks the tile as
    // it was before (throws HostError when it cannot be encoded).
    const std::string& whole_png() const;

private:
    mutable std::once_flag encoded_;
    mutable std::string whole_png_;
};

// A picture as of one cycle: its tiles, each as last changed.
struct Frame {
    uint64_t cycle = 0;
    int width = 0, height = 0;   // of the whole picture
    std::vector<std::shared_ptr<const Tile>> tiles;
};

// The pictures of `frame` that a viewer who has it as of cycle `after`
// lacks, each with its gauge and where it goes: of each tile changed since,
// the parts that changed when the viewer has the tile as it was before,
// else the whole tile (throws HostError when that cannot be encoded).
using TakeTilePicture = std::function<void(const std::string& gauge, int x, int y, const std::string& png)>;
void for_each_tile_after(const Frame& frame, uint64_t after, const TakeTilePicture& take);

// The memory of tiles' pictures no frame shows any more, kept for the next
// picture of the same tile (drawing into it saves an allocation and a fill
// of the whole box every time the gauge changes). Shared by the panel
// thread, which takes, and whoever lets go of a frame last.
class SparePictures : public std::enable_shared_from_this<SparePictures> {
public:
    using Slot = std::pair<PictureKind, size_t>;   // a kind's tile number
    Image take(const Slot& slot);                  // empty when none is spare
    // A picture of `slot` that goes back here when its last holder lets go.
    std::shared_ptr<const Image> hold(const Slot& slot, Image image);
    // Only these kinds' pictures are kept from now on.
    void keep_only(const std::vector<PictureKind>& kinds);

private:
    static constexpr size_t SPARE_PER_SLOT = 2;
    void give(const Slot& slot, Image image);
    std::mutex mutex_;
    std::map<Slot, std::vector<Image>> spare_;
    std::vector<PictureKind> kept_kinds_;
};

class PanelThread {
public:
    using Command = std::function<Reply(DeskState&)>;

    // Starts the thread and waits until the desk is loaded; rethrows the
    // desk's HostError when it cannot be.
    explicit PanelThread(const ServeSetup& setup);
    ~PanelThread();
    PanelThread(const PanelThread&) = delete;
    PanelThread& operator=(const PanelThread&) = delete;

    // Runs `command` on the panel thread and returns its reply; 503 when the
    // queue is full or the panel does not get to it in time.
    Reply call(Command command);

    const std::string& layout() const { return layout_; }
    const std::vector<std::string>& gauge_names() const { return gauge_names_; }
    // Reads named values for this panel, on any thread.
    const ValueReader& value_reader() const { return *value_reader_; }
    std::shared_ptr<const std::string> state() const;
    // Events with a sequence number above `after`, as a JSON object.
    std::string events_after(uint64_t after) const;
    // The first picture of `kind` with a tile changed after `cycle`, waiting
    // up to `wait` for it; the latest one when none comes in time (null
    // before the first, and when there is no room to draw the kind now: see
    // PICTURE_KIND_LIMIT).
    std::shared_ptr<const Frame> frame_after(const PictureKind& kind, uint64_t cycle, std::chrono::milliseconds wait);
    // Keeps `kind` drawn as though asked for now, taking it in when it is not
    // drawn yet; false when there is no room for it now (as frame_after).
    bool watch(const PictureKind& kind);
    // The latest picture of `kind`; null before the first.
    std::shared_ptr<const Frame> latest_frame(const PictureKind& kind);
    // Called from the panel's threads whenever a new state or picture is
    // there (with no lock of theirs held); an empty one unhooks it.
    void set_news_listener(std::function<void()> listener);

    static constexpr size_t QUEUE_LIMIT = 256;
    static constexpr size_t EVENT_LOG_LIMIT = 1000;
    // The kinds of picture drawn at once: at most this many, and at most
    // PICTURE_AREA_LIMIT times the panel's area at scale 1 in all (the panel
    // at scale 4 is 16). A kind asked for beyond them takes the place of the
    // one asked for least lately, if that one has no request waiting and
    // was not asked for in the last second; else it is refused for now.
    static constexpr size_t PICTURE_KIND_LIMIT = 4;
    static constexpr double PICTURE_AREA_LIMIT = 24;
    // A picture larger than the panel at scale 2 (a large screen's) is
    // encoded on a thread of its own, so that the others never wait behind
    // it.
    static constexpr double LARGE_PICTURE_AREA = 4;

private:
    // A command is taken by the panel thread or withdrawn by its caller,
    // whichever comes first: one refused for time never runs later.
    enum class Claim { waiting, taken, withdrawn };
    struct Pending {
        Command command;
        std::promise<Reply> reply;
        std::shared_ptr<std::atomic<Claim>> claim;
    };
    struct LoggedEvent {
        uint64_t sequence;
        Event event;
    };

    void run(const ServeSetup& setup, std::promise<void>& ready);
    void run_tick();
    void run_commands();
    void collect_events();
    void publish_state();
    void tell_news();
    // A kind of picture being drawn.
    struct Wanted {
        int64_t admitted_at = 0;   // steady clock, nanoseconds
        int64_t asked_at = 0;      // the last request's
        int waiting = 0;           // requests waiting for its next picture
        double area = 0;           // in areas of the panel at scale 1
    };
    static bool asked_lately(int64_t asked_at);
    double area_of(const PictureKind& kind) const;
    bool is_large(const PictureKind& kind) const { return area_of(kind) > LARGE_PICTURE_AREA; }
    // Makes room for `kind` and takes it in; false when there is no room.
    bool admit(const PictureKind& kind);
    void drop_kind(PictureKind kind);   // a copy: the caller may name it by a key of the maps it leaves
    bool still_admitted(const PictureKind& kind, int64_t admitted_at) const;
    // The kinds to draw this cycle, each with when it was taken in: those
    // asked for lately whose last picture an encoder has taken (the kinds
    // no one asked for lately are forgotten).
    using WantedKind = std::pair<PictureKind, int64_t>;
    std::vector<WantedKind> pictures_wanted();
    void draw_pictures();
    void encode_pictures(bool large);
    // One tile's pixels as drawn at a cycle, waiting for the encoder.
    struct DrawnTile {
        std::string gauge;
        int x = 0, y = 0;
        uint64_t cycle = 0;
        Image pixels;
        bool spare = false;   // drawn into a spare picture, to go back there
    };
    struct DrawnPicture {
        uint64_t cycle = 0;
        int64_t admitted_at = 0;   // of its kind, as it was drawn
        int width = 0, height = 0;
        size_t tile_count = 0;
        std::map<size_t, DrawnTile> changed;   // by tile number
    };
    // The tiles of `kind` (taken in at `admitted_at`) whose gauge changed
    // since they were last drawn.
    DrawnPicture changed_tiles(const PictureKind& kind, int64_t admitted_at);
    DrawnTile draw_tile(const PictureKind& kind, size_t number, int gauge, uint64_t cycle) const;
    std::shared_ptr<const Frame> encoded(const PictureKind& kind, DrawnPicture& drawn);

    // Commands.
    mutable std::mutex queue_mutex_;
    std::condition_variable queue_cv_;
    std::deque<Pending> queue_;
    bool stopping_ = false;

    // What the readers see.
    mutable std::mutex state_mutex_;
    std::shared_ptr<const std::string> state_;
    std::deque<LoggedEvent> events_;
    uint64_t last_sequence_ = 0;

    // Pictures: the panel thread draws each kind asked for lately, the
    // encoder threads make the PNGs.
    std::mutex picture_mutex_;
    std::condition_variable picture_cv_;
    std::map<PictureKind, DrawnPicture> drawn_;
    std::map<PictureKind, std::shared_ptr<const Frame>> frames_;
    std::map<PictureKind, Wanted> wanted_;
    bool kinds_dropped_ = false;   // memory to give back
    std::condition_variable frame_cv_;
    std::atomic<uint64_t> latest_cycle_{0};      // the panel's cycle at the last state

    std::mutex news_mutex_;
    std::function<void()> news_listener_;

    std::chrono::steady_clock::time_point started_;
    std::unique_ptr<DeskState> desk_;   // touched by the panel thread only
    // Panel thread only: what each tile's gauge gave when the tile was last
    // drawn, for the kind as taken in at `admitted_at`.
    struct DrawnLooks {
        int64_t admitted_at = 0;
        std::vector<std::string> looks;
    };
    std::map<PictureKind, DrawnLooks> drawn_looks_;
    std::shared_ptr<SparePictures> spare_ = std::make_shared<SparePictures>();
    std::string tick_error_;            // panel thread only
    std::string layout_;
    std::vector<std::string> gauge_names_;
    std::unique_ptr<const ValueReader> value_reader_;
    PIXPOINT panel_size_{};
    std::vector<PIXPOINT> gauge_sizes_;
    std::thread encoder_;
    std::thread large_encoder_;
    std::thread thread_;
};

}  // namespace panelhost
