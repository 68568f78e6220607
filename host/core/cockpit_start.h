// The cockpit's start: a panel standing at the gate with its power on, as
// the live bench shows it before any flight row and as `replay --start
// cockpit` starts a trace.
#pragma once

#include <cstdint>
#include <span>

namespace panelhost {

class Panel;

inline constexpr double INCHES_PER_MILLIBAR = 0.0295299830714;

struct SwitchStart {
    const char* name;
    int32_t value;
};
struct TokenStart {
    int32_t token;
    double value;
};

std::span<const SwitchStart> cockpit_start_switches();
std::span<const TokenStart> cockpit_start_tokens();

// Publishes the start switches the host stands in for on this panel (none
// that a switch panel on it publishes: those are its own) and sets the
// start tokens. Before Panel::start().
void set_cockpit_start(Panel& panel);

}  // namespace panelhost
