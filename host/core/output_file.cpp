#include "output_file.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstring>
#include <string_view>
#include <vector>

#include "host_error.h"

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include "windows_api.h"
#else
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace panelhost {
namespace {

#if defined(_WIN32)
int open_exclusive(const char* name) { return _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE); }
std::FILE* stream_of(int fd) { return _fdopen(fd, "wb"); }
void close_descriptor(int fd) { _close(fd); }
void remove_file(const char* name) { _unlink(name); }
int process_id() { return _getpid(); }
#else
int open_exclusive(const char* name) { return ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }
std::FILE* stream_of(int fd) { return fdopen(fd, "wb"); }
void close_descriptor(int fd) { ::close(fd); }
void remove_file(const char* name) { ::unlink(name); }
int process_id() { return int(getpid()); }
#endif

// The files an interrupt must not leave behind. A signal handler can reach
// nothing else, so this one table is global; its entries point into the
// OutputFiles' own names and are cleared before those go away.
constexpr size_t MAX_PENDING_FILES = 64;
std::atomic<const char*> pending_files[MAX_PENDING_FILES];

void remove_pending_files_and_stop(int signal_number) {
    for (auto& slot : pending_files)
        if (const char* name = slot.load()) remove_file(name);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Only signals nobody else handles are taken over: a caller's own handler
// (or an ignored SIGINT under nohup) stays as it was.
void watch_interrupts() {
    static const bool installed = [] {
        for (int signal_number : {SIGINT, SIGTERM}) {
            const auto previous = std::signal(signal_number, remove_pending_files_and_stop);
            if (previous != SIG_DFL) std::signal(signal_number, previous);
        }
        return true;
    }();
    (void)installed;
}

void add_pending(const std::string& name) {
    watch_interrupts();
    for (auto& slot : pending_files) {
        const char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, name.c_str())) return;
    }
}

void drop_pending(const std::string& name) {
    for (auto& slot : pending_files) {
        const char* mine = name.c_str();
        if (slot.compare_exchange_strong(mine, nullptr)) return;
    }
}

// Interrupts wait while the outputs take their names, so that an interrupt
// finds them all renamed or none.
class InterruptsHeld {
public:
    InterruptsHeld() {
#if !defined(_WIN32)
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &held, &before_);
#endif
    }
    ~InterruptsHeld() {
#if !defined(_WIN32)
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
#endif
    }

private:
#if !defined(_WIN32)
    sigset_t before_;
#endif
};

// Names beside a target for its temporaries: F<tag>PID, then F<tag>PID-1,
// F<tag>PID-2... while the earlier ones are taken.
constexpr int NAME_ATTEMPTS = 100;
std::string name_beside(const std::filesystem::path& target, const char* tag, int attempt) {
    const std::string base = target.string() + tag + std::to_string(process_id());
    return attempt == 0 ? base : base + "-" + std::to_string(attempt);
}

// A name beside `target` that nothing has, created empty (a name taken by
// another file, or a link planted there, is never written through).
std::FILE* create_beside(const std::filesystem::path& target, const char* tag, std::string& name) {
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        name = name_beside(target, tag, attempt);
        const int fd = open_exclusive(name.c_str());
        if (fd >= 0) {
            if (std::FILE* stream = stream_of(fd)) return stream;
            close_descriptor(fd);
            remove_file(name.c_str());
            return nullptr;
        }
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

#if defined(O_TMPFILE)
// The path by which an open file is linked to a name.
std::string descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A file with no name in `target`'s folder, which the system removes when
// the process ends however it ends; null where the file system has none,
// or where the open file cannot be linked to a name later (no /proc).
std::FILE* create_unnamed_beside(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat opened {}, linkable {};
    if (fstat(fd, &opened) == 0 && stat(descriptor_path(fd).c_str(), &linkable) == 0 && opened.st_ino == linkable.st_ino &&
        opened.st_dev == linkable.st_dev)
        if (std::FILE* stream = fdopen(fd, "wb")) return stream;
    ::close(fd);
    return nullptr;
}

// Gives the unnamed file open as `fd` the name `target`, which must not exist.
std::error_code link_unnamed(int fd, const std::string& target) {
    if (linkat(AT_FDCWD, descriptor_path(fd).c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
    return std::error_code(errno, std::generic_category());
}

// Puts the unnamed file in place of `target`: linked to it when no file has
// the name, else linked to a fresh name beside it and renamed over it.
std::error_code place_unnamed(int fd, const std::filesystem::path& target) {
    std::error_code ec = link_unnamed(fd, target.string());
    if (ec != std::errc::file_exists) return ec;
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        const std::string fresh = name_beside(target, ".partial-", attempt);
        ec = link_unnamed(fd, fresh);
        if (ec == std::errc::file_exists) continue;
        if (ec) return ec;
        std::filesystem::rename(fresh, target, ec);
        if (ec) remove_file(fresh.c_str());
        return ec;
    }
    return std::make_error_code(std::errc::file_exists);
}
#elif defined(_WIN32)
// Windows has no file without a name, but one the system deletes when its
// last handle closes, the process's end included (a disposition, which,
// unlike FILE_FLAG_DELETE_ON_CLOSE, can be taken back).
std::error_code last_error() { return std::error_code(int(GetLastError()), std::system_category()); }

bool set_delete_on_close(HANDLE file, bool delete_it) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = delete_it ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Null (and nothing left) when the name cannot be made or the system
// cannot mark it: the caller falls back on a named temporary.
std::FILE* create_unnamed_beside(const std::filesystem::path& target) {
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        const std::wstring name = std::filesystem::path(name_beside(target, ".partial-", attempt)).wstring();
        HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return nullptr;
        }
        if (!set_delete_on_close(file, true)) {
            CloseHandle(file);
            DeleteFileW(name.c_str());
            return nullptr;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(file);
            return nullptr;
        }
        if (std::FILE* stream = _fdopen(fd, "wb")) return stream;
        _close(fd);
        return nullptr;
    }
    return nullptr;
}

