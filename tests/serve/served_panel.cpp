#include "served_panel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "panel_fixture.h"

extern char** environ;

namespace servetest {
namespace {

// A guard against a program that never gets going, not a measure of it.
constexpr int START_GUARD_MS = 60000;
constexpr const char* ADDRESS_MARK = "http://127.0.0.1:";

// Reads the program's output up to the line with its address.
std::string read_address_line(int fd) {
    std::string text;
    char buffer[256];
    auto has_address_line = [&] {
        const size_t mark = text.find(ADDRESS_MARK);
        // The newline must follow the address, because a read may end inside the port: "80" out of
        // "8080/" would look complete.
        return mark != std::string::npos && text.find('\n', mark) != std::string::npos;
    };
    while (!has_address_line()) {
        pollfd ready{fd, POLLIN, 0};
        // The guard time starts anew for each wait, so it limits a silence rather than the whole
        // start.
        if (poll(&ready, 1, START_GUARD_MS) <= 0) break;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, size_t(got));
    }
    return text;
}

int port_in(const std::string& line) {
    const size_t mark = line.find(ADDRESS_MARK);
    if (mark == std::string::npos) return 0;
    const char* digits = line.c_str() + mark + std::char_traits<char>::length(ADDRESS_MARK);
    char* end = nullptr;
    const long port = std::strtol(digits, &end, 10);
    return end != digits && *end == '/' && port > 0 && port <= 65535 ? int(port) : 0;
}

// Blocks until end of file, which comes only when no process holds the pipe's write end.
std::string read_rest(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(got));
    return text;
}

// Skips one JSON value starting at `at`; returns the position after it.
size_t skip_value(const std::string& json, size_t at) {
    int depth = 0;
    bool in_string = false;
    for (size_t i = at; i < json.size(); ++i) {
        const char c = json[i];
        if (in_string) {
            // Steps over the escaped character, so \" does not close the string.
            if (c == '\\') ++i;
            else if (c == '"') {
                in_string = false;
                if (depth == 0) return i + 1;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0) return i;   // the end of the enclosing container
            if (--depth == 0) return i + 1;
        } else if (depth == 0 && c == ',') {
            // A bare number or word ends at the comma, which is left for the caller to step over.
            return i;
        }
    }
    return json.size();
}

Answer answer_of(const httplib::Result& result, const std::string& what) {
    // Only a missing answer fails the test here; a 404 is returned as an Answer like any other
    // status.
    if (!result) {
        ADD_FAILURE() << what << ": no answer (" << httplib::to_string(result.error()) << ")";
        return {};
    }
    return Answer{result->status, result->body, result->get_header_value("Content-Type")};
}

}  // namespace

RawClient::RawClient(int port, int receive_buffer) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    // Has to come before connect, since TCP settles its window scaling in the handshake.
    if (fd_ >= 0 && receive_buffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

RawClient::~RawClient() {
    if (fd_ >= 0) close(fd_);
}

bool RawClient::send_all(const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into a false return instead of a SIGPIPE that would end the test program.
        const ssize_t sent = send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        at += size_t(sent);
    }
    return true;
}

std::string RawClient::read_until(const std::string& mark, std::chrono::milliseconds wait) {
    std::string text;
    const auto until = std::chrono::steady_clock::now() + wait;
    char buffer[65536];
    while (std::chrono::steady_clock::now() < until && (mark.empty() || text.find(mark) == std::string::npos)) {
        pollfd ready{fd_, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) continue;
        const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        text.append(buffer, size_t(got));
    }
    return text;
}

