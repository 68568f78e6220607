// The panelhost subcommands. Each registers its options on the app and
// sets the action to run once the command line is parsed.
#pragma once

#include <functional>

#include <CLI/CLI.hpp>

namespace panelhost {

using CommandAction = std::function<int()>;

void add_replay_command(CLI::App& app, CommandAction& action);
void add_render_command(CLI::App& app, CommandAction& action);
void add_demo_command(CLI::App& app, CommandAction& action);
void add_serve_command(CLI::App& app, CommandAction& action);
// Prints a bash completion script made from the commands registered before it.
void add_completion_command(CLI::App& app, CommandAction& action);

}  // namespace panelhost
