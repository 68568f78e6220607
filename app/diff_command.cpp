// `panelhost diff`: two dump, published or events files compared per gauge
// and element; exit 0 when equal, 1 when they differ.
#include <cstdio>

#include "command_options.h"
#include "element_names.h"
#include "output_diff.h"

namespace panelhost {

int run_diff(const DiffOptions& options) {
    const OutputDiff diff = diff_outputs(options.a, options.b, element_namer(options.modules));
    std::fputs(format_diff_report(diff, options.a.string(), options.b.string()).c_str(), stdout);
    return diff.equal() ? 0 : 1;
}

}  // namespace panelhost
