// panelhost: loads the gauge modules and drives them where the simulator is
// not available. The whole command line is declared here, the one file that
// compiles the parser; each command's work is in its own file.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <sstream>

#include <CLI/CLI.hpp>

#include "command_options.h"
#if defined(PANEL_HAVE_RENDER_COMMAND)
#include "drawing_module_loader.h"
#endif
#include "gauge_names.h"
#include "host_error.h"
#include "host_paths.h"
#include "nearest_name.h"
#include "panel.h"

#if !defined(PANEL_VERSION)
#define PANEL_VERSION "unknown"
#endif

namespace panelhost {
namespace {

using CommandAction = std::function<int()>;

// The value of a --gauges option, as the help and the completion know it.
const char* const GAUGES = "GAUGES";

// Sets the action to run `command` with the options once the command line is parsed.
template <typename Options>
void run_when_parsed(CLI::App* cmd, CommandAction& action, std::shared_ptr<Options> options,
                     int (*command)(const Options&)) {
    cmd->callback([&action, options, command] { action = [options, command] { return command(*options); }; });
}

// --modules DIR and --art DIR (below), as every command that loads or draws
// takes them. The defaults are described in words, not as this build's
// paths, so that the help (and the manual made from it) reads the same
// everywhere.
void add_modules_option(CLI::App* cmd, std::filesystem::path& modules) {
    modules = default_modules_dir();
    cmd->add_option("--modules", modules,
                    "Folder holding the <gauge>.gau modules (default: the modules folder of an installed "
                    "panelhost's prefix, else the folder holding panelhost)");
}

// Every output option names a file or folder: an empty one is refused
// before the command starts its work. (No description: the help shows the
// options as before.)
const CLI::Validator OUTPUT_PATH(
    [](const std::string& path) { return path.empty() ? std::string("an empty path names no output") : std::string(); }, "");

#if defined(PANEL_HAVE_RENDER_COMMAND)
// Checked on the text as given: a number past 64 bits would otherwise be
// read as the largest one and named so in the messages.
std::string check_cycle_number(const std::string& text) {
    uint64_t value = 0;
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), last, value);
    if (ec != std::errc() || ptr != last || value == 0)
        return "'" + text + "' is not a cycle number (1 to " + std::to_string(UINT64_MAX) + ")";
    return "";
}

// The picture is always a PNG: a name promising another format is refused
// rather than given a PNG under it.
std::string check_png_name(const std::string& name) {
    std::string extension = std::filesystem::path(name).extension().string();
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".png" ? "" : "the picture is written as PNG: name a .png file, not '" + name + "'";
}

void add_art_option(CLI::App* cmd, std::filesystem::path& art, const std::string& holding) {
    art = default_art_dir();
    cmd->add_option("--art", art,
                    "Folder holding " + holding +
                        " (default: the art folder of an installed panelhost's prefix, else the source tree's art/)");
}

// A command of the drawing module: the module is loaded only once the
// command line asks for one of its commands and is parsed.
template <typename Options, int (*DrawingCommands::*command)(const Options&)>
int run_in_drawing_module(const Options& options) {
    return (drawing_commands().*command)(options);
}

// --gauges A,B,... beside --layout, as the commands that draw the panel
// take it: the default panel unless the layout lists its own.
void add_panel_gauges_option(CLI::App* cmd, std::vector<std::string>& gauges) {
    cmd->add_option("--gauges", gauges,
                    std::string("Gauges on the panel, in panel order (comma-separated; default: ") +
                        panel_gauges::DEFAULT_PANEL_NAMES + ", or the layout's)")
        ->delimiter(',')
        ->type_name(GAUGES);
}

// --layout F, as every command that draws the whole panel takes it.
void add_layout_option(CLI::App* cmd, std::optional<std::filesystem::path>& layout, const std::string& gauges) {
    cmd->add_option("--layout", layout,
                    "Panel layout file (JSON): " + gauges +
                        ", where each sits on the panel and at what scale (default: the cockpit's arrangement)");
}
#endif

