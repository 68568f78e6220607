#include "replay.h"

#include <memory>

#include "output_file.h"
#include "output_rows.h"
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

    auto dump = open_output(options.dump, DUMP_HEADER);
    auto published = open_output(options.published, PUBLISHED_HEADER);
    auto events = open_output(options.events, EVENTS_HEADER);

    std::string line;
    if (dump) {
        panel.set_callback_observer([&](const CallbackRecord& r) {
            line.clear();
            append_dump_row(line, panel, r);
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
            line.clear();
            append_published_rows(line, panel, row.cycle);
            write_line(published.get(), line);
        }
        if (events) {
            line.clear();
            append_event_rows(line, panel);
            write_line(events.get(), line);
        }
        panel.clear_events();
    }
    panel.stop();
    for (OutputFile* file : {dump.get(), published.get(), events.get()})
        if (file) file->commit();
    return summary;
}

}  // namespace panelhost
