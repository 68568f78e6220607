// panelhost: loads the gauge modules and drives them where the simulator is
// not available.
#include <cstdio>
#include <exception>
#include <new>

#include "commands.h"
#include "host_error.h"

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