void add_replay_command(CLI::App& app, CommandAction& action) {
    auto options = std::make_shared<ReplayOptions>();
    options->gauges = default_panel_order();
    auto* cmd = app.add_subcommand("replay",
                                   "Replay a trace through the panel, one cycle per row (or key frames, with a time column)");
    cmd->add_option("trace", options->trace,
                    "Trace CSV: header row, then one row per panel cycle, or one per key frame with a time column")
        ->required()
        ->check(CLI::ExistingFile);
    cmd->add_option("--gauges", options->gauges, "Gauges on the panel, in panel order (comma-separated)")
        ->delimiter(',')
        ->type_name(GAUGES)
        ->capture_default_str();
    add_modules_option(cmd, options->modules);
    cmd->add_option("--dump", options->dump, "Write every update-callback result to this CSV")->check(OUTPUT_PATH);
    cmd->add_option("--published", options->published, "Write every published named variable, per cycle, to this CSV")
        ->check(OUTPUT_PATH);
    cmd->add_option("--events", options->events, "Write the sound and key events to this CSV")->check(OUTPUT_PATH);
    auto set_start = [options](const std::string& start) {
        options->start = start == "cockpit" ? ReplayStart::cockpit : ReplayStart::zero;
    };
    cmd->add_option_function<std::string>("--start", set_start,
                                          "What the panel holds before the trace's values: zero (the default: every "
                                          "token reads 0 until the trace gives it and only the trace's switch columns "
                                          "are published) or cockpit (the bench's start: powered at 1013 mb with the "
                                          "IRS aligned, listed in docs/traces.md)")
        ->check(CLI::IsMember({"zero", "cockpit"}))
        ->option_text("zero|cockpit");
    run_when_parsed(cmd, action, options, run_replay);
}

void add_diff_command(CLI::App& app, CommandAction& action) {
    auto options = std::make_shared<DiffOptions>();
    auto* cmd = app.add_subcommand("diff", "Compare two dump, published or events files: per gauge and element, "
                                           "the rows that differ, the first cycle and both values");
    cmd->add_option("a", options->a, "First file")->required();
    cmd->add_option("b", options->b, "Second file")->required();
    add_modules_option(cmd, options->modules);
    run_when_parsed(cmd, action, options, run_diff);
}

void add_elements_command(CLI::App& app, CommandAction& action) {
    auto options = std::make_shared<ElementsOptions>();
    options->gauges = default_panel_order();
    auto* cmd = app.add_subcommand("elements", "List every gauge's element chain: position, kind, name, bitmap, "
                                               "channels and tokens, as the dump's rows refer to them");
    cmd->add_option("--gauges", options->gauges, "Gauges to list, in panel order (comma-separated)")
        ->delimiter(',')
        ->type_name(GAUGES)
        ->capture_default_str();
    add_modules_option(cmd, options->modules);
    run_when_parsed(cmd, action, options, run_elements);
}

#if defined(PANEL_HAVE_RENDER_COMMAND)
void add_render_command(CLI::App& app, CommandAction& action) {
    auto options = std::make_shared<RenderOptions>();
    auto* cmd = app.add_subcommand("render", "Draw the panel, or one gauge, as it stands after a cycle of a trace");
    cmd->add_option("trace", options->trace, "Trace CSV: header row, then one row per panel cycle")
        ->required()
        ->check(CLI::ExistingFile);
    cmd->add_option("--cycle", options->cycle, "The cycle after which to draw (1 is the first row)")
        ->required()
        ->check(CLI::Validator(check_cycle_number, "CYCLE"));
    cmd->add_option("--out", options->out, "PNG file to write (its name ends in .png)")
        ->required()
        ->check(CLI::Validator(check_png_name, "FILE.png"));
    cmd->add_option("--gauge", options->gauge, std::string("Draw only this gauge (") + every_module_names() + ")")
        ->type_name("GAUGE");
    cmd->add_option("--scale", options->scale, "Size factor of the picture")->capture_default_str()->check(CLI::Range(0.0625, 16.0));
    add_panel_gauges_option(cmd, options->gauges);
    add_layout_option(cmd, options->layout, "the gauges on the panel, in panel order (--gauges, if given, must list the same)");
    add_modules_option(cmd, options->modules);
    add_art_option(cmd, options->art, "the gauges' bitmaps (art/<gauge>/0x<id>.bmp)");
    run_when_parsed(cmd, action, options, run_in_drawing_module<RenderOptions, &DrawingCommands::render>);
}
#endif

