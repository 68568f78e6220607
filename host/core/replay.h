// `panelhost replay`: a trace through the panel, with dump, published and
// events files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace panelhost {

// What the panel holds before the trace's first values.
enum class ReplayStart {
    zero,      // every token reads 0; only the trace's switch columns are published
    cockpit,   // the bench's start (set_cockpit_start), then the trace
};

struct ReplayOptions {
    std::filesystem::path trace;
    std::vector<std::string> gauges;             // panel order
    std::filesystem::path modules;
    std::optional<std::filesystem::path> dump;
    std::optional<std::filesystem::path> published;
    std::optional<std::filesystem::path> events;
    ReplayStart start = ReplayStart::zero;
};

struct ReplaySummary {
    uint64_t cycles = 0;
    // What the user may want to fix in the trace (an airspeed that steps
    // across a callout's window), each naming its cycle.
    std::vector<std::string> warnings;
};

// Throws HostError for every error a user can cause; no output file is left
// behind then.
ReplaySummary replay(const ReplayOptions& options);

}  // namespace panelhost
