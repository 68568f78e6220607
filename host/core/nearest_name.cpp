/*
 * Scores each candidate name by its edit distance to the word and keeps the lowest; did_you_mean
 * turns the result into text to append to a message, empty when even the best is too far off.
 */
#include "nearest_name.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "quoted.h"

namespace panelhost {
namespace {

// The cast matters: tolower on a negative char is undefined.
char lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

// Levenshtein distance, one row at a time, letter case aside.
size_t caseless_edit_distance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous row's cell j - 1, which row[j - 1] has already overwritten.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::optional<std::string> nearest_name(std::string_view word, const std::vector<std::string>& names) {
    const std::string* best = nullptr;
    size_t best_distance = SIZE_MAX;
    // On a tie the earlier name stays.
    for (const std::string& name : names)
        if (const size_t d = caseless_edit_distance(word, name); d < best_distance) {
            best = &name;
            best_distance = d;
        }
    // A name of 8 characters allows 2 edits, one of 12 allows 4.
    if (!best || best_distance > std::max<size_t>(2, best->size() / 3)) return std::nullopt;
    return *best;
}

std::string did_you_mean(std::string_view word, const std::vector<std::string>& names) {
    const std::optional<std::string> nearest = nearest_name(word, names);
    return nearest ? " (did you mean " + quoted_text(*nearest) + "?)" : "";
}

}  // namespace panelhost