#if defined(PANEL_HAVE_DEMO_COMMAND)
void add_demo_command(CLI::App& app, CommandAction& action) {
    auto options = std::make_shared<DemoCommandOptions>();
    auto* cmd = app.add_subcommand("demo", "Fly the built-in demo flight through the whole panel, gate to gate");
    cmd->add_option("--out", options->out,
                    "Folder for panel.mp4, panel.gif, moments.png, flight.png, flight.svg, events.csv and published.csv")
        ->capture_default_str()
        ->check(OUTPUT_PATH);
    cmd->add_option("--trace-out", options->trace_out, "Also write the flight as a trace that `replay` reproduces")
        ->check(OUTPUT_PATH);
    cmd->add_option("--every", options->every, "A frame of the preview every N of its panel cycles")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    cmd->add_flag("--no-gif", options->no_gif, "Leave out the preview (panel.gif)");
    cmd->add_flag("--no-film", options->no_film, "Leave out the film");
    cmd->add_option("--dump", options->dump, "Also write every update-callback result, as `replay --dump` does")
        ->check(OUTPUT_PATH);
    add_layout_option(cmd, options->layout, "the demo panel's five gauges, in any order");
    add_modules_option(cmd, options->panel.modules);
    add_art_option(cmd, options->art, "the gauges' bitmaps");
    run_when_parsed(cmd, action, options, run_in_drawing_module<DemoCommandOptions, &DrawingCommands::demo>);
}
#endif

#if defined(PANEL_HAVE_SERVE_COMMAND)
void add_serve_command(CLI::App& app, CommandAction& action) {
    auto options = std::make_shared<ServeOptions>();
    auto* cmd = app.add_subcommand("serve", "Run the live panel bench: the gauges in a browser page, at the panel's 18 Hz cycle");
    cmd->add_option("--listen", options->listen, "Address and port to serve on (loopback unless told otherwise; port 0: any free port)")
        ->type_name("ADDRESS:PORT")
        ->capture_default_str();
    cmd->add_option("--trace", options->trace, "A trace CSV to play besides the built-in demo flight")->check(CLI::ExistingFile);
    cmd->add_option("--record", options->record,
                    "When the bench stops, write the session as a trace that replay runs to the same outputs")
        ->check(OUTPUT_PATH);
    cmd->add_option("--dump", options->dump, "When the bench stops, write every update-callback result, as replay --dump does")
        ->check(OUTPUT_PATH);
    add_panel_gauges_option(cmd, options->gauges);
    add_layout_option(cmd, options->layout, "the gauges on the panel, in panel order (--gauges, if given, must list the same)");
    add_modules_option(cmd, options->modules);
    add_art_option(cmd, options->art, "the gauges' bitmaps and the callouts (art/sound/)");
    cmd->add_option("--feed", options->feed,
                    "Take live values over UDP at udp:ADDR:PORT (loopback unless told otherwise; port 0: any free port), "
                    "lines of name=value pairs named as a trace's columns");
    cmd->add_option("--feed-from", options->feed_from,
                    "The senders the feed takes datagrams from (comma-separated addresses; default: loopback only)")
        ->delimiter(',');
    run_when_parsed(cmd, action, options, run_in_drawing_module<ServeOptions, &DrawingCommands::serve>);
}
#endif

// The words a value may be when its check lists them ("TEXT:{bash}"), else none.
std::vector<std::string> listed_words(const std::string& type_name) {
    const size_t open = type_name.find('{'), close = type_name.rfind('}');
    std::vector<std::string> words;
    if (open == std::string::npos || close == std::string::npos || close < open) return words;
    std::stringstream listed(type_name.substr(open + 1, close - open - 1));
    for (std::string word; std::getline(listed, word, ',');) words.push_back(word);
    return words;
}

// Every spelling of a command's options; those of them that take a value,
// and of those the ones whose value is a file or folder (a plain TEXT: the
// values that are no file are typed, as GAUGES, ADDRESS:PORT or UINT), or
// gauges; and the words its operands may be.
CommandWords command_words(const CLI::App& command) {
    CommandWords words{command.get_name(), {}, {}, {}, {}, {}};
    for (const CLI::Option* option : command.get_options()) {
        const std::string type = option->get_type_name();
        if (!option->nonpositional()) {
            for (const std::string& word : listed_words(type)) words.operand_words.push_back(word);
            continue;
        }
        for (const std::string& name : option->get_lnames()) {
            words.options.push_back("--" + name);
            if (option->get_expected_max() <= 0) continue;
            words.valued.push_back("--" + name);
            if (type.rfind("GAUGE", 0) == 0) words.gauges.push_back("--" + name);
            else if (type.rfind("TEXT", 0) == 0 && listed_words(type).empty()) words.files.push_back("--" + name);
        }
        for (const std::string& name : option->get_snames()) words.options.push_back("-" + name);
    }
    return words;
}

