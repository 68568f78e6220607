// The demo's film: every panel cycle one frame, handed to Debian's ffmpeg as
// raw pixels on its standard input and encoded to H.264 in an MP4 file, so
// no picture is ever written to disk on the way.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>

#include "output_file.h"
#include "panel_renderer.h"

namespace panelhost {

class FilmEncoder {
public:
    // Starts ffmpeg writing into a temporary beside `file` (throws HostError
    // when it cannot be started). An odd width or height gets one more
    // column or row of black, as H.264's colour planes need even sizes.
    FilmEncoder(const std::filesystem::path& file, int width, int height, double frames_per_second);
    ~FilmEncoder();   // an unfinished film stops ffmpeg and leaves nothing behind
    FilmEncoder(const FilmEncoder&) = delete;
    FilmEncoder& operator=(const FilmEncoder&) = delete;

    void add_frame(const Image& image);
    // Ends the stream and waits for ffmpeg; throws HostError when it failed.
    void finish();
    // Puts the finished film in place.
    void commit() { file_.commit(); }
    uint64_t frames() const { return frames_; }

private:
    void stop();

    std::filesystem::path path_;
    OutputFile file_;
    int width_, height_;
    int input_ = -1;    // ffmpeg's standard input
    pid_t child_ = -1;
    uint64_t frames_ = 0;
};

}  // namespace panelhost
