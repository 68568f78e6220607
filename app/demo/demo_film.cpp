#include "demo_film.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host_error.h"

extern char** environ;

namespace panelhost {
namespace {

// The quickest preset that still keeps the film small: the panel is mostly
// still, so the encoder's search buys little.
constexpr const char* PRESET = "veryfast";
constexpr const char* QUALITY = "20";   // constant rate factor
constexpr int PIPE_BYTES = 1 << 20;
constexpr size_t QUEUED_FRAMES = 4;

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Writes all of `data`; false when the reader has gone.
bool write_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n, size -= size_t(n);
    }
    return true;
}

}  // namespace

std::vector<uint8_t> to_yuv420(const Image& image) {
    const int w = image.width + image.width % 2, h = image.height + image.height % 2;
    std::vector<uint8_t> planes(size_t(w) * size_t(h) * 3 / 2);
    uint8_t* y_plane = planes.data();
    uint8_t* u_plane = y_plane + size_t(w) * size_t(h);
    uint8_t* v_plane = u_plane + size_t(w / 2) * size_t(h / 2);
    // These weights keep every result inside 16..240: no clamping needed.
    auto luma = [](uint32_t p) {
        return uint8_t(((66 * int((p >> 16) & 255) + 129 * int((p >> 8) & 255) + 25 * int(p & 255) + 128) >> 8) + 16);
    };
    for (int y = 0; y < h; y += 2) {
        // The last row or column stands in for the padding of an odd size.
        const uint32_t* rows[2] = {&image.pixels[size_t(y) * size_t(image.width)],
                                   &image.pixels[size_t(std::min(y + 1, image.height - 1)) * size_t(image.width)]};
        for (int x = 0; x < w; x += 2) {
            const int xs[2] = {x, std::min(x + 1, image.width - 1)};
            int r = 2, g = 2, b = 2;   // rounding of the four-pixel mean
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const uint32_t p = rows[dy][xs[dx]];
                    y_plane[size_t(y + dy) * size_t(w) + size_t(x + dx)] = luma(p);
                    r += int((p >> 16) & 255), g += int((p >> 8) & 255), b += int(p & 255);
                }
            r /= 4, g /= 4, b /= 4;
            const size_t c = size_t(y / 2) * size_t(w / 2) + size_t(x / 2);
            u_plane[c] = uint8_t(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
            v_plane[c] = uint8_t(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
        }
    }
    return planes;
}

FilmEncoder::FilmEncoder(OutputFile& file, int width, int height, double frames_per_second)
    : path_(file.target()), file_(file), width_(width), height_(height) {
    // A film whose encoder has gone must end in a message, not in SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    const std::string size = std::to_string(width + width % 2) + "x" + std::to_string(height + height % 2);
    const std::string rate = number(frames_per_second);
    // The output goes to the temporary file as ffmpeg's standard output, so
    // the user's path never reaches ffmpeg's own path syntax. A stream that
    // cannot seek back needs the fragmented MP4 layout.
    const std::vector<std::string> args = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-video_size", size,
        "-framerate", rate, "-colorspace", "bt470bg", "-color_range", "tv", "-i", "pipe:0", "-an", "-c:v", "libx264",
        "-preset", PRESET, "-crf", QUALITY, "-movflags", "frag_keyframe+empty_moov+default_base_moof", "-f", "mp4", "pipe:1"};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw HostError(path_.string() + ": cannot start ffmpeg (" + std::strerror(errno) + ")");
    std::fflush(file_.stream());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(file_.stream()), STDOUT_FILENO);
    const int spawned = posix_spawnp(&child_, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[0]);
    if (spawned != 0) {
        ::close(pipe_fds[1]);
        child_ = -1;
        throw HostError(path_.string() + ": cannot start ffmpeg (" + std::strerror(spawned) +
                        "); it comes with Debian's ffmpeg package");
    }
    input_ = pipe_fds[1];
    // A whole frame is nearly 2 MB: a larger pipe means fewer trips between
    // the two processes (the system may give less; that only costs time).
    fcntl(input_, F_SETPIPE_SZ, PIPE_BYTES);
    feeder_ = std::thread([this] { feed(); });
}

FilmEncoder::~FilmEncoder() {
    if (child_ <= 0) return;
    kill(child_, SIGTERM);
    stop_feeding();
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
}

void FilmEncoder::feed() {
    for (;;) {
        Image image;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
            if (queue_.empty()) return;
            image = std::move(queue_.front());
            queue_.pop_front();
        }
        changed_.notify_all();
        const std::vector<uint8_t> planes = to_yuv420(image);
        if (!write_all(input_, planes.data(), planes.size())) {
            std::lock_guard lock(mutex_);
            broken_ = true;
            queue_.clear();
            return;
        }
    }
}

void FilmEncoder::stop_feeding() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    if (feeder_.joinable()) feeder_.join();
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

void FilmEncoder::add_frame(const Image& image) {
    if (image.width != width_ || image.height != height_) throw HostError(path_.string() + ": a frame of another size");
    std::unique_lock lock(mutex_);
    // A few frames ahead at most: the drawing waits for the encoder.
    changed_.wait(lock, [this] { return queue_.size() < QUEUED_FRAMES || broken_; });
    if (broken_) throw HostError(path_.string() + ": ffmpeg stopped taking frames");
    queue_.push_back(image);
    lock.unlock();
    changed_.notify_all();
    ++frames_;
}

void FilmEncoder::finish() {
    stop_feeding();
    if (broken_) throw HostError(path_.string() + ": ffmpeg stopped taking frames");
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw HostError(path_.string() + ": ffmpeg could not encode the film");
}

}  // namespace panelhost
