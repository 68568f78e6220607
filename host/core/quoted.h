// Texts from outside (a trace's cell, a request's field) as messages show
// them: a few dozen bytes at most, control and non-ASCII bytes escaped, so
// that a hostile cell can neither flood a terminal nor drive it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace panelhost {

inline constexpr size_t QUOTED_BYTES = 40;

// `text` escaped (\xNN, and \\ for a backslash) whole, for a text whose
// length is bounded already.
std::string escaped_text(std::string_view text);
// `text` escaped (\xNN, and \\ for a backslash) and cut to QUOTED_BYTES of
// its own, with its length in bytes after a cut: abc, or abcd... (5242880 bytes).
std::string text_excerpt(std::string_view text);
// The excerpt in single quotes: 'abc', 'abcd...' (5242880 bytes).
std::string quoted_text(std::string_view text);

}  // namespace panelhost
