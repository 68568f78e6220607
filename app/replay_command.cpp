/*
 * Hands the options to replay() and prints the cycle count once it returns; exceptions pass to
 * main, giving status 2.
 */
#include <cstdio>

#include "command_options.h"
#include "host_error.h"

namespace panelhost {

int run_replay(const ReplayOptions& options) {
    const ReplaySummary summary = replay(options);
    std::printf("replayed %s of %s\n", count_of(summary.cycles, "cycle").c_str(), options.trace.string().c_str());
    return 0;
}

}  // namespace panelhost
