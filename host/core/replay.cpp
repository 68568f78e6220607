#include "replay.h"

#include "output_file.h"
#include "output_rows.h"
#include "panel.h"
#include "trace.h"

namespace panelhost {
namespace {

OutputFile* open_output(OutputSet& outputs, const std::optional<std::filesystem::path>& path, const char* header) {
    if (!path) return nullptr;
    OutputFile& file = outputs.add(*path);
    std::fputs(header, file.stream());
    return &file;
}

void write_line(OutputFile* file, const std::string& line) {
    if (file) std::fwrite(line.data(), 1, line.size(), file->stream());
}

}  // namespace

ReplaySummary replay(const ReplayOptions& options) {
    // The outputs are checked first: a refused one stops the replay before any work.
    OutputSet outputs({options.trace});
    OutputFile* dump = open_output(outputs, options.dump, DUMP_HEADER);
    OutputFile* published = open_output(outputs, options.published, PUBLISHED_HEADER);
    OutputFile* events = open_output(outputs, options.events, EVENTS_HEADER);

    TraceReader reader(options.trace);
    reader.set_known_gauges(options.gauges);
    Panel panel(options.gauges, options.modules);
    TraceApplier applier(reader, panel);

    std::string line;
    if (dump) {
        panel.set_callback_observer([&](const CallbackRecord& r) {
            line.clear();
            append_dump_row(line, panel, r);
            write_line(dump, line);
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
            line.clear();
            append_published_rows(line, panel, row.cycle);
            write_line(published, line);
        }
        if (events) {
            line.clear();
            append_event_rows(line, panel);
            write_line(events, line);
        }
        panel.clear_events();
    }
    panel.stop();
    outputs.commit();
    return summary;
}

}  // namespace panelhost
