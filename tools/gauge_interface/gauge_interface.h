// What a gauge module exchanges with the panel, as the panel sees it when it
// loads the module and drives it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace gauge_interface {

struct GaugeInterface {
    std::string name;
    std::vector<std::string> binds;       // named variables, in binding order
    std::vector<std::string> publishes;   // named variables, in registration order
    std::set<int32_t> tokens;             // token variables it refreshes or its elements read
    std::vector<std::string> sounds;      // callout paths (from the catalogue) it carries
    std::vector<uint32_t> key_events;     // key events its mouse handlers send
};

// Loads <modules>/<gauge>.gau alone on a panel, runs its start, one cycle and
// every mouse handler, and records its panel operations. Throws HostError.
GaugeInterface read_interface(const std::filesystem::path& modules, const std::string& gauge);

// Named sections of docs/simulator.md (Markdown), by name; throws
// std::invalid_argument for a name it does not know or a variable it cannot
// describe.
std::string markdown_section(const std::string& section, const std::vector<GaugeInterface>& gauges);
// The named variables the rest of the panel must publish, as plain text for
// the simulator bundle.
std::string bundle_text(const std::vector<GaugeInterface>& gauges);

}  // namespace gauge_interface
