#include <cstdio>

#include "commands.h"
#include "host_paths.h"
#include "panel.h"
#include "replay.h"

namespace panelhost {

void add_replay_command(CLI::App& app, CommandAction& action) {
    auto options = std::make_shared<ReplayOptions>();
    options->gauges = default_panel_order();
    auto* cmd = app.add_subcommand("replay", "Replay a trace through the panel, one cycle per row");
    cmd->add_option("trace", options->trace, "Trace CSV: header row, then one row per panel cycle")
        ->required()
        ->check(CLI::ExistingFile);
    cmd->add_option("--gauges", options->gauges, "Gauges on the panel, in panel order (comma-separated)")
        ->delimiter(',')
        ->capture_default_str();
    add_modules_option(cmd, options->modules);
    cmd->add_option("--dump", options->dump, "Write every update-callback result to this CSV");
    cmd->add_option("--published", options->published, "Write every published named variable, per cycle, to this CSV");
    cmd->add_option("--events", options->events, "Write the sound and key events to this CSV");
    cmd->callback([&action, options] {
        action = [options] {
            const ReplaySummary summary = replay(*options);
            std::printf("replayed %llu cycles of %s\n", static_cast<unsigned long long>(summary.cycles),
                        options->trace.string().c_str());
            return 0;
        };
    });
}

}  // namespace panelhost
