// "Did you mean": the column name nearest to one a trace's header gets wrong.
#pragma once

#include <string>
#include <string_view>

namespace panelhost {

// The column name nearest to `header` (a token's, a switch's or "click"),
// as " (did you mean 'altitude'?)", or nothing when none is close: a
// suggestion for a wholly different word would only mislead. Bytes that do
// not print are left out of the comparison: they are what went wrong.
std::string nearest_column_hint(std::string_view header);

}  // namespace panelhost
