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
        : recording_(std::move(recording)), panel_(panel) {
        // The recording's switches were published by the panel before it
        // started; these calls find them.
        for (const std::string& name : trace_.switch_names()) panel_.publish_switch(name);
    }

    std::string name() const override { return "demo flight"; }
    uint64_t length() const override { return recording_->rows.size(); }
    uint64_t position() const override { return position_; }
    std::string phase() const override {
        return position_ == 0 ? std::string("before the start") : recording_->snapshots[position_ - 1].phase;
    }

    bool step(bool deliver_clicks) override {
        if (position_ >= length()) return false;
        const demo::TraceCells& row = recording_->rows[position_++];
        if (deliver_clicks) {
            trace_.apply(row, panel_);
        } else {
            // The click column is the last one.
            demo::TraceCells values = row;
            values.back().clear();
            trace_.apply(values, panel_);
        }
        return true;
    }

    void rewind() override { position_ = 0; }

private:
    std::shared_ptr<const demo::DemoRecording> recording_;
    Panel& panel_;
    demo::DemoTrace trace_;
    uint64_t position_ = 0;
};

}  // namespace

DemoPlayerMaker record_demo_player(const std::filesystem::path& modules) {
    demo::DemoOptions options;
    options.modules = modules;
    auto recording = std::make_shared<const demo::DemoRecording>(demo::fly_demo(options));
    return [recording](Panel& panel) { return std::make_unique<DemoRecordingPlayer>(recording, panel); };
}

}  // namespace panelhost
