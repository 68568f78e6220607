/*
 * Renders raw bytes as printable ASCII through one escaping loop; the dots and the length note
 * test the same limit, so they appear together.
 */
#include "quoted.h"

#include <cstdio>

namespace panelhost {
namespace {

std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Unsigned, so that byte 0xe9 prints as \xe9; a negative char would widen to eight digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7f) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

std::string length_note(std::string_view text) {
    return text.size() > QUOTED_BYTES ? " (" + std::to_string(text.size()) + " bytes)" : "";
}

std::string clipped(std::string_view text) {
    // Cut before escaping, so no escape is split: 41 line feeds give \x0a forty times, then the
    // dots.
    return text.size() > QUOTED_BYTES ? escaped(text.substr(0, QUOTED_BYTES)) + "..." : escaped(text);
}

}  // namespace

std::string escaped_text(std::string_view text) { return escaped(text); }

std::string text_excerpt(std::string_view text) { return clipped(text) + length_note(text); }

std::string quoted_text(std::string_view text) { return "'" + clipped(text) + "'" + length_note(text); }

}  // namespace panelhost
