// `panelhost diff`: two dump, published or events files compared per gauge
// and element; exit 0 when equal, 1 when they differ.
#include <cstdio>

#include "command_options.h"
#include "element_names.h"
#include "host_error.h"
#include "output_diff.h"
#include "trace.h"

namespace panelhost {
namespace {

bool reads_as_trace(const std::filesystem::path& file) {
    try {
        TraceReader header(file);
        return true;
    } catch (const HostError&) {
        return false;
    }
}

// A trace is what replay reads, not what it writes: the way to compare two
// traces is to compare their outputs.
void refuse_traces(const DiffOptions& options) {
    for (const std::filesystem::path& file : {options.a, options.b})
        if (reads_as_trace(file))
            throw HostError(file.string() + ": a trace, not a dump, published or events file: replay each trace first "
                            "(panelhost replay TRACE.csv --dump DUMP.csv) and diff what they write");
}

}  // namespace

int run_diff(const DiffOptions& options) {
    refuse_traces(options);
    const OutputDiff diff = diff_outputs(options.a, options.b, element_namer(options.modules));
    std::fputs(format_diff_report(diff, options.a.string(), options.b.string()).c_str(), stdout);
    return diff.equal() ? 0 : 1;
}

}  // namespace panelhost
