// What feeds the live bench's panel, row by row: the built-in demo flight or
// a trace file. Every row is one panel cycle's inputs, as in a replay.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "panel.h"
#include "trace.h"

namespace panelhost {

class TracePlayer {
public:
    virtual ~TracePlayer() = default;

    virtual std::string name() const = 0;
    virtual uint64_t length() const = 0;     // rows in the whole trace
    virtual uint64_t position() const = 0;   // rows applied so far
    // What is happening at its position, where the player knows (else empty).
    virtual std::string phase() const { return {}; }
    bool finished() const { return position() >= length(); }

    // Sets the next row's values on the panel; with `deliver_clicks` its
    // clicks follow, as a replay delivers them. False at the end.
    virtual bool step(bool deliver_clicks) = 0;
    // Back to before the first row (the panel keeps what it was last given);
    // a HostError leaves the player where it was.
    virtual void rewind() = 0;

    // Playing on: a step, and at the end, when looping, the first row again
    // (the gauges go on from where the last row left them, as a flight
    // flown twice would). False at the end otherwise, and for no rows.
    bool advance(bool deliver_clicks);
    void set_looping(bool looping) { looping_ = looping; }
    bool looping() const { return looping_; }

    // Moves toward `row` rows applied, setting every skipped row's values but
    // delivering none of their clicks (they belong to cycles that did not
    // run); stops at `until` so that a long seek leaves the clock its ticks.
    // True once there (or at the end).
    bool seek(uint64_t row, std::chrono::steady_clock::time_point until);

private:
    bool looping_ = false;
};

// The altimeter's barometric knob turned on the bench: one millibar a step,
// inches of mercury kept consistent, in the tokens the drums show.
void step_barometer_tokens(TokenStore& tokens, int millibars);

// A trace file, read once through at load to check it and count its rows.
// Its panel switches are published before the panel starts, as a replay
// does: make it before Panel::start().
class TraceFilePlayer : public TracePlayer {
public:
    TraceFilePlayer(const std::filesystem::path& file, Panel& panel);

    std::string name() const override { return file_.filename().string(); }
    uint64_t length() const override { return length_; }
    uint64_t position() const override { return position_; }
    bool step(bool deliver_clicks) override;
    void rewind() override;

private:
    void open();

    std::filesystem::path file_;
    Panel& panel_;
    std::unique_ptr<TraceReader> reader_;
    std::unique_ptr<TraceApplier> applier_;
    std::vector<TraceColumn> columns_;   // as the bench started with them
    TraceRow row_;
    uint64_t length_ = 0;
    uint64_t position_ = 0;
};

// The built-in demo flight is flown once, through a panel of its own, before
// the bench's panel loads (only one panel can be loaded at a time); what
// comes back plays the recording on the bench's panel.
using DemoPlayerMaker = std::function<std::unique_ptr<TracePlayer>(Panel&)>;
// The demo flight flown on a panel of `gauges` (with a switch panel among
// them, the crew clicks its switches).
DemoPlayerMaker record_demo_player(const std::filesystem::path& modules, const std::vector<std::string>& gauges);

}  // namespace panelhost
