// panelhost: loads the gauge modules and drives them where the simulator is
// not available. The whole command line is declared here, the one file that
// compiles the parser; each command's work is in its own file.
#include <cstdio>
#include <charconv>
#include <exception>
#include <memory>
#include <new>

#include "command_options.h"
#include "commands.h"
#include "host_error.h"
#include "host_paths.h"
#include "panel.h"

namespace panelhost {
namespace {

// Sets the action to run `command` with the options once the command line is parsed.
template <typename Options>
void run_when_parsed(CLI::App* cmd, CommandAction& action, std::shared_ptr<Options> options,
                     int (*command)(const Options&)) {
    cmd->callback([&action, options, command] { action = [options, command] { return command(*options); }; });
}

// Checked on the text as given: a number past 64 bits would otherwise be
// read as the largest one and named so in the messages.
std::string check_cycle_number(const std::string& text) {
    uint64_t value = 0;
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), last, value);
    if (ec != std::errc() || ptr != last || value == 0)
        return "'" + text + "' is not a cycle number (1 to " + std::to_string(UINT64_MAX) + ")";
    return "";
}

void add_modules_option(CLI::App* cmd, std::filesystem::path& modules) {
    modules = executable_dir();
    cmd->add_option("--modules", modules, "Folder holding the <gauge>.gau modules")->capture_default_str();
}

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
    run_when_parsed(cmd, action, options, run_replay);
}

#if defined(PANEL_HAVE_RENDER_COMMAND)
void add_render_command(CLI::App& app, CommandAction& action) {
    auto options = std::make_shared<RenderOptions>();
    options->art = default_art_dir();
    auto* cmd = app.add_subcommand("render", "Draw the panel, or one gauge, as it stands after a cycle of a trace");
    cmd->add_option("trace", options->trace, "Trace CSV: header row, then one row per panel cycle")
        ->required()
        ->check(CLI::ExistingFile);
    cmd->add_option("--cycle", options->cycle, "The cycle after which to draw (1 is the first row)")
        ->required()
        ->check(CLI::Validator(check_cycle_number, "CYCLE"));
    cmd->add_option("--out", options->out, "PNG file to write")->required();
    cmd->add_option("--gauge", options->gauge, std::string("Draw only this gauge (") + panel_gauges::MODULE_NAMES + ")");
    cmd->add_option("--scale", options->scale, "Size factor of the picture")->capture_default_str()->check(CLI::Range(0.0625, 16.0));
    add_modules_option(cmd, options->modules);
    cmd->add_option("--art", options->art, "Folder holding the gauges' bitmaps (art/<gauge>/0x<id>.bmp)")
        ->capture_default_str();
    run_when_parsed(cmd, action, options, run_render);
}
#endif

#if defined(PANEL_HAVE_SERVE_COMMAND)
void add_serve_command(CLI::App& app, CommandAction& action) {
    auto options = std::make_shared<ServeOptions>();
    options->art = default_art_dir();
    auto* cmd = app.add_subcommand("serve", "Run the live panel bench: the gauges in a browser page, at the panel's 18 Hz cycle");
    cmd->add_option("--listen", options->listen, "Address and port to serve on (loopback unless told otherwise; port 0: any free port)")
        ->capture_default_str();
    cmd->add_option("--trace", options->trace, "A trace CSV to play besides the built-in demo flight")->check(CLI::ExistingFile);
    add_modules_option(cmd, options->modules);
    cmd->add_option("--art", options->art, "Folder holding the gauges' bitmaps and the callouts (art/sound/)")->capture_default_str();
    run_when_parsed(cmd, action, options, run_serve);
}
#endif

}  // namespace
}  // namespace panelhost

int main(int argc, char** argv) {
    CLI::App app{"panelhost: load, drive, replay and draw the panel's gauge modules"};
    app.require_subcommand(1);
    // The same command line on every system: on Windows CLI11 would take an
    // argument such as /work/trace.csv (a path under Wine) for an option.
    app.allow_windows_style_options(false);
    panelhost::CommandAction action;
    panelhost::add_replay_command(app, action);
#if defined(PANEL_HAVE_RENDER_COMMAND)
    panelhost::add_render_command(app, action);
#endif
#if defined(PANEL_HAVE_DEMO_COMMAND)
    panelhost::add_demo_command(app, action);
#endif
#if defined(PANEL_HAVE_SERVE_COMMAND)
    panelhost::add_serve_command(app, action);
#endif
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }
    try {
        return action ? action() : 0;
    } catch (const panelhost::HostError& e) {
        std::fprintf(stderr, "panelhost: %s\n", e.what());
        return 2;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "panelhost: out of memory\n");
        return 2;
    } catch (const std::exception& e) {
        // A file system refusal and the like: still the user's to mend, never an abort.
        std::fprintf(stderr, "panelhost: %s\n", e.what());
        return 2;
    } catch (...) {
        std::fprintf(stderr, "panelhost: stopped by an unexpected error\n");
        return 2;
    }
}
