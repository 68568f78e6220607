// The README's panel picture: the default panel flying the demo flight's
// climb, at the turn through north, as the renderer draws it.
//   panel_picture MODULES_DIR ART_DIR OUT.png
#include <cstdio>
#include <exception>

#include "demo_run.h"
#include "host_error.h"
#include "image_io.h"
#include "output_file.h"
#include "panel_renderer.h"

namespace {

using panelhost::demo::DemoRecording;
using panelhost::demo::Snapshot;

// The first cycle of the climb at which the heading has come round through north.
uint64_t turn_through_north(const DemoRecording& rec) {
    for (size_t i = 1; i < rec.snapshots.size(); ++i) {
        const Snapshot &before = rec.snapshots[i - 1], &now = rec.snapshots[i];
        if (now.phase == "climb" && before.heading_magnetic > 270 && now.heading_magnetic < 90) return now.cycle;
    }
    throw panelhost::HostError("the demo flight has no turn through north in its climb");
}

void draw(const std::filesystem::path& modules, const std::filesystem::path& art, const std::filesystem::path& out) {
    panelhost::OutputSet outputs({});
    panelhost::OutputFile& file = outputs.add(out);
    panelhost::demo::DemoOptions options;
    options.gauges = panelhost::default_panel_order();
    options.modules = modules;
    const DemoRecording rec = panelhost::demo::fly_demo(options);
    const uint64_t cycle = turn_through_north(rec);
    panelhost::demo::DemoPlayback playback(rec, options);
    const panelhost::PanelRenderer renderer(playback.panel(), art);
    while (playback.cycle() < cycle && playback.next()) {
    }
    file.write(panelhost::encode_png(renderer.render_panel()));
    outputs.commit();
    std::printf("drew the default panel after cycle %llu of the demo flight: %s\n", static_cast<unsigned long long>(cycle),
                out.string().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: panel_picture MODULES_DIR ART_DIR OUT.png\n");
        return 2;
    }
    try {
        draw(argv[1], argv[2], argv[3]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "panel_picture: %s\n", e.what());
        return 2;
    }
}
