// A panelhost subcommand that registers its own options on the command line
// and sets the action to run once it is parsed. The other commands take
// their options from main.cpp (command_options.h), so that CLI11 is compiled
// in as few files as possible.
#pragma once

#include <functional>

#include <CLI/CLI.hpp>

namespace panelhost {

using CommandAction = std::function<int()>;

void add_demo_command(CLI::App& app, CommandAction& action);

}  // namespace panelhost
