#include <cstdio>

#include "command_options.h"

namespace panelhost {

int run_replay(const ReplayOptions& options) {
    const ReplaySummary summary = replay(options);
    std::printf("replayed %llu cycles of %s\n", static_cast<unsigned long long>(summary.cycles),
                options.trace.string().c_str());
    return 0;
}

}  // namespace panelhost
