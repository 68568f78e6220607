// `panelhost render`: the panel (or one gauge) as it stands after cycle N of
// a trace, as a PNG.
#include <cstdio>

#include "command_options.h"
#include "host_error.h"
#include "host_paths.h"
#include "image_io.h"
#include "output_file.h"
#include "panel.h"
#include "panel_renderer.h"
#include "trace.h"

namespace panelhost {
namespace {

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
                        " is beyond the trace, which has " + count_of(last, "cycle"));
}

}  // namespace

int run_render(const RenderOptions& options) {
    const std::optional<PanelLayoutFile> layout = read_panel_layout(options.layout);
    // The layout file is an input too: never written over.
    std::vector<std::filesystem::path> inputs = {options.trace};
    if (options.layout) inputs.push_back(*options.layout);
    OutputSet outputs(inputs);
    OutputFile& out = outputs.add(options.out);
    const std::vector<std::string> gauges = panel_gauges_asked(options.gauges, layout);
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
    const PanelRenderer renderer(panel, options.art, layout, drawn_art_sets(options.art));
    panel.start();
    run_to_cycle(reader, applier, panel, options);
    const Image image = gauge >= 0 ? renderer.render_gauge(gauge, options.scale) : renderer.render_panel(options.scale);
    out.write(encode_png(image));
    outputs.commit();
    std::printf("drew %s after cycle %llu: %s (%d x %d)\n", options.gauge ? options.gauge->c_str() : "the panel",
                static_cast<unsigned long long>(options.cycle), options.out.string().c_str(), image.width,
                image.height);
    return 0;
}

}  // namespace panelhost
