// The built-in demo flight on the bench: its recorded rows, played on the
// bench's panel exactly as a replay of its trace would run them.
#include <memory>

#include "trace_player.h"
#include "demo_run.h"
#include "demo_trace.h"

namespace panelhost {
namespace {

class DemoRecordingPlayer : public TracePlayer {
public:
    DemoRecordingPlayer(std::shared_ptr<const demo::DemoRecording> recording, Panel& panel)
        // The recording's switches are the ones the host publishes on this
        // panel, published before it started; the applier finds them.
        : recording_(std::move(recording)), applier_(demo::DemoTrace(panel.host_switch_names()).columns(), panel) {}

    std::string name() const override { return "demo flight"; }
    uint64_t length() const override { return recording_->rows.size(); }
    uint64_t position() const override { return position_; }
    std::string phase() const override {
        return position_ == 0 ? std::string("before the start") : recording_->snapshots[position_ - 1].phase;
    }

    bool step(bool deliver_clicks) override {
        if (position_ >= length()) return false;
        const TraceRow& row = recording_->rows[position_++];
        applier_.set_values(row);
        if (deliver_clicks) applier_.deliver_clicks(row);
        return true;
    }

    void rewind() override { position_ = 0; }

private:
    std::shared_ptr<const demo::DemoRecording> recording_;
    TraceApplier applier_;
    uint64_t position_ = 0;
};

}  // namespace

DemoPlayerMaker record_demo_player(const std::filesystem::path& modules, const std::vector<std::string>& gauges) {
    demo::DemoOptions options;
    options.modules = modules;
    options.gauges = gauges;
    auto recording = std::make_shared<const demo::DemoRecording>(demo::fly_demo(options));
    return [recording](Panel& panel) { return std::make_unique<DemoRecordingPlayer>(recording, panel); };
}

}  // namespace panelhost
