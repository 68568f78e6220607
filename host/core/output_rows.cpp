#include "output_rows.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "output_file.h"

namespace panelhost {
namespace {

template <typename Integer>
char* print_integer(char* first, Integer value) {
    return std::to_chars(first, first + 24, value).ptr;
}

char* print_text(char* first, std::string_view text) { return std::copy(text.begin(), text.end(), first); }

}  // namespace

// The row's fields go through a small buffer each side of the gauge's name,
// so that the block grows a few times per row and not once per field.
void append_dump_row(std::string& out, const Panel& panel, const CallbackRecord& r) {
    char fields[24 + 1 + 24 + 1 + 8 + 1 + NUMBER_TEXT_MAX + 3];
    char* end = print_integer(fields, r.cycle);
    *end++ = ',';
    out.append(fields, end);
    out += panel.gauge(r.gauge).name();
    end = fields;
    *end++ = ',';
    end = print_integer(end, r.element);
    *end++ = ',';
    end = print_text(end, channel_name(r.channel));
    *end++ = ',';
    end = print_number(end, r.value);
    end = print_text(end, r.hidden ? ",1," : ",0,");
    out.append(fields, end);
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
