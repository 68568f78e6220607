// gauge_interface --modules DIR --gauges LIST COMMAND FILE
//   update FILE        rewrite FILE's generated sections from the modules
//   check FILE         exit 1 when a generated section of FILE differs from them
//   bundle-text FILE   write the simulator bundle's list of named variables
// gauge_interface callouts
//   print the callout files, one a line, as the bundle lays them out
#include "gauge_interface.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "host_error.h"
#include "panel.h"
#include "token_catalogue.h"

namespace gauge_interface {
namespace {

// The recording functions below take no context argument, so they reach the result being filled
// and the panel's real table through these two pointers. read_interface sets each before the first
// call that needs it.
GaugeInterface* recording = nullptr;
const PANELS* forward = nullptr;

// The linear search keeps the first-seen order, which the lists of binds and publishes promise; a
// set would sort them.
template <typename T>
void add_once(std::vector<T>& list, const T& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// A null variable or an id of 0 leaves no token, but the call still goes on to the real table, so
// the gauge behaves as it would without the recorder.
void record_lookup(MODULE_VAR* var) {
    if (var && var->id) recording->tokens.insert(var->id);
    forward->lookup_var(var);
}
void record_bind(MODULE_VAR* var, const char* name) {
    if (name) add_once(recording->binds, std::string(name));
    forward->initialize_var_by_name(var, name);
}
// Names found in the registry after loading are already listed, so registering one of them again
// adds nothing. The real table's result goes back to the gauge unchanged.
int32_t record_publish(void* storage, int32_t type, const char* name) {
    if (name) add_once(recording->publishes, std::string(name));
    return forward->register_var_by_name(storage, type, name);
}
// A withdrawal leaves the publishes list alone: a name the gauge gives up when it stops still
// counts as one it publishes.
void record_withdraw(const char* name) { forward->unregister_var_by_name(name); }
// Only the id is kept, once, however many handlers send it; the value is passed on but not
// recorded.
int32_t record_key_event(uint32_t id, uint32_t value) {
    add_once(recording->key_events, id);
    return forward->trigger_key_event(id, value);
}

// The initializers are positional, so their order must follow the members of PANELS.
PANELS recorder = {record_lookup, record_bind, record_publish, record_withdraw, record_key_event};

// A callout path is a literal of the gauge that plays it, so the module
// file carries its bytes.
std::vector<std::string> carried_callouts(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> found;
    // The search covers the whole length of the string, zero bytes included, and the result comes
    // out in catalogue order, not in the order of the file.
    for (const char* path : CALLOUT_PATHS)
        if (bytes.find(path) != std::string::npos) found.emplace_back(path);
    return found;
}

}  // namespace

GaugeInterface read_interface(const std::filesystem::path& modules, const std::string& gauge) {
    GaugeInterface result{gauge, {}, {}, {}, {}, {}};
    recording = &result;
    {
        // The panel holds this one gauge, so index 0 below is that gauge throughout.
        panelhost::Panel panel(std::span(&gauge, 1), modules);
        // Loading installed the gauge: what it published is in the registry.
        for (const panelhost::Registry::Entry& published : panel.registry().published())
            if (published.publisher == gauge) add_once(result.publishes, published.name);
        IMPORT_ENTRY& entry = panel.gauge(0).import_table().panels_entry;
        // The real table must be saved before the entry is replaced, because the recorder forwards
        // every call through it. The swap comes after loading, which is why names published during
        // the load are taken from the registry above.
        forward = static_cast<const PANELS*>(entry.fn_ptr);
        entry.fn_ptr = &recorder;
        panel.start();
        panel.run_cycle();
        // Variables the elements read are added from their definitions, so they count even if the
        // cycle made no lookup for them. The set merges those already recorded.
        for (const panelhost::ElementState& element : panel.elements(0))
            panelhost::for_each_source_var(element.element, [&](const MODULE_VAR& var) {
                if (var.id) result.tokens.insert(var.id);
            });
        // Every handler once, at its rectangle's corner, for the key events a click can send.
        for (const MOUSERECT* rect : panel.gauge(0).child_rects())
            panel.click(0, rect->relative_box.x, rect->relative_box.y);
        panel.stop();
        // The callouts come from the module's bytes, not from playback, so one that this short run
        // does not trigger is listed too.
        result.sounds = carried_callouts(panel.gauge(0).file());
    }
    // Cleared only after the block has destroyed the panel, since result is about to leave this
    // function.
    recording = nullptr;
    return result;
}

}  // namespace gauge_interface

namespace {

std::string read_text(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw panelhost::HostError(file + ": cannot read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const std::string& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing first brings out errors that buffered output would otherwise hold back until the
    // stream closes.
    if (!out.flush()) throw panelhost::HostError(file + ": cannot write");
}

// Every block between "<!-- generated: NAME -->" and "<!-- end of NAME -->"
// replaced by the section NAME.
std::string with_sections(const std::string& file, const std::string& text,
                          const std::vector<gauge_interface::GaugeInterface>& gauges) {
    const std::string open = "<!-- generated: ", open_end = " -->\n";
    std::string out;
    size_t at = 0;
    // Here at is the first byte not yet copied. For a marker naming tokens, the name starts 16
    // bytes after begin and name_end is begin + 22, which leaves 6 characters; the body starts at
    // begin + 27.
    for (size_t begin; (begin = text.find(open, at)) != std::string::npos;) {
        const size_t name_end = text.find(open_end, begin);
        if (name_end == std::string::npos) throw panelhost::HostError(file + ": unclosed generated-section marker");
        const std::string name = text.substr(begin + open.size(), name_end - begin - open.size());
        const std::string close = "<!-- end of " + name + " -->\n";
        const size_t end = text.find(close, name_end);
        if (end == std::string::npos)
            throw panelhost::HostError(file + ": section '" + name + "' has no '" + close + "'");
        const size_t body = name_end + open_end.size();
        // Copies everything up to and including the opening marker, then the fresh section and the
        // closing marker; the old body is skipped. Both markers survive, so the next run finds
        // them again.
        out += text.substr(at, body - at) + gauge_interface::markdown_section(name, gauges) + close;
        at = end + close.size();
    }
    return out + text.substr(at);
}

// Empty items are dropped: "a,,b," gives a and b.
std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> items;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) items.push_back(item);
    return items;
}

int usage() {
    std::fputs("usage: gauge_interface --modules DIR --gauges LIST (update | check | bundle-text) FILE\n"
               "       gauge_interface callouts\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The callout files are the catalogue's; they need no modules.
    if (!args.empty() && args.back() == "callouts") {
        for (std::string path : CALLOUT_PATHS) {
            std::replace(path.begin(), path.end(), '\\', '/');
            std::printf("%s\n", path.c_str());
        }
        return 0;
    }
    if (args.size() != 6 || args[0] != "--modules" || args[2] != "--gauges") return usage();
    const std::string& command = args[4];
    const std::string& file = args[5];
    try {
        // Every module is read before FILE is touched, so a gauge that fails to load leaves the
        // file as it was.
        std::vector<gauge_interface::GaugeInterface> gauges;
        for (const std::string& gauge : split(args[3]))
            gauges.push_back(gauge_interface::read_interface(args[1], gauge));
        // Handled before read_text, because this command creates FILE and does not need an old
        // one.
        if (command == "bundle-text") {
            write_text(file, gauge_interface::bundle_text(gauges));
            return 0;
        }
        const std::string text = read_text(file);
        const std::string current = with_sections(file, text, gauges);
        if (command == "update") {
            // An unchanged file is not rewritten, which keeps its modification time.
            if (current != text) write_text(file, current);
            return 0;
        }
        if (command == "check") {
            if (current == text) return 0;
            std::fprintf(stderr, "%s: a generated section differs from what the modules declare; rewrite it with "
                                 "`cmake --build build --target simulator_doc`\n", file.c_str());
            return 1;
        }
        return usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gauge_interface: %s\n", e.what());
        return 2;
    }
}