std::vector<const CLI::App*> every_command(const CLI::App& app) {
    return app.get_subcommands([](const CLI::App*) { return true; });
}

// Registered last: the script covers every command before it.
void add_completion_command(CLI::App& app, CommandAction& action) {
    auto* cmd = app.add_subcommand("completion", "Print the shell completion script for panelhost");
    auto shell = std::make_shared<std::string>();
    cmd->add_option("shell", *shell, "The shell (bash)")->required()->check(CLI::IsMember({"bash"}));
    cmd->callback([&app, &action, shell] {
        action = [&app] {
            std::vector<CommandWords> commands;
            for (const CLI::App* command : every_command(app)) commands.push_back(command_words(*command));
            std::fputs(bash_completion_script(commands, command_words(app), every_module()).c_str(), stdout);
            return 0;
        };
    });
}

// CLI11 would call a first word that names no command an unexpected
// argument; the user is better served by the word itself and the nearest
// command.
std::optional<std::string> unknown_command(const CLI::App& app, int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') return std::nullopt;
    std::vector<std::string> names;
    for (const CLI::App* command : every_command(app)) names.push_back(command->get_name());
    if (std::find(names.begin(), names.end(), argv[1]) != names.end()) return std::nullopt;
    return "unknown command '" + std::string(argv[1]) + "'" + did_you_mean(argv[1], names) + "; see panelhost --help";
}

bool looks_like_option(const std::string& word) {
    return word.size() > 1 && word[0] == '-' && !std::isdigit(static_cast<unsigned char>(word[1])) && word[1] != '.';
}

// A one-letter option is too short to be guessed at.
std::vector<std::string> long_options(const CommandWords& words) {
    std::vector<std::string> options;
    std::copy_if(words.options.begin(), words.options.end(), std::back_inserter(options),
                 [](const std::string& option) { return option.rfind("--", 0) == 0; });
    return options;
}

// An option the command does not take, named with the nearest one it does:
// CLI11 would report it only after the arguments it moved out of place.
std::optional<std::string> unknown_option(const CLI::App& app, int argc, char** argv) {
    const CLI::App* command = &app;
    int first = 1;
    if (argc > 1 && argv[1][0] != '-') {
        command = app.get_subcommand_ptr(argv[1]).get();
        first = 2;
    }
    const CommandWords words = command_words(*command);
    for (int i = first; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") break;
        if (!looks_like_option(word)) continue;
        const std::string name = word.substr(0, word.find('='));
        if (std::find(words.options.begin(), words.options.end(), name) == words.options.end()) {
            const std::string where = command == &app ? "" : " " + command->get_name();
            return "unknown option '" + name + "' of panelhost" + where + did_you_mean(name, long_options(words)) +
                   "; see panelhost" + where + " --help";
        }
        // The option's value is not an option, however it is spelled.
        if (name == word && std::find(words.valued.begin(), words.valued.end(), name) != words.valued.end()) ++i;
    }
    return std::nullopt;
}

// A usage error as every other error reads: "panelhost: ...", and where
// the command's help is.
std::string usage_failure(const CLI::App* app, const CLI::Error& e) {
    std::string help = "panelhost";
    for (const CLI::App* command : app->get_subcommands()) help += " " + command->get_name();
    return std::string("panelhost: ") + e.what() + "; see " + help + " --help\n";
}

}  // namespace
}  // namespace panelhost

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
    panelhost::add_diff_command(app, action);
    panelhost::add_elements_command(app, action);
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
    app.failure_message(panelhost::usage_failure);
    for (const auto& check : {panelhost::unknown_command, panelhost::unknown_option})
        if (const std::optional<std::string> refusal = check(app, argc, argv)) {
            std::fprintf(stderr, "panelhost: %s\n", refusal->c_str());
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
