// The live bench as its users meet it: `panelhost serve` started as a
// program on a free loopback port, driven over HTTP, and stopped with
// SIGTERM as Ctrl-C would stop it.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

#include "sanitized_build.h"

namespace servetest {

class ServedPanel {
public:
    // Starts panelhost serve --listen 127.0.0.1:0 plus `extra_args` and waits
    // for the address it prints; fails the test (and stops it) otherwise.
    explicit ServedPanel(const std::vector<std::string>& extra_args = {});
    ~ServedPanel();
    ServedPanel(const ServedPanel&) = delete;
    ServedPanel& operator=(const ServedPanel&) = delete;

    bool started() const { return port_ > 0; }
    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0; }
    int port() const { return port_; }
    // A client of its own for each caller (httplib clients are not shared
    // between threads).
    httplib::Client client() const;

    struct Exit {
        int status = -1;   // exit status, or 128 + signal
        std::string out;   // everything printed after the address line
        std::string err;
    };
    // SIGTERM (or `signal`), then waits for the program to end.
    Exit stop(int signal = SIGTERM);

private:
    pid_t pid_ = -1;
    int out_fd_ = -1;
    int port_ = 0;
    std::filesystem::path err_file_;
};

// A plain TCP client, for what httplib's client will not send (or will not
// fail to read). `receive_buffer` > 0 makes its socket's buffer that small,
// for a client that reads slowly.
class RawClient {
public:
    explicit RawClient(int port, int receive_buffer = 0);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    bool send_all(const std::string& bytes);
    // Everything until the server closes or `wait` passes.
    std::string read_all(std::chrono::milliseconds wait) { return read_until("", wait); }
    // What has come once `mark` is in it (or the server closed, or `wait`
    // passed); an empty mark reads until then.
    std::string read_until(const std::string& mark, std::chrono::milliseconds wait);

private:
    int fd_;
    bool connected_ = false;
};

// A top-level member's value of a JSON object, as its raw text (a string
// keeps its quotes); nullopt when the object has no such member.
std::optional<std::string> json_member(const std::string& object, const std::string& name);
// A member that must be there: its raw text, or "" with a test failure.
std::string member_text(const std::string& object, const std::string& name);
double member_number(const std::string& object, const std::string& name);
// How often `part` occurs in `text`, without overlaps.
size_t count_of(const std::string& text, const std::string& part);

// GET and POST (a form) answered, or a test failure with status -1.
struct Answer {
    int status = -1;
    std::string body;
    std::string content_type;
};
Answer get(httplib::Client& client, const std::string& path);
Answer post_form(httplib::Client& client, const std::string& path, const std::string& form);


// A process's resident size in KiB, from /proc; 0 when it cannot be read.
long resident_kib(pid_t pid);

struct ViewerTally {
    int pictures = 0;
    int failures = 0;
    std::string first_failure;

    void fail(const std::string& what) {
        if (failures++ == 0) first_failure = what;
    }
};

// A viewer as the page behaves: the changed tiles as they come, the state
// read every few answers, on one kept-alive connection, until `until`.
void view(const ServedPanel& bench, std::chrono::steady_clock::time_point until, ViewerTally& tally);

}  // namespace servetest
