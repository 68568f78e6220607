// The demo's film: every panel cycle one frame, handed to Debian's ffmpeg as
// raw pictures on its standard input and encoded to H.264 in an MP4 file, so
// no picture is ever written to disk on the way.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "output_file.h"
#include "panel_renderer.h"

namespace panelhost {

class FilmEncoder {
public:
    // Starts ffmpeg writing into `file`, one of the demo's outputs, which
    // takes its name with the others (throws HostError when ffmpeg cannot be
    // started). An odd width or height gets its last column or row once
    // more, as H.264's colour planes need even sizes.
    FilmEncoder(OutputFile& file, int width, int height, double frames_per_second);
    ~FilmEncoder();   // an unfinished film stops ffmpeg and leaves nothing behind
    FilmEncoder(const FilmEncoder&) = delete;
    FilmEncoder& operator=(const FilmEncoder&) = delete;

    // Queues the frame; the colour conversion and the pipe run on a thread of
    // their own while the next frame is drawn.
    void add_frame(const Image& image);
    // Ends the stream and waits for ffmpeg; throws HostError when it failed.
    void finish();
    uint64_t frames() const { return frames_; }

private:
    void feed();
    void stop_feeding();

    std::filesystem::path path_;
    OutputFile& file_;
    int width_, height_;
    int input_ = -1;    // ffmpeg's standard input
    pid_t child_ = -1;
    uint64_t frames_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Image> queue_;
    bool closing_ = false;
    bool broken_ = false;   // ffmpeg stopped taking frames
    std::thread feeder_;
};

// One picture as the planes of 8-bit 4:2:0 video (Y, then U, then V, the
// limited range of BT.601), its sizes rounded up to even.
std::vector<uint8_t> to_yuv420(const Image& image);

}  // namespace panelhost
