#include "trace_player.h"

namespace panelhost {

void TracePlayer::seek(uint64_t row) {
    if (row < position()) rewind();
    while (position() < row && step(false)) {
    }
}

void step_barometer_tokens(TokenStore& tokens, int millibars) {
    constexpr int32_t MILLIBARS = token_number("baro_mb"), INCHES = token_number("baro_inhg");
    const double setting = tokens.number(MILLIBARS) + millibars;
    tokens.set_number(MILLIBARS, setting);
    tokens.set_number(INCHES, setting * INCHES_PER_MILLIBAR);
}

TraceFilePlayer::TraceFilePlayer(const std::filesystem::path& file, Panel& panel) : file_(file), panel_(panel) {
    // The whole file is checked here, so that a bad row stops the bench at
    // its start rather than in the middle of a flight.
    TraceReader check(file_);
    check.set_known_gauges(default_panel_order());
    while (check.next(row_)) ++length_;
    open();
}

void TraceFilePlayer::open() {
    applier_.reset();
    reader_ = std::make_unique<TraceReader>(file_);
    reader_->set_known_gauges(default_panel_order());
    applier_ = std::make_unique<TraceApplier>(*reader_, panel_);
    position_ = 0;
}

bool TraceFilePlayer::step(bool deliver_clicks) {
    if (position_ >= length_ || !reader_->next(row_)) {
        position_ = length_;
        return false;
    }
    if (!deliver_clicks)
        for (TraceCell& cell : row_.cells) cell.clicks.clear();
    applier_->apply(row_);
    ++position_;
    return true;
}

void TraceFilePlayer::rewind() { open(); }

}  // namespace panelhost
