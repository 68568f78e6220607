#include "trace_suggestions.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "panel.h"
#include "quoted.h"
#include "tokens.h"

namespace panelhost {
namespace {

bool printable(char c) { return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f; }

// Levenshtein distance, one row at a time.
size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string nearest_column_hint(std::string_view header_text) {
    std::string header;
    std::copy_if(header_text.begin(), header_text.end(), std::back_inserter(header), printable);
    std::vector<std::string_view> names;
    for (const TokenInfo& info : TOKEN_CATALOGUE) names.push_back(info.name);
    for (const std::string& name : panel_switch_names()) names.push_back(name);
    names.push_back("click");
    names.push_back("time");
    std::string_view best;
    size_t best_distance = SIZE_MAX;
    for (const std::string_view name : names)
        if (const size_t d = edit_distance(header, name); d < best_distance) {
            best = name;
            best_distance = d;
        }
    const size_t tolerance = std::max<size_t>(2, best.size() / 3);
    if (best_distance > tolerance) return "";
    return " (did you mean " + quoted_text(best) + "?)";
}

}  // namespace panelhost
