// The drawing module's entry: its commands, for main.cpp to find by name.
#include "drawing_commands.h"

extern "C" __attribute__((visibility("default"))) const panelhost::DrawingCommands panelhost_drawing_commands = {
    PANEL_VERSION,
    {panelhost::DRAWING_OPTION_SIZES[0], panelhost::DRAWING_OPTION_SIZES[1], panelhost::DRAWING_OPTION_SIZES[2]},
    panelhost::run_render,
    panelhost::run_demo,
    panelhost::run_serve,
};
