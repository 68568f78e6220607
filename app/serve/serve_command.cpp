// `panelhost serve`: the live panel bench in a browser. The panel runs at
// its 18 Hz cycle on a thread of its own; the page shows the gauges as the
// renderer draws them and drives switches, tokens, clicks and the flight.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <malloc.h>

#include "host_paths.h"
#include "feed.h"
#include "http.h"
#include "panel_thread.h"
#include "request.h"
#include "sounds.h"
#include "command_options.h"
#include "host_error.h"
#include "output_file.h"
#include "panel_layout.h"

namespace panelhost {
namespace {

constexpr int PICTURE_MMAP_THRESHOLD = 256 * 1024;

struct ListenAddress {
    std::string host;
    int port = 0;
};

// HOST:PORT, [V6]:PORT; port 0 takes any free port.
ListenAddress parse_listen(const std::string& text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) throw HostError("--listen " + text + ": give HOST:PORT, e.g. 127.0.0.1:8018");
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const auto port = parse_count(text.substr(colon + 1));
    if (host.empty() || !port || *port > 65535) throw HostError("--listen " + text + ": the port must be 0 to 65535");
    return ListenAddress{host, int(*port)};
}

bool is_loopback_address(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

std::string url_host(const std::string& host) { return host.find(':') != std::string::npos ? "[" + host + "]" : host; }

// SIGINT, SIGTERM and SIGHUP (the terminal closed) stop the server from a
// thread of their own, so that nothing but sigwait runs in signal context;
// the session is written as after any other stop.
class StopOnSignal {
public:
    explicit StopOnSignal(BenchServer& server) {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        sigaddset(&signals_, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
        waiter_ = std::thread([this, &server] {
            int received = 0;
            sigwait(&signals_, &received);
            if (done_) return;
            requested_ = true;
            // A signal while the panel is still loading stops the server as
            // soon as it listens, if it gets that far.
            while (!done_ && !server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            server.stop();
        });
    }
    // Wakes the waiter when the server stopped for another reason.
    ~StopOnSignal() {
        done_ = true;
        pthread_kill(waiter_.native_handle(), SIGTERM);
        waiter_.join();
    }
    bool requested() const { return requested_; }

private:
    sigset_t signals_;
    std::atomic<bool> requested_{false};
    std::atomic<bool> done_{false};
    std::thread waiter_;
};

// The recording and the dump, both as they stand after the same cycle (the
// dump's rows are in its file already but for the last few). The command
// owns what it fills: it may run after a late answer.
void write_session(PanelThread& panel, OutputFile* record, OutputSet& outputs) {
    struct Session {
        std::string trace;
        std::string dump_error;
    };
    auto taken = std::make_shared<Session>();
    const Reply reply = panel.call([taken](DeskState& desk) {
        taken->trace = desk.recorder().trace();
        try {
            desk.finish_dump();
        } catch (const HostError& e) {
            taken->dump_error = e.what();
        }
        return Reply{200, desk.recorder().full() ? "full" : ""};
    });
    if (reply.status != 200) throw HostError("the bench did not hand over its recording: " + reply.body);
    if (!taken->dump_error.empty()) throw HostError(taken->dump_error);
    if (record) record->write(taken->trace);
    outputs.commit();
    if (record && reply.body == "full")
        std::printf("panelhost serve: the recording reached %zu MiB and ends there\n", SessionRecorder::LIMIT_BYTES >> 20);
}

}  // namespace

int run_serve(const ServeOptions& options) {
    // Pictures are mapped and unmapped whole, so that their memory goes back
    // when they go (glibc's own threshold grows with the first large free,
    // after which a scale-4 picture stays in the heap for good).
    mallopt(M_MMAP_THRESHOLD, PICTURE_MMAP_THRESHOLD);
    const ListenAddress address = parse_listen(options.listen);
    if (!options.feed && !options.feed_from.empty()) throw HostError("--feed-from names the senders of a --feed: give --feed too");
    const std::optional<FeedSetup> feed_setup =
        options.feed ? std::optional(parse_feed_setup(*options.feed, options.feed_from)) : std::nullopt;
    std::optional<PanelLayoutFile> layout = read_panel_layout(options.layout);
    std::vector<std::string> gauges = panel_gauges_asked(options.gauges, layout);
    const ServePage page(default_serve_page_dir());
    const CalloutSounds sounds(options.art);
    // The outputs are checked before the bench starts, written when it stops.
    std::vector<std::filesystem::path> inputs;
    for (const auto& input : {options.trace, options.layout})
        if (input) inputs.push_back(*input);
    OutputSet outputs(inputs);
    OutputFile* record = options.record ? &outputs.add(*options.record) : nullptr;
    OutputFile* dump = options.dump ? &outputs.add(*options.dump) : nullptr;

    BenchServer server;
    // Signals are blocked before any thread starts, so that every thread
    // inherits the mask and only the waiter takes them.
    StopOnSignal stop_on_signal(server);
    PanelThread panel(ServeSetup{options.modules, options.art, options.trace, dump, std::move(gauges), std::move(layout)});

    std::optional<FeedReceiver> feed;
    if (feed_setup) {
        feed.emplace(*feed_setup, panel);
        panel.call([counters = feed->counters()](DeskState& desk) {
            desk.attach_feed(counters);
            return Reply{};
        });
    }
    server.add_routes(ServeSite{panel, page, sounds, address.host});
    const int port = server.bind(address.host, address.port);
    if (port <= 0) throw HostError("cannot listen on " + options.listen + " (address in use, or not an address of this machine)");
    if (feed) std::printf("panelhost serve: the feed takes datagrams at %s\n", feed->counters()->address.c_str());
    std::printf("panelhost serve: the bench is at http://%s:%d/ (Ctrl-C stops it)\n", url_host(address.host).c_str(), port);
    if (!is_loopback_address(address.host))
        std::printf("panelhost serve: %s is not a loopback address: anyone who reaches it can drive the bench\n",
                    address.host.c_str());
    std::fflush(stdout);
    if (!stop_on_signal.requested()) server.listen();
    feed.reset();   // the session ends with the server: no value comes after it
    const Reply last = panel.call([](DeskState& desk) { return Reply{200, std::to_string(desk.cycle())}; });
    if (record || dump) write_session(panel, record, outputs);
    const std::string written = written_outputs({{options.record, "the session as a trace"}, {options.dump, "dump"}});
    std::printf("panelhost serve: stopped after cycle %s%s\n", last.body.c_str(), written.c_str());
    return 0;
}

}  // namespace panelhost
