// `panelhost elements`: each gauge's chain as the loaded module declares it,
// with the element names and titles from the .elements file beside the module.
#include <cstdio>
#include <string>

#include "command_options.h"
#include "element_list.h"
#include "element_names.h"
#include "panel.h"
#include "token_catalogue.h"

namespace panelhost {
namespace {

std::string joined_channels(int32_t kind) {
    std::string out;
    for (const Channel channel : element_channels(kind)) out += (out.empty() ? "" : " ") + std::string(channel_name(channel));
    return out;
}

// The element's own token variables, by catalogue name where it has one.
std::string joined_tokens(const ElementState& state) {
    std::string out;
    for_each_source_var(state.element, [&](const MODULE_VAR& var) {
        if (var.id == 0) return;
        const TokenInfo* info = find_token(var.id);
        out += (out.empty() ? "" : " ") + (info ? std::string(info->name) : hex_text(uint32_t(var.id)));
    });
    return out;
}

}  // namespace

int run_elements(const ElementsOptions& options) {
    const Panel panel(options.gauges, options.modules);
    std::string out = "gauge,position,kind,name,bitmap,title,channels,tokens\n";
    for (int g = 0; g < panel.gauge_count(); ++g) {
        const std::string& gauge = panel.gauge(g).name();
        const ElementList list = element_list_of(panel.gauge(g));
        int position = 0;
        for (const ElementState& state : panel.elements(g)) {
            ++position;
            out += gauge + "," + std::to_string(position) + "," + element_kind_name(state.kind) + "," +
                   list.name(position) + "," + bitmap_text(state.element->resource_id).text + "," + list.title(position) + "," +
                   joined_channels(state.kind) + "," + joined_tokens(state) + "\n";
        }
        // Then what a click on each mouse area does, numbered in table order.
        for (size_t i = 0; i < list.mouse_areas.size(); ++i)
            out += gauge + "," + std::to_string(i + 1) + "," + MOUSE_AREA_KIND + "," + list.mouse_areas[i] + ",none,,,\n";
    }
    std::fputs(out.c_str(), stdout);
    return 0;
}

}  // namespace panelhost
