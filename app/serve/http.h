// The live bench's web face: the page's own files, the panel's state and
// picture, the callouts, and the requests that act on the panel.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include <httplib.h>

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

void add_serve_routes(httplib::Server& server, const ServeSite& site);

}  // namespace panelhost
