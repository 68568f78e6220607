#include "replay.h"

#include <memory>

#include "callout_windows.h"
#include "cockpit_start.h"
#include "output_file.h"
#include "output_rows.h"
#include "panel.h"
#include "trace.h"

namespace panelhost {
namespace {

// An output's rows gathered in one large block and written a block at a time.
class BlockWriter {
public:
    static constexpr size_t BLOCK = size_t(1) << 20;

    BlockWriter(OutputSet& outputs, const std::optional<std::filesystem::path>& path, const char* header) {
        if (!path) return;
        file_ = &outputs.add(*path);
        block_.reserve(BLOCK + BLOCK / 4);
        block_ = header;
    }
    explicit operator bool() const { return file_ != nullptr; }
    std::string& block() { return block_; }
    void write_if_full() {
        if (block_.size() >= BLOCK) write();
    }
    // What is left of the rows; the set then commits every output at once.
    void finish() {
        if (file_) write();
    }

private:
    void write() {
        file_->write(block_);
        block_.clear();
    }

    OutputFile* file_ = nullptr;
    std::string block_;
};

}  // namespace

ReplaySummary replay(const ReplayOptions& options) {
    // The outputs are checked first: a refused one stops the replay before any work.
    OutputSet outputs({options.trace});
    BlockWriter dump(outputs, options.dump, DUMP_HEADER);
    BlockWriter published(outputs, options.published, PUBLISHED_HEADER);
    BlockWriter events(outputs, options.events, EVENTS_HEADER);

    TraceReader reader(options.trace);
    reader.set_known_gauges(options.gauges);
    Panel panel(options.gauges, options.modules);
    TraceApplier applier(reader, panel);
    // After the trace's switch columns, so that they keep their place in
    // the published file's order.
    if (options.start == ReplayStart::cockpit) set_cockpit_start(panel);
    CalloutWindowWatch callout_windows(panel);

    if (dump) panel.set_callback_observer([&](const CallbackRecord& r) { append_dump_row(dump.block(), panel, r); });

    panel.start();
    TraceRow row;
    ReplaySummary summary;
    while (reader.next(row)) {
        applier.apply(row);
        panel.run_cycle();
        summary.cycles = row.cycle;
        if (published) append_published_rows(published.block(), panel, row.cycle);
        if (events) append_event_rows(events.block(), panel);
        callout_windows.after_cycle(panel, row.cycle);
        for (BlockWriter* writer : {&dump, &published, &events}) writer->write_if_full();
        panel.clear_events();
    }
    panel.stop();
    for (BlockWriter* writer : {&dump, &published, &events}) writer->finish();
    outputs.commit();
    summary.warnings = callout_windows.warnings();
    return summary;
}

}  // namespace panelhost
