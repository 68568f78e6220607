#include "trace_player.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "cockpit_start.h"

namespace panelhost {
namespace {

// The trace at `file`, opened without waiting (a FIFO put in its place would
// hold a plain open until a writer came, and the panel's clock with it) and
// read only when it is a regular file. The reader opens the descriptor's
// own name, so the file checked is the file read whatever the path names
// by then.
std::unique_ptr<TraceReader> open_regular_trace(const std::filesystem::path& file) {
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) ::close(fd);
        }
    } const opened{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (opened.fd < 0) throw HostError(file.string() + ": cannot open the trace");
    struct stat status {};
    if (fstat(opened.fd, &status) != 0 || !S_ISREG(status.st_mode))
        throw HostError(file.string() + ": not a regular file (a trace is read from a file, not a pipe, device or folder)");
    auto reader = std::make_unique<TraceReader>(file, "/proc/self/fd/" + std::to_string(opened.fd));
    reader->set_known_gauges(default_panel_order());
    return reader;
}

// The switches a trace drives are published before the panel starts; a
// file that now has other columns could not be played as the bench began.
bool same_columns(const std::vector<TraceColumn>& a, const std::vector<TraceColumn>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TraceColumn& x, const TraceColumn& y) {
        return x.kind == y.kind && x.header == y.header && x.token == y.token;
    });
}

}  // namespace

bool TracePlayer::seek(uint64_t row, std::chrono::steady_clock::time_point until) {
    if (row < position()) rewind();
    // The clock is read every few rows only: a row costs microseconds.
    constexpr uint64_t ROWS_BETWEEN_LOOKS = 64;
    for (uint64_t n = 1; position() < row; ++n) {
        if (!step(false)) return true;
        if (n % ROWS_BETWEEN_LOOKS == 0 && std::chrono::steady_clock::now() >= until) return position() >= row;
    }
    return true;
}

bool TracePlayer::advance(bool deliver_clicks) {
    if (step(deliver_clicks)) return true;
    if (!looping_ || length() == 0) return false;
    rewind();
    return step(deliver_clicks);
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
    const std::unique_ptr<TraceReader> check = open_regular_trace(file_);
    while (check->next(row_)) ++length_;
    columns_ = check->columns();
    open();
}

// The file may have been replaced or removed since the bench started: the
// new reader is made whole before it takes the old one's place, so that a
// reopen that fails leaves the player where it was.
void TraceFilePlayer::open() {
    auto reader = open_regular_trace(file_);
    if (!same_columns(reader->columns(), columns_))
        throw HostError(file_.string() + ": its columns changed since the bench started; start the bench again to play it");
    auto applier = std::make_unique<TraceApplier>(*reader, panel_);
    applier_ = std::move(applier);
    reader_ = std::move(reader);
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
