#include "output_rows.h"

#include <charconv>

#include "output_file.h"

namespace panelhost {
namespace {

template <typename Integer>
void append_integer(std::string& out, Integer value) {
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

}  // namespace

void append_dump_row(std::string& out, const Panel& panel, const CallbackRecord& r) {
    append_integer(out, r.cycle);
    out += ',';
    out += panel.gauge(r.gauge).name();
    out += ',';
    append_integer(out, r.element);
    out += ',';
    out += channel_name(r.channel);
    out += ',';
    append_number(out, r.value);
    out += r.hidden ? ",1," : ",0,";
    if (r.text) append_quoted(out, r.text, TEXT_BUFFER_SIZE);
    out += '\n';
}

void append_published_rows(std::string& out, const Panel& panel, uint64_t cycle) {
    for (const Registry::Entry& entry : panel.registry().published())
        out += std::to_string(cycle) + ',' + entry.name + ',' + std::to_string(*entry.storage) + '\n';
}

void append_event_rows(std::string& out, const Panel& panel) {
    for (const Event& e : panel.events()) {
        out += std::to_string(e.cycle) + ',' + e.gauge + ',' + e.kind + ',';
        append_cell(out, e.detail);
        out += '\n';
    }
}

}  // namespace panelhost
