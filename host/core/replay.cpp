#include "replay.h"

#include <memory>

#include "output_file.h"
#include "panel.h"
#include "trace.h"

namespace panelhost {
namespace {

std::unique_ptr<OutputFile> open_output(const std::optional<std::filesystem::path>& path, const char* header) {
    if (!path) return nullptr;
    auto file = std::make_unique<OutputFile>(*path);
    std::fputs(header, file->stream());
    return file;
}

void write_line(OutputFile* file, const std::string& line) {
    if (file) std::fwrite(line.data(), 1, line.size(), file->stream());
}

}  // namespace

ReplaySummary replay(const ReplayOptions& options) {
    TraceReader reader(options.trace);
    reader.set_known_gauges(options.gauges);
    Panel panel(options.gauges, options.modules);
    TraceApplier applier(reader, panel);

    auto dump = open_output(options.dump, "cycle,gauge,element,channel,value,hidden,text\n");
    auto published = open_output(options.published, "cycle,name,value\n");
    auto events = open_output(options.events, "cycle,gauge,event,detail\n");

    std::string line;
    if (dump) {
        panel.set_callback_observer([&](const CallbackRecord& r) {
            line.clear();
            line += std::to_string(r.cycle);
            line += ',';
            line += panel.gauge(r.gauge).name();
            line += ',';
            line += std::to_string(r.element);
            line += ',';
            line += channel_name(r.channel);
            line += ',';
            append_number(line, r.value);
            line += r.hidden ? ",1," : ",0,";
            if (r.text) append_quoted(line, r.text, TEXT_BUFFER_SIZE);
            line += '\n';
            write_line(dump.get(), line);
        });
    }

    panel.start();
    TraceRow row;
    ReplaySummary summary;
    while (reader.next(row)) {
        applier.apply(row);
        panel.run_cycle();
        summary.cycles = row.cycle;
        if (published) {
            for (const Registry::Entry& entry : panel.registry().published()) {
                line = std::to_string(row.cycle) + ',' + entry.name + ',' + std::to_string(*entry.storage) + '\n';
                write_line(published.get(), line);
            }
        }
        if (events) {
            for (const Event& e : panel.events()) {
                line = std::to_string(e.cycle) + ',' + e.gauge + ',' + e.kind + ',';
                append_cell(line, e.detail);
                line += '\n';
                write_line(events.get(), line);
            }
        }
        panel.clear_events();
    }
    panel.stop();
    for (OutputFile* file : {dump.get(), published.get(), events.get()})
        if (file) file->commit();
    return summary;
}

}  // namespace panelhost
