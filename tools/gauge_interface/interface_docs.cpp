// The documents' tables, from what the modules declare and the catalogue.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "gauge_interface.h"
#include "host_error.h"
#include "token_catalogue.h"

namespace gauge_interface {
namespace {

// The views point at string literals, which last as long as the program, so entries can be handed
// out by reference.
struct NamedVariable {
    std::string_view name;
    std::string_view meaning;
    std::string_view values;
};

// What each name means to the gauges that bind it or the panel that reads
// it; the modules say who binds and who publishes.
constexpr NamedVariable NAMED_VARIABLES[] = {
    {"power", "panel power",
     "1 on, anything else off; the EPR gauges' and the speeds unit's screen covers take the value as their state "
     "(0 dark cover, 1 none)"},
    {"stbypoweron", "standby power", "1 powers the navigation display as \"power\" does"},
    {"vf", "spoken callouts", "1 enabled (80 knots, V1, VR, one to go), anything else silent"},
    {"groundspeed", "ground speed, knots", "compared with the true airspeed for the wind component"},
    {"rangeb", "range selector", "0 to 5 select 5, 10, 20, 40, 80 and 160 nm"},
    {"mfd", "display mode", "0 centred rose, 1 expanded arc, 2 heading-up map, 3 north-up map"},
    {"navaid", "navaid switch", "1 shows the two radio station symbols on the maps"},
    {"irs", "inertial reference state", "3 shows the heading-referenced symbols and data; anything else hides them"},
    {"toga", "takeoff/go-around thrust rating", "1 selected; of several at 1 the last of toga, con, clb, crz wins"},
    {"clb", "climb thrust rating", "1 selected"},
    {"crz", "cruise thrust rating", "1 selected"},
    {"con", "maximum continuous thrust rating", "1 selected"},
    {"v1", "V1 from the weight-band table", "knots"},
    {"vr", "VR from the weight-band table", "knots"},
    {"v2", "V2 from the weight-band table", "knots"},
    {"vref20", "approach reference speed, flaps 20", "knots"},
    {"vref25", "approach reference speed, flaps 25", "knots"},
    {"vref30", "approach reference speed, flaps 30", "knots"},
    {"tas", "true airspeed, truncated", "knots"},
    {"to", "TAKEOFF REF page shown", "1 while shown, else 0"},
    {"app", "APPROACH REF page shown", "1 while shown, else 0"},
    {"fmcflaps", "takeoff flap selection", "5, 15 or 20"},
    {"fmcvr", "VR as TAKEOFF REF shows it (flap-corrected)", "knots"},
    {"fmcv1", "V1 as TAKEOFF REF shows it (flap-corrected)", "knots"},
    {"fmcv2", "V2 as TAKEOFF REF shows it (flap-corrected)", "knots"},
};

// Throws instead of leaving a blank, so a module that binds or publishes a new name stops the
// documents from being generated until NAMED_VARIABLES has an entry for it.
const NamedVariable& described(const std::string& name) {
    for (const NamedVariable& variable : NAMED_VARIABLES)
        if (variable.name == name) return variable;
    throw std::invalid_argument("named variable '" + name + "' has no description in gauge_interface");
}

// Items a and b with the double quote give "a", "b" with a comma between them; an empty list gives
// the word none, so a table cell is not left blank. An empty out marks the first item, which takes
// no comma.
std::string listed(const std::vector<std::string>& items, std::string_view quote = "`") {
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : ", ") + std::string(quote) + item + std::string(quote);
    return out.empty() ? "none" : out;
}

// One Markdown table row: "| a | b |".
std::string row(std::initializer_list<std::string> cells) {
    // Cells go in as they stand, so their text must hold no vertical bar or line break, either of
    // which would break the row.
    std::string out = "|";
    for (const std::string& cell : cells) out += " " + cell + " |";
    return out + "\n";
}

// The header row and the rule under it.
std::string header(std::initializer_list<std::string> cells) {
    // The row already ends its line, so the added bar opens the rule line. Two cells a and b give
    // "| a | b |" and below it "|---|---|".
    std::string out = row(cells) + "|";
    for (size_t i = 0; i < cells.size(); ++i) out += "---|";
    return out + "\n";
}

// Names come out in the order of the gauges, which is the order of the --gauges list, so each
// table lists them alike.
template <typename Pick>
std::vector<std::string> gauges_where(const std::vector<GaugeInterface>& gauges, Pick pick) {
    std::vector<std::string> names;
    for (const GaugeInterface& gauge : gauges)
        if (pick(gauge)) names.push_back(gauge.name);
    return names;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Every named variable in first-mention order: the bound ones, then the published ones.
std::vector<std::string> named_variables(const std::vector<GaugeInterface>& gauges) {
    // Two passes are needed to put the bound names first. If gauge A binds power and publishes v1,
    // and gauge B binds vf, the order is power, vf, v1. A name both bound and published keeps its
    // place among the bound ones.
    std::vector<std::string> names;
    for (const GaugeInterface& gauge : gauges)
        for (const std::string& name : gauge.binds)
            if (!contains(names, name)) names.push_back(name);
    for (const GaugeInterface& gauge : gauges)
        for (const std::string& name : gauge.publishes)
            if (!contains(names, name)) names.push_back(name);
    return names;
}

// Several gauges may publish one name: the variables table lists them all, while bundle_text files
// the name under the first.
std::vector<std::string> publishers(const std::vector<GaugeInterface>& gauges, const std::string& name) {
    return gauges_where(gauges, [&](const GaugeInterface& g) { return contains(g.publishes, name); });
}

// This table does not look up descriptions, so a name missing from NAMED_VARIABLES still appears
// here, though the variables table throws for it.
std::string modules_table(const std::vector<GaugeInterface>& gauges) {
    std::string out = header({"gauge", "module file", "binds", "publishes"});
    for (const GaugeInterface& g : gauges)
        out += row({"`" + g.name + "`", "`" + g.name + ".gau`", listed(g.binds, "\""), listed(g.publishes, "\"")});
    return out;
}

std::string named_variables_table(const std::vector<GaugeInterface>& gauges) {
    std::string out = header({"name", "bound by", "published by", "meaning", "values"});
    for (const std::string& name : named_variables(gauges)) {
        const NamedVariable& v = described(name);
        const auto binders = gauges_where(gauges, [&](const GaugeInterface& g) { return contains(g.binds, name); });
        const auto published = publishers(gauges, name);
        // Each name comes from some gauge's binds or publishes, so at most one of these two lists
        // is empty. Without a publisher among the gauges, the value has to come from elsewhere on
        // the panel.
        out += row({"\"" + name + "\"", binders.empty() ? "none of these gauges" : listed(binders),
                    published.empty() ? "the rest of the panel" : listed(published), std::string(v.meaning),
                    std::string(v.values)});
    }
    return out;
}

std::string tokens_table(const std::vector<GaugeInterface>& gauges) {
    std::string out = header({"token", "name", "meaning", "unit", "read by"});
    // The set merges tokens shared by several gauges and sorts them by number, so the order of the
    // rows does not depend on the order of the gauges.
    std::set<int32_t> all;
    for (const GaugeInterface& g : gauges) all.insert(g.tokens.begin(), g.tokens.end());
    for (int32_t number : all) {
        // Null for a number the catalogue lacks. Unlike an undescribed named variable, such a
        // token does not stop the run: its row says so and leaves meaning and unit empty.
        const TokenInfo* token = find_token(number);
        const auto readers = gauges_where(gauges, [&](const GaugeInterface& g) { return g.tokens.count(number) > 0; });
        out += row({panelhost::hex_text(uint32_t(number)), token ? "`" + std::string(token->name) + "`" : "not in the catalogue",
                    token ? token->meaning : "", token ? token->unit : "", listed(readers)});
    }
    return out;
}

std::string callouts_table(const std::vector<GaugeInterface>& gauges) {
    std::string out = header({"path as the gauge passes it", "file in the bundle", "played by"});
    for (std::string path : CALLOUT_PATHS) {
        // The sounds were recorded in the catalogue's spelling, so the comparison uses the path
        // with its backslashes; only the separate copy below is converted for the bundle. A
        // callout that no gauge carries still gets a row, played by none.
        const auto players = gauges_where(gauges, [&](const GaugeInterface& g) { return contains(g.sounds, path); });
        std::string file = path;
        std::replace(file.begin(), file.end(), '\\', '/');
        out += row({"`" + path + "`", "`" + file + "`", listed(players)});
    }
    return out;
}

std::string key_events_table(const std::vector<GaugeInterface>& gauges) {
    struct Key {
        uint32_t id;
        const char* meaning;
    };
    // The rows come from this list, not from the recorded events, so a further key event needs an
    // entry here to appear in the table.
    const Key keys[] = {{KEY_BARO_UP, "barometric setting one step up"},
                        {KEY_BARO_DOWN, "barometric setting one step down"}};
    std::string out = header({"key event", "meaning", "sent by", "value"});
    for (const Key& key : keys) {
        const auto senders = gauges_where(gauges, [&](const GaugeInterface& g) {
            return std::find(g.key_events.begin(), g.key_events.end(), key.id) != g.key_events.end();
        });
        // The value column is fixed text, because the record keeps only event ids; it must be kept
        // in step with what the handlers send.
        out += row({std::to_string(key.id), key.meaning, listed(senders), "0"});
    }
    return out;
}

}  // namespace

// The names are those written in the document's markers. An unknown one throws while the new text
// is still being built, so the document is not written.
std::string markdown_section(const std::string& section, const std::vector<GaugeInterface>& gauges) {
    if (section == "modules") return modules_table(gauges);
    if (section == "named-variables") return named_variables_table(gauges);
    if (section == "tokens") return tokens_table(gauges);
    if (section == "callouts") return callouts_table(gauges);
    if (section == "key-events") return key_events_table(gauges);
    throw std::invalid_argument("no generated section named '" + section + "'");
}

std::string bundle_text(const std::vector<GaugeInterface>& gauges) {
    // The names nobody here publishes, then each publishing gauge's.
    std::string bound;
    // A vector, not a map, so the gauges appear in the order in which their names first come up
    // instead of alphabetically.
    std::vector<std::pair<std::string, std::string>> published;   // gauge, its lines
    for (const std::string& name : named_variables(gauges)) {
        const NamedVariable& v = described(name);
        // Pads the name to a column of 12: tas gets 9 spaces and groundspeed 1. A name of 12
        // characters or more still gets one space, so that it does not run into its meaning.
        const std::string padding(name.size() < 12 ? 12 - name.size() : 1, ' ');
        const std::string line = "  " + name + padding + std::string(v.meaning) + ": " + std::string(v.values) + "\n";
        const std::vector<std::string> by = publishers(gauges, name);
        // A name without a publisher here must have come from a gauge's binds, so it belongs to
        // what the rest of the panel supplies.
        if (by.empty()) {
            bound += line;
            continue;
        }
        // Filing the name under its first publisher alone keeps it from being printed twice.
        auto it = std::find_if(published.begin(), published.end(), [&](const auto& p) { return p.first == by.front(); });
        // The iterator is taken from insert because growing the vector can invalidate the earlier
        // one.
        if (it == published.end()) it = published.insert(published.end(), {by.front(), ""});
        it->second += line;
    }
    // This text is fixed, so a change in how the gauges treat unset names or flags has to be made
    // here as well as in NAMED_VARIABLES.
    std::string out = "Named variables of the panel instruments\n"
                      "\n"
                      "Every value is a 32-bit integer. The gauges bind their names at their\n"
                      "initialize phase; a name must be published before that phase, or the\n"
                      "gauges read 0 (unpowered, callouts off, smallest range, centred rose).\n"
                      "A flag counts as set only at exactly 1, \"irs\" at 3. A name has one\n"
                      "publisher: a panel that publishes these itself leaves out the gauge\n"
                      "below that does.\n";
    // The heading is left out when there is nothing to list under it. Each line brings its own
    // line break, so the one that opens the next group makes a blank line between them.
    if (!bound.empty()) out += "\nThe rest of the panel must publish these:\n\n" + bound;
    for (const auto& [gauge, lines] : published) out += "\n" + gauge + " publishes these:\n\n" + lines;
    // The number of callouts is written out here, not counted from CALLOUT_PATHS, so the two must
    // be changed together.
    return out + "\n"
                 "Unzip this archive into the simulator's folder: gauges/ holds the\n"
                 "modules, sound/ the four callouts under the names the gauges play.\n";
}

}  // namespace gauge_interface
