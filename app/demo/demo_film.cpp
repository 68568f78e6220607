#include "demo_film.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

FilmEncoder::FilmEncoder(const std::filesystem::path& file, int width, int height, double frames_per_second)
    : path_(file), file_(file), width_(width), height_(height) {
    // A film whose encoder has gone must end in a message, not in SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string rate = number(frames_per_second);
    // The output goes to the temporary file as ffmpeg's standard output, so
    // the user's path never reaches ffmpeg's own path syntax. A stream that
    // cannot seek back needs the fragmented MP4 layout.
    const std::vector<std::string> args = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "bgra", "-video_size", size,
        "-framerate", rate, "-i", "pipe:0", "-an", "-c:v", "libx264", "-preset", PRESET, "-crf", QUALITY,
        "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-pix_fmt", "yuv420p", "-movflags", "frag_keyframe+empty_moov+default_base_moof", "-f", "mp4", "pipe:1"};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw HostError(file.string() + ": cannot start ffmpeg (" + std::strerror(errno) + ")");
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
        throw HostError(file.string() + ": cannot start ffmpeg (" + std::strerror(spawned) +
                        "); it comes with Debian's ffmpeg package");
    }
    input_ = pipe_fds[1];
    // A whole frame is nearly 2 MB: a larger pipe means fewer trips between
    // the two processes (the system may give less; that only costs time).
    fcntl(input_, F_SETPIPE_SZ, PIPE_BYTES);
}

FilmEncoder::~FilmEncoder() {
    if (child_ <= 0) return;
    kill(child_, SIGTERM);
    stop();
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
}

void FilmEncoder::stop() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

void FilmEncoder::add_frame(const Image& image) {
    if (image.width != width_ || image.height != height_) throw HostError(path_.string() + ": a frame of another size");
    // Cairo's ARGB32 words are B, G, R, A in memory on this machine: ffmpeg's bgra.
    if (!write_all(input_, image.pixels.data(), image.pixels.size() * sizeof(uint32_t)))
        throw HostError(path_.string() + ": ffmpeg stopped taking frames");
    ++frames_;
}

void FilmEncoder::finish() {
    stop();
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw HostError(path_.string() + ": ffmpeg could not encode the film");
}

}  // namespace panelhost
