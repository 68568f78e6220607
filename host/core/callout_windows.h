// The speeds unit's takeoff callouts sound only while the airspeed is
// strictly inside a window: 78 to 82 kt, and 1 kt either side of the
// published "v1" and "vr". A trace whose airspeed steps across a window in
// one cycle never gives its callout; this notices it, for a warning.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace panelhost {

class Panel;

class CalloutWindowWatch {
public:
    // Watches only when the speeds unit is on the panel.
    explicit CalloutWindowWatch(const Panel& panel);
    // After each cycle, with its events not yet cleared: the airspeed it ran
    // with against the cycle before's, while rolling with callouts enabled.
    void after_cycle(const Panel& panel, uint64_t cycle);
    // One line per window crossed (the first time, unless its callout had
    // sounded already).
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    struct Window {
        const char* callout;
        const char* sound;
        const char* published;   // the speed it is centred on, or null for 80 kt
        bool done = false;       // warned of, or sounded
    };
    bool watching_;
    std::optional<double> previous_ias_;
    std::vector<Window> windows_;
    std::vector<std::string> warnings_;
};

}  // namespace panelhost
