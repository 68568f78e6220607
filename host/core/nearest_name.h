// "Did you mean": the name nearest to one a user mistyped, among those that
// exist (gauge modules, options, commands).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace panelhost {

// The name of `names` nearest to `word` by edit distance, letter case
// aside, or nothing when none is close: a suggestion of a wholly different
// word would only mislead.
std::optional<std::string> nearest_name(std::string_view word, const std::vector<std::string>& names);

// " (did you mean 'qNavdsp'?)" for the nearest name, or nothing.
std::string did_you_mean(std::string_view word, const std::vector<std::string>& names);

}  // namespace panelhost
