// `panelhost render`: the panel (or one gauge) as it stands after cycle N of
// a trace, as a PNG.
#include <cstdio>
#include <optional>

#include "commands.h"
#include "host_error.h"
#include "host_paths.h"
#include "panel.h"
#include "panel_renderer.h"
#include "trace.h"

namespace panelhost {
namespace {

struct RenderOptions {
    std::filesystem::path trace;
    uint64_t cycle = 0;
    std::filesystem::path out;
    std::optional<std::string> gauge;
    double scale = 1.0;
    std::filesystem::path modules;
    std::filesystem::path art;
};

// Replays the trace up to and including `cycle`; the element walk of that
// cycle is what gets drawn.
void run_to_cycle(TraceReader& reader, TraceApplier& applier, Panel& panel, const RenderOptions& options) {
    TraceRow row;
    uint64_t last = 0;
    while (last < options.cycle && reader.next(row)) {
        applier.apply(row);
        panel.run_cycle();
        last = row.cycle;
    }
    if (last < options.cycle)
        throw HostError(options.trace.string() + ": cycle " + std::to_string(options.cycle) +
                        " is beyond the trace, which has " + std::to_string(last) + " cycles");
}

int render(const RenderOptions& options) {
    const std::vector<std::string>& gauges = default_panel_order();
    TraceReader reader(options.trace);
    reader.set_known_gauges(gauges);
    Panel panel(gauges, options.modules);
    TraceApplier applier(reader, panel);

    int gauge = -1;
    if (options.gauge) {
        gauge = panel.gauge_index(*options.gauge);
        if (gauge < 0) throw HostError("no gauge named " + *options.gauge + " on the panel");
    }
    // The art is checked before any cycle runs, so a bad bitmap stops the
    // command at once.
    const PanelRenderer renderer(panel, options.art);
    panel.start();
    run_to_cycle(reader, applier, panel, options);
    const Image image = gauge >= 0 ? renderer.render_gauge(gauge, options.scale) : renderer.render_panel(options.scale);
    write_png(image, options.out);
    std::printf("drew %s after cycle %llu: %s (%d x %d)\n", options.gauge ? options.gauge->c_str() : "the panel",
                static_cast<unsigned long long>(options.cycle), options.out.string().c_str(), image.width,
                image.height);
    return 0;
}

}  // namespace

void add_render_command(CLI::App& app, CommandAction& action) {
    auto options = std::make_shared<RenderOptions>();
    auto* cmd = app.add_subcommand("render", "Draw the panel, or one gauge, as it stands after a cycle of a trace");
    cmd->add_option("trace", options->trace, "Trace CSV: header row, then one row per panel cycle")
        ->required()
        ->check(CLI::ExistingFile);
    cmd->add_option("--cycle", options->cycle, "The cycle after which to draw (1 is the first row)")
        ->required()
        ->check(CLI::PositiveNumber);
    cmd->add_option("--out", options->out, "PNG file to write")->required();
    cmd->add_option("--gauge", options->gauge, "Draw only this gauge (qthr1, qthr2, qheightind, qcdu, qNavdsp)");
    cmd->add_option("--scale", options->scale, "Size factor of the picture")->capture_default_str()->check(CLI::Range(0.0625, 16.0));
    add_modules_option(cmd, options->modules);
    add_art_option(cmd, options->art, "the gauges' bitmaps (art/<gauge>/0x<id>.bmp)");
    cmd->callback([&action, options] { action = [options] { return render(*options); }; });
}

}  // namespace panelhost
