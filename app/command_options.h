// What each panelhost command is given, and the command itself. main.cpp
// alone parses the command line (CLI11 is compiled there once) and fills
// these; the command files know nothing of the parser.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "replay.h"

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
    std::filesystem::path modules;
    std::filesystem::path art;
};
int run_render(const RenderOptions& options);

// `panelhost serve`: the live panel bench in a browser.
struct ServeOptions {
    std::string listen = "127.0.0.1:8018";
    std::optional<std::filesystem::path> trace;
    std::filesystem::path modules;
    std::filesystem::path art;
};
int run_serve(const ServeOptions& options);

}  // namespace panelhost
