// `panelhost completion bash`: the completion script, made from the commands
// and options as they are registered, so that it can never lag behind them.
#include <cstdio>
#include <string>

#include "commands.h"

namespace panelhost {
namespace {

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
    return out;
}

// Every spelling of the command's options, and those of them that take a value.
void option_words(const CLI::App& command, std::vector<std::string>& all, std::vector<std::string>& valued) {
    for (const CLI::Option* option : command.get_options()) {
        if (!option->nonpositional()) continue;
        for (const std::string& name : option->get_lnames()) {
            all.push_back("--" + name);
            if (option->get_expected_max() > 0) valued.push_back("--" + name);
        }
        for (const std::string& name : option->get_snames()) all.push_back("-" + name);
    }
}

std::string bash_script(const CLI::App& app) {
    std::vector<std::string> commands;
    std::string cases;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        commands.push_back(command->get_name());
        std::vector<std::string> all, valued;
        option_words(*command, all, valued);
        cases += "    " + command->get_name() + ") options=\"" + joined(all) + "\" valued=\" " + joined(valued) +
                 " \" ;;\n";
    }
    std::vector<std::string> top, unused;
    option_words(app, top, unused);
    return "# bash completion for panelhost (written by `panelhost completion bash`)\n"
           "_panelhost() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
           "        COMPREPLY=($(compgen -W \"" + joined(commands) + " " + joined(top) + "\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    local options= valued=\n"
           "    case ${COMP_WORDS[1]} in\n" + cases +
           "    *) return ;;\n"
           "    esac\n"
           "    if [[ $valued == *\" $prev \"* || $cur != -* ]]; then\n"
           "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -o filenames -F _panelhost panelhost\n";
}

}  // namespace

void add_completion_command(CLI::App& app, CommandAction& action) {
    auto* cmd = app.add_subcommand("completion", "Print the shell completion script for panelhost");
    auto shell = std::make_shared<std::string>();
    cmd->add_option("shell", *shell, "The shell (bash)")->required()->check(CLI::IsMember({"bash"}));
    cmd->callback([&app, &action, shell] {
        action = [&app] {
            std::fputs(bash_script(app).c_str(), stdout);
            return 0;
        };
    });
}

}  // namespace panelhost
