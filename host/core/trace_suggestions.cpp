/*
 * Builds a list of column names from the token catalogue, the panel's switches and two fixed
 * words, and has did_you_mean match a header against it.
 */
#include "trace_suggestions.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "nearest_name.h"
#include "panel.h"
#include "tokens.h"

namespace panelhost {
namespace {

bool printable(char c) { return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f; }

}  // namespace

std::string nearest_column_hint(std::string_view header_text) {
    std::string header;
    // A UTF-8 byte order mark (EF BB BF) before "altitude" drops out here, leaving plain
    // "altitude" to compare.
    std::copy_if(header_text.begin(), header_text.end(), std::back_inserter(header), printable);
    std::vector<std::string> names;
    for (const TokenInfo& info : TOKEN_CATALOGUE) names.emplace_back(info.name);
    for (const std::string& name : panel_switch_names()) names.push_back(name);
    names.push_back("click");
    names.push_back("time");
    return did_you_mean(header, names);
}

}  // namespace panelhost
