// `panelhost completion bash`: the completion script, made from the commands
// and options as main.cpp registers them, so that it can never lag behind.
#include <string>

#include "command_options.h"

namespace panelhost {
namespace {

// Joins the words with single spaces, the form compgen -W and the script's quoted lists take; no
// words give an empty string.
std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
    return out;
}

}  // namespace

std::string bash_completion_script(const std::vector<CommandWords>& commands, const CommandWords& top,
                                   const std::vector<std::string>& gauges) {
    std::vector<std::string> names;
    std::string cases;
    for (const CommandWords& command : commands) {
        names.push_back(command.name);
        cases += "    " + command.name + ") options=\"" + joined(command.options) + "\" valued=\" " +
                 joined(command.valued) + " \" files=\" " + joined(command.files) + " \" gauges=\" " +
                 joined(command.gauges) + " \" operands=\"" + joined(command.operand_words) + "\" ;;\n";
    }
    return "# bash completion for panelhost (written by `panelhost completion bash`)\n"
           "_panelhost() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
           "        COMPREPLY=($(compgen -W \"" + joined(names) + " " + joined(top.options) + "\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    local options= valued= files= gauges= operands=\n"
           "    case ${COMP_WORDS[1]} in\n" + cases +
           "    *) return ;;\n"
           "    esac\n"
           // A gauge list is completed name by name after its last comma,
           // without the gauges it names already.
           "    if [[ $gauges == *\" $prev \"* ]]; then\n"
           "        local last=${cur##*,} listed= name\n"
           "        listed=${cur%\"$last\"}\n"
           "        local left=\n"
           "        for name in " + joined(gauges) + "; do\n"
           "            [[ ,$listed == *,$name,* ]] || left+=\" $name\"\n"
           "        done\n"
           "        COMPREPLY=($(compgen -P \"$listed\" -W \"$left\" -- \"$last\"))\n"
           "        return\n"
           "    fi\n"
           // A value that is no file (an address, a number) has no completion.
           "    if [[ $valued == *\" $prev \"* ]]; then\n"
           "        [[ $files == *\" $prev \"* ]] && COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "    elif [ -n \"$operands\" ]; then\n"
           "        COMPREPLY=($(compgen -W \"$operands\" -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -o filenames -F _panelhost panelhost\n";
}

}  // namespace panelhost
