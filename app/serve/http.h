// The live bench's web face: the page's own files, the panel's state and
// picture, the callouts, and the requests that act on the panel. httplib
// stays behind it (http.cpp, connections.h).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "panel_thread.h"
#include "sounds.h"

namespace panelhost {

// The bench page's files, read once from a fixed list: a request names one
// of them, it never names a path.
class ServePage {
public:
    explicit ServePage(const std::filesystem::path& dir);   // throws HostError for a missing file
    struct File {
        std::string content;
        std::string mime;
    };
    const File* find(const std::string& name) const;

private:
    std::map<std::string, File> files_;
};

struct ServeSite {
    PanelThread& panel;
    const ServePage& page;
    const CalloutSounds& sounds;
    std::string listen_host;   // a Host header naming anything else is refused
};

class LimitedServer;   // connections.h
class StreamPusher;    // stream_pusher.h

// The bench's server: made before the panel loads (so that a signal can
// stop it from the start), given its routes once the panel is there.
class BenchServer {
public:
    BenchServer();
    ~BenchServer();
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    void add_routes(const ServeSite& site);
    // Binds HOST:PORT, any free port for port 0: the port bound, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop() (from any thread); false when it could not.
    bool listen();
    void stop();
    bool is_running() const;

private:
    std::unique_ptr<LimitedServer> server_;
    std::unique_ptr<StreamPusher> pusher_;
};

}  // namespace panelhost
