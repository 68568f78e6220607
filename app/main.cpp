// panelhost: loads the gauge modules and drives them where the simulator is
// not available.
#include <cstdio>

#include "commands.h"
#include "host_error.h"

#if !defined(PANEL_VERSION)
#define PANEL_VERSION "unknown"
#endif

namespace {

// CLI11 would call a first word that names no command an unexpected
// argument; the user is better served by the word itself.
const char* unknown_command(CLI::App& app, int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') return nullptr;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
        if (command->get_name() == argv[1]) return nullptr;
    return argv[1];
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"panelhost: load, drive, replay and draw the panel's gauge modules", "panelhost"};
    app.require_subcommand(1);
    // The same command line on every system: on Windows CLI11 would take an
    // argument such as /work/trace.csv (a path under Wine) for an option.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", "panelhost " PANEL_VERSION);
    app.footer("Exit status:\n"
               "  0  done\n"
               "  1  a difference found, by a command that compares\n"
               "  2  bad input or usage; the message names the file, line or item\n");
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
    panelhost::add_completion_command(app, action);
    if (const char* word = unknown_command(app, argc, argv)) {
        std::fprintf(stderr, "panelhost: unknown command '%s' (see panelhost --help)\n", word);
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {   // --help, --version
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
    }
}