// Takes back the deletion and renames the open file over `target`; marked
// for deletion again when the rename fails.
std::error_code place_unnamed(int fd, const std::filesystem::path& target) {
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (!set_delete_on_close(file, false)) return last_error();
    const std::wstring name = std::filesystem::absolute(target).wstring();
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = DWORD(name.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, name.data(), rename->FileNameLength);
    if (SetFileInformationByHandle(file, FileRenameInfo, rename, DWORD(buffer.size()))) return {};
    const std::error_code ec = last_error();
    set_delete_on_close(file, true);
    return ec;
}
#else
// Systems without unnamed files: every temporary has a name.
std::FILE* create_unnamed_beside(const std::filesystem::path&) { return nullptr; }
std::error_code place_unnamed(int, const std::filesystem::path&) { return std::make_error_code(std::errc::not_supported); }
#endif

[[noreturn]] void refuse(const std::filesystem::path& target, const std::string& why) {
    throw HostError(target.string() + ": refused as an output: " + why);
}

const char* kind_name(std::filesystem::file_type type) {
    using std::filesystem::file_type;
    switch (type) {
    case file_type::directory: return "a folder";
    case file_type::symlink: return "a symbolic link";
    case file_type::character: return "a character device";
    case file_type::block: return "a block device";
    case file_type::fifo: return "a named pipe";
    case file_type::socket: return "a socket";
    default: return "not a regular file";
    }
}

std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(ec ? path : absolute, ec);
    return ec ? absolute.lexically_normal() : canonical;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// One output's old file, moved aside while the new one takes its place.
struct SetAside {
    std::filesystem::path target;
    std::string aside;   // empty: there was no old file
};

// Moves the target's old file, if any, to a name of its own beside it.
std::error_code move_old_file_aside(SetAside& step) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(step.target, ec))) return {};
    std::string name;
    std::FILE* reserved = create_beside(step.target, ".previous-", name);
    if (!reserved) return std::error_code(errno, std::generic_category());
    std::fclose(reserved);
    std::filesystem::rename(step.target, name, ec);
    if (ec) {
        remove_file(name.c_str());
        return ec;
    }
    step.aside = name;
    return {};
}

// Puts every output renamed so far back as it was.
void put_back(const std::vector<SetAside>& renamed) {
    std::error_code ec;
    for (auto it = renamed.rbegin(); it != renamed.rend(); ++it) {
        if (it->aside.empty())
            std::filesystem::remove(it->target, ec);
        else
            std::filesystem::rename(it->aside, it->target, ec);
    }
}

}  // namespace

OutputFile::OutputFile(std::filesystem::path target) : target_(std::move(target)) {
    if (target_.empty()) throw HostError("an empty path is refused as an output: name a file");
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(target_, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        refuse(target_, std::string("it is ") + kind_name(status.type()) + ", and outputs only replace regular files");
    stream_ = create_unnamed_beside(target_);
    if (stream_) return;
    stream_ = create_beside(target_, ".partial-", temporary_);
    if (!stream_) throw HostError(target_.string() + ": cannot write (" + std::strerror(errno) + ")");
    add_pending(temporary_);
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    if (temporary_.empty()) return;
    drop_pending(temporary_);
    remove_file(temporary_.c_str());
    temporary_.clear();
}

void OutputFile::write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size())
        throw HostError(target_.string() + ": cannot write (" + std::strerror(errno) + ")");
}

