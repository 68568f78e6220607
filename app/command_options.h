// What each panelhost command is given, and the command itself. main.cpp
// alone parses the command line (CLI11 is compiled there once) and fills
// these; the command files know nothing of the parser.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "replay.h"

#if defined(PANEL_HAVE_DEMO_COMMAND)
#include "demo_run.h"
#endif

namespace panelhost {

// `panelhost replay`: the trace through the panel, with its outputs.
int run_replay(const ReplayOptions& options);

// `panelhost render`: the panel (or one gauge) after a cycle of a trace.
struct RenderOptions {
    std::filesystem::path trace;
    uint64_t cycle = 0;
    std::filesystem::path out;
    std::optional<std::string> gauge;
    double scale = 1.0;
    std::vector<std::string> gauges;               // none given: the layout's, else the default panel
    std::optional<std::filesystem::path> layout;   // a panel layout file; else the cockpit's
    std::filesystem::path modules;
    std::filesystem::path art;
};
int run_render(const RenderOptions& options);

// `panelhost serve`: the live panel bench in a browser.
// --record and --dump are written when the bench stops.
struct ServeOptions {
    std::string listen = "127.0.0.1:8018";
    std::optional<std::filesystem::path> trace;
    std::optional<std::filesystem::path> record;
    std::optional<std::filesystem::path> dump;
    // The gauges loaded, in panel order (none given: the layout's, else the
    // default panel); with a layout file they must be its gauges.
    std::vector<std::string> gauges;
    std::optional<std::filesystem::path> layout;
    std::filesystem::path modules;
    std::filesystem::path art;
    // The live feed, udp:ADDR:PORT, and the senders allowed to it (an
    // address that is not loopback needs them).
    std::optional<std::string> feed;
    std::vector<std::string> feed_from;
};
int run_serve(const ServeOptions& options);

#if defined(PANEL_HAVE_DEMO_COMMAND)
// `panelhost demo`: the built-in demo flight and its film, preview, sheet
// and plots.
struct DemoCommandOptions {
    std::filesystem::path out = "out/demo";
    std::optional<std::filesystem::path> trace_out;
    std::optional<std::filesystem::path> dump;
    int every = 1;
    bool no_gif = false;
    bool no_film = false;
    std::optional<std::filesystem::path> layout;   // must place the demo panel's gauges
    demo::DemoOptions panel;
    std::filesystem::path art;
};
int run_demo(const DemoCommandOptions& options);
#endif

// `panelhost diff`: two dump, published or events files compared.
// Elements are named from the .elements files beside the modules.
struct DiffOptions {
    std::filesystem::path a;
    std::filesystem::path b;
    std::filesystem::path modules;
};
int run_diff(const DiffOptions& options);

// `panelhost elements`: every gauge's element chain, so that a dump row can
// be read.
struct ElementsOptions {
    std::vector<std::string> gauges;   // panel order
    std::filesystem::path modules;
};
int run_elements(const ElementsOptions& options);

// `panelhost completion bash`: the completion script, from the commands as
// main.cpp registers them.
struct CommandWords {
    std::string name;
    std::vector<std::string> options;   // every spelling: --dump, -h, ...
    std::vector<std::string> valued;    // those that take a value
    std::vector<std::string> files;     // those whose value names a file or folder
    std::vector<std::string> gauges;    // those whose value is a gauge or a list of them
    std::vector<std::string> operand_words;   // what the operands may be; none listed: file names
};
std::string bash_completion_script(const std::vector<CommandWords>& commands, const CommandWords& top,
                                   const std::vector<std::string>& gauges);

}  // namespace panelhost
