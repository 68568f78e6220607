// The numbers of a trace's cells, each cell read whole or refused.
#pragma once

#include <string_view>

namespace panelhost {

// The whole text as C's strtod reads it, bit for bit; false when strtod
// reads less than all of it.
bool read_whole_double(std::string_view text, double& out);

// Digits in `base` with a minus at most: no blank, plus sign or "0x" as
// strtoll would let through. Too many digits read as the nearest end of the
// range, so that a range check names them.
bool read_whole_integer(std::string_view text, int base, long long& out);

}  // namespace panelhost