// An unnamed temporary stays open until it has its name: it is linked from
// its descriptor.
void OutputFile::finish() {
    if (finished_) return;
    const bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_);
    const int flush_error = errno;
    const bool closed = !temporary_.empty() ? close_stream() : true;
    if (!flushed || !closed)
        throw HostError(target_.string() + ": cannot finish writing (" + std::strerror(flushed ? errno : flush_error) + ")");
    finished_ = true;
}

bool OutputFile::close_stream() {
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    return closed;
}

std::error_code OutputFile::place() {
    std::error_code ec;
    if (temporary_.empty()) {
        ec = place_unnamed(fileno(stream_), target_);
        if (!close_stream() && !ec) ec = std::error_code(errno, std::generic_category());
        return ec;
    }
    std::filesystem::rename(temporary_, target_, ec);
    if (ec) return ec;
    drop_pending(temporary_);
    temporary_.clear();
    return ec;
}

void OutputFile::commit() {
    finish();
    InterruptsHeld held;
    if (const std::error_code ec = place())
        throw HostError(target_.string() + ": cannot put the finished file in place (" + ec.message() + ")");
}

OutputSet::OutputSet(std::vector<std::filesystem::path> inputs) : inputs_(std::move(inputs)) {}

OutputFile& OutputSet::add(const std::filesystem::path& target) {
    for (const std::filesystem::path& input : inputs_)
        if (same_file(input, target)) refuse(target, "it is the input " + input.string());
    const std::filesystem::path path = resolved(target);
    for (size_t i = 0; i < files_.size(); ++i)
        if (resolved_[i] == path || same_file(files_[i]->target(), target))
            refuse(target, "it is also the output " + files_[i]->target().string());
    files_.push_back(std::make_unique<OutputFile>(target));
    resolved_.push_back(path);
    return *files_.back();
}

// Old files are moved aside first, so that a failed rename can put every
// output back as it was; they are removed once all the new ones are in place.
void OutputSet::commit() {
    for (auto& file : files_) file->finish();
    InterruptsHeld held;
    std::vector<SetAside> renamed;
    for (auto& file : files_) {
        SetAside step{file->target(), {}};
        std::error_code ec = move_old_file_aside(step);
        if (!ec) ec = file->place();
        if (ec) {
            if (!step.aside.empty()) renamed.push_back(step);
            put_back(renamed);
            throw HostError(file->target().string() + ": cannot put the finished file in place (" + ec.message() +
                            "); no output was changed");
        }
        renamed.push_back(step);
    }
    for (const SetAside& step : renamed)
        if (!step.aside.empty()) remove_file(step.aside.c_str());
}

char* print_number(char* first, double v) {
    auto copy = [first](std::string_view text) { return std::copy(text.begin(), text.end(), first); };
    if (std::isnan(v)) return copy("nan");
    if (std::isinf(v)) return copy(v > 0 ? "inf" : "-inf");
    // A whole number below 2^53 has at most 16 digits, which %.17g prints
    // as they are; most of a dump's values are such (states, flags, counts).
    constexpr double EXACT_INTEGERS = 9007199254740992.0;
    if (std::fabs(v) < EXACT_INTEGERS && v == std::trunc(v)) {
        if (v == 0) return copy(std::signbit(v) ? "-0" : "0");
        return std::to_chars(first, first + NUMBER_TEXT_MAX, int64_t(v)).ptr;
    }
    // to_chars with a precision prints as printf does with that conversion,
    // without the locale and the format parsing.
    return std::to_chars(first, first + NUMBER_TEXT_MAX, v, std::chars_format::general, 17).ptr;
}

std::string written_outputs(const std::vector<NamedOutput>& outputs) {
    std::string line;
    for (const NamedOutput& output : outputs)
        if (output.file) line += (line.empty() ? "; wrote " : ", ") + output.file->string() + " (" + output.what + ")";
    return line;
}

void append_number(std::string& out, double v) {
    char buffer[NUMBER_TEXT_MAX];
    out.append(buffer, print_number(buffer, v));
}

void append_quoted(std::string& out, const char* text, size_t max_length) {
    out += '"';
    const size_t length = strnlen(text, max_length);
    // Runs between quotes go in whole; each quote is doubled.
    for (size_t start = 0; start < length;) {
        const void* quote = std::memchr(text + start, '"', length - start);
        const size_t end = quote ? size_t(static_cast<const char*>(quote) - text) + 1 : length;
        out.append(text + start, end - start);
        if (quote) out += '"';
        start = end;
    }
    out += '"';
}

void append_cell(std::string& out, const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        out += text;
    else
        append_quoted(out, text.c_str(), text.size());
}

}  // namespace panelhost
