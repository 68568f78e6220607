/*
 * Runs a replay from its options and reports it: warnings on stderr, then one line on stdout with
 * the cycle count and outputs.
 */
#include <cstdio>

#include "command_options.h"
#include "host_error.h"
#include "output_file.h"

namespace panelhost {

int run_replay(const ReplayOptions& options) {
    const ReplaySummary summary = replay(options);
    for (const std::string& warning : summary.warnings)
        std::fprintf(stderr, "panelhost: %s: %s\n", options.trace.string().c_str(), warning.c_str());
    const std::string written = written_outputs(
        {{options.dump, "dump"}, {options.published, "published"}, {options.events, "events"}});
    std::printf("replayed %s of %s%s\n", count_of(summary.cycles, "cycle").c_str(), options.trace.string().c_str(),
                written.c_str());
    // Warnings do not change the exit status: a replay that returns with some still ends in 0.
    return 0;
}

}  // namespace panelhost