ServedPanel::ServedPanel(const std::vector<std::string>& extra_args) {
    err_file_ = paneltest::scratch_dir() / "serve.stderr";
    std::vector<std::string> args = {PANELHOST_EXE, "serve", "--listen", "127.0.0.1:0"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which must stay unchanged until the spawn
    // has returned.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both ends out of the child; the copy that dup2 makes as its descriptor 1
    // does not carry the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for panelhost's output";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, err_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Without this the test itself would hold a write end, and read_rest would never see the end
    // of the output.
    close(out[1]);
    out_fd_ = out[0];
    if (spawned != 0) {
        pid_ = -1;
        ADD_FAILURE() << "cannot start " << PANELHOST_EXE;
        return;
    }
    const std::string line = read_address_line(out_fd_);
    port_ = port_in(line);
    if (port_ == 0) {
        // Stopped before reporting, so that the stderr file is complete when it goes into the
        // message.
        const Exit exit = stop();
        ADD_FAILURE() << "panelhost serve printed no address: '" << line << "', stderr: " << exit.err;
    }
}

ServedPanel::~ServedPanel() {
    if (pid_ > 0) stop();
    if (out_fd_ >= 0) close(out_fd_);
}

httplib::Client ServedPanel::client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(10);
    client.set_read_timeout(10);
    return client;
}

ServedPanel::Exit ServedPanel::stop(int signal) {
    Exit exit;
    if (pid_ <= 0) return exit;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    exit.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    exit.out = read_rest(out_fd_);
    exit.err = paneltest::read_file(err_file_);
    return exit;
}

std::optional<std::string> json_member(const std::string& object, const std::string& name) {
    size_t at = object.find('{');
    if (at == std::string::npos) return std::nullopt;
    ++at;
    while (at < object.size()) {
        while (at < object.size() && (object[at] == ',' || std::isspace(static_cast<unsigned char>(object[at])))) ++at;
        if (at >= object.size() || object[at] != '"') return std::nullopt;
        const size_t key_end = skip_value(object, at);
        // Cuts off both quotes. In {"a":1,"b":"x"} the first key runs from 1 to 4, which leaves
        // one character, a. Escapes in keys are compared as written.
        const std::string key = object.substr(at + 1, key_end - at - 2);
        at = object.find(':', key_end);
        if (at == std::string::npos) return std::nullopt;
        // Skipping the whole value keeps members of nested objects from being matched.
        const size_t value_end = skip_value(object, ++at);
        if (key == name) return object.substr(at, value_end - at);
        at = value_end;
    }
    return std::nullopt;
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Moves on by the length of `part`, which must not be empty: "aa" is found twice in "aaaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

std::string member_text(const std::string& object, const std::string& name) {
    const auto text = json_member(object, name);
    if (!text) ADD_FAILURE() << "no member '" << name << "' in " << object.substr(0, 200);
    return text.value_or("");
}

double member_number(const std::string& object, const std::string& name) {
    const std::string text = member_text(object, name);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text has to be used up, so a quoted "5" fails although it holds a digit.
    if (text.empty() || *end != '\0') ADD_FAILURE() << "member '" << name << "' is not a number: " << text;
    return value;
}

long resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

void view(const ServedPanel& bench, std::chrono::steady_clock::time_point until, ViewerTally& tally) {
    httplib::Client client = bench.client();
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    std::string after = "0";
    for (int n = 0; std::chrono::steady_clock::now() < until; ++n) {
        if (n % 3 == 0) {
            const httplib::Result state = client.Get("/api/state");
            if (!state || state->status != 200) tally.fail("state read " + std::to_string(n));
        }
        const httplib::Result tiles = client.Get(("/api/tiles?scale=1&after=" + after).c_str());
        if (!tiles || (tiles->status != 200 && tiles->status != 204)) {
            tally.fail("tiles after cycle " + after + ": " + (tiles ? std::to_string(tiles->status) : httplib::to_string(tiles.error())));
            continue;
        }
        after = tiles->get_header_value("X-Panel-Cycle");
        if (tiles->status == 200) ++tally.pictures;
    }
}

Answer get(httplib::Client& client, const std::string& path) { return answer_of(client.Get(path.c_str()), "GET " + path); }

Answer post_form(httplib::Client& client, const std::string& path, const std::string& form) {
    return answer_of(client.Post(path.c_str(), form, "application/x-www-form-urlencoded"), "POST " + path);
}

}  // namespace servetest
