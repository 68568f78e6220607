// The commands that draw or serve (render, demo, serve) live in a module of
// their own, loaded only when one of them runs: the drawing and serving
// libraries then cost the other commands' start nothing. This table is the
// one thing the module exports; main.cpp checks it came from the same build.
#pragma once

#include <cstddef>

#include "command_options.h"

#if !defined(PANEL_VERSION)
#define PANEL_VERSION "unknown"
#endif

namespace panelhost {

// The module's file name; it sits in the folder of the default modules.
inline constexpr const char* DRAWING_MODULE_FILE = "panelhost_drawing.so";
inline constexpr const char* DRAWING_COMMANDS_SYMBOL = "panelhost_drawing_commands";

struct DrawingCommands {
    // The program and the module pass these option records between them, so
    // both must come from one build: the version and the records' sizes
    // tell a module of another build.
    const char* version;
    size_t option_sizes[3];
    int (*render)(const RenderOptions&);
    int (*demo)(const DemoCommandOptions&);
    int (*serve)(const ServeOptions&);
};

inline constexpr size_t DRAWING_OPTION_SIZES[3] = {sizeof(RenderOptions), sizeof(DemoCommandOptions),
                                                   sizeof(ServeOptions)};

}  // namespace panelhost
