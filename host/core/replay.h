// `panelhost replay`: a trace through the panel, with dump, published and
// events files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace panelhost {

struct ReplayOptions {
    std::filesystem::path trace;
    std::vector<std::string> gauges;             // panel order
    std::filesystem::path modules;
    std::optional<std::filesystem::path> dump;
    std::optional<std::filesystem::path> published;
    std::optional<std::filesystem::path> events;
};

struct ReplaySummary {
    uint64_t cycles = 0;
};

// Throws HostError for every error a user can cause; no output file is left
// behind then.
ReplaySummary replay(const ReplayOptions& options);

}  // namespace panelhost
