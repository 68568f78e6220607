// Hostile input, one table per room: traces, modules, bitmaps and output
// paths, each given to panelhost as a user would. Every row is refused with
// its message and exit status 2 (never a signal or an abort), and the
// folder holds afterwards exactly what it held before: nothing clobbered,
// nothing half-written, no temporary left behind.
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

#include "host_error.h"
#include "output_file.h"
#include "panel_fixture.h"
#include "sanitized_build.h"

// Each test sets up bad input in a scratch folder, starts panelhost as a child process and judges
// it from outside by exit status, stderr and the folder's contents. Most tests are tables whose
// rows go through expect_refused; arguments and messages are written with {dir} and filled in just
// before the run. The rows of a table share one folder, so loops that spoil a file put a fresh one
// in place first, and the others rely on each refusal leaving the folder unchanged. The last three
// tests go beyond refusals: a replacement that succeeds, a commit that must undo itself, and
// signals sent to a running replay.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using paneltest::read_file;
using paneltest::run_panelhost;
using paneltest::write_file;

const fs::path probe_dir = PROBE_MODULE_DIR;

// What a folder holds: each entry's kind and size, and the bytes of the
// small ones (the sparse giants of the bitmap room are only sized).
std::map<std::string, std::string> contents(const fs::path& dir) {
    // Keyed by path in a sorted map, so two snapshots compare equal whatever order the directory
    // iterator gives the entries in.
    std::map<std::string, std::string> seen;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // The status of the entry itself, not of what a link points to: a link to /dev/zero must
        // be recorded as a link and never opened.
        const auto status = entry.symlink_status();
        std::string what = std::to_string(int(status.type()));
        if (fs::is_regular_file(status)) {
            const uintmax_t size = entry.file_size();
            // Up to 1 MiB the bytes are part of the record, so an overwrite of the same length
            // shows too. Reading a 2 GiB sparse file here would bring all of its zeros into
            // memory, twice per row.
            what += " " + std::to_string(size) + " " + (size <= (uintmax_t(1) << 20) ? read_file(entry.path()) : "");
        } else if (fs::is_symlink(status)) {
            // The link's own target text, so that a link replaced by a file, or pointed elsewhere,
            // differs from the earlier snapshot.
            what += " -> " + fs::read_symlink(entry.path()).string();
        }
        seen[entry.path().lexically_relative(dir).string()] = what;
    }
    return seen;
}

std::string filled(std::string text, const fs::path& dir) {
    // Each search starts again from the front, so several {dir} in one text are all replaced. The
    // folder's path must not itself contain "{dir}", or the loop would not end. The 5 is the
    // length of that mark.
    for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir.string());
    return text;
}

std::vector<std::string> filled(const std::vector<std::string>& args, const fs::path& dir) {
    std::vector<std::string> filled_args;
    for (const std::string& a : args) filled_args.push_back(filled(a, dir));
    return filled_args;
}

// Runs panelhost with `args` ({dir} standing for the room's folder) and
// checks the refusal: exit 2, every fragment of the message on stderr, the
// folder as it was.
paneltest::CommandResult expect_refused(const fs::path& dir, const std::vector<std::string>& args,
                                        const std::vector<std::string>& message,
                                        const std::string& program = PANELHOST_EXE) {
    // Taken after the caller has prepared the row, so the row's own input files count as part of
    // the folder and only what panelhost does can make a difference.
    const auto before = contents(dir);
    // The program path is filled as well, because the copied-program test passes one that lies
    // inside the scratch folder.
    std::vector<std::string> command = {filled(program, dir)};
    for (const std::string& a : filled(args, dir)) command.push_back(a);
    const auto result = paneltest::run_program(command);
    EXPECT_EQ(result.status, 2) << result.err;
    // Fragments are looked for one by one and anywhere in stderr, so a row can check the file name
    // and the reason without fixing the text between them. An empty fragment matches any output.
    for (const std::string& fragment : message)
        EXPECT_NE(result.err.find(filled(fragment, dir)), std::string::npos) << fragment << "\n" << result.err;
    EXPECT_EQ(contents(dir), before) << "the folder changed";
    // Handed back for checks a single row needs beyond the refusal, such as the length of the
    // message.
    return result;
}

// One scratch folder per test, removed afterwards (some rows leave
// gigabyte-sized sparse files in it).
class HostileInput : public testing::Test {
protected:
    void SetUp() override { dir_ = paneltest::scratch_dir(); }
    // GoogleTest runs this even after a failed ASSERT in the test body. Removing the tree deletes
    // symbolic links themselves and does not follow them to /dev/zero or /dev/stdout.
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

std::vector<std::string> replay_with_outputs(const std::string& trace = "{dir}/trace.csv") {
    // All three outputs are asked for at once, so the folder comparison proves for each of them
    // that a refused replay creates no file.
    return {"replay",      trace, "--gauges", "qthr1", "--dump", "{dir}/dump.csv", "--published", "{dir}/published.csv",
            "--events",    "{dir}/events.csv"};
}

TEST_F(HostileInput, Traces) {
    struct Row {
        const char* what;
        std::string trace;                // written to {dir}/trace.csv
        std::string message;              // {dir}/trace.csv: is its start unless it names another file
        std::vector<std::string> args{};  // empty: a replay with all three outputs
    };
    const std::string t = "{dir}/trace.csv:";
    // Limits are tested just past their edge: 2147483648 is one above the largest signed 32-bit
    // value, 0x100000000 is 2^32, and ABCDEFGHIJKLMNOP is 16 bytes where 15 fit. The 5 MiB cell
    // stays under the 16 MiB line bound, so the cell bound must be the one that answers, while the
    // 17 MiB line must meet the line bound. A quoted cell is cut after 40 bytes: 1000 nines and an
    // x show 40 nines and "(1001 bytes)".
    const Row rows[] = {
        {"unknown column", "0x276,bogus\n1,2\n", t + "1:2: unknown column 'bogus'"},
        {"token with a digit that is not hex", "0x4G\n1\n", t + "1:1: unknown column '0x4G'"},
        {"upper-case token named twice", "0x4a,0x4A\n1,2\n", t + "1:2: column '0x4A' is the token of column '0x4a' again"},
        {"byte-order mark before the second column", "altitude,\xEF\xBB\xBFpower\n1,1\n",
         t + "1:2: unknown column '\\xef\\xbb\\xbfpower' (did you mean 'power'?)"},
        {"repeated column", "power,power\n1,1\n", t + "1:2: column 'power' appears twice"},
        {"token with leading zeros named twice", "0x6,0x06,0x006\n1,2,3\n", t + "1:2: column '0x06' is the token of column '0x6' again"},
        {"token by name and by number", "eng1_epr,0x276\n1,2\n", t + "1:2: column '0x276' is the token of column 'eng1_epr' again"},
        {"bad number", "0x276,0x271\n1.2,50\n1.3,12x\n", t + "3:2: bad number '12x' for 0x271"},
        {"number with trailing space", "0x276\n1.2 \n", t + "2:1: bad number '1.2 ' for 0x276"},
        {"short row", "0x276,power\n1\n", t + "2:2: row has 1 cells, the header has 2"},
        {"long row", "0x276\n1,2\n", t + "2:2: row has 2 cells, the header has 1"},
        {"blank line, one column", "0x4a\n1\n\n2\n", t + "3:1: blank line; a row has 1 cells"},
        {"blank line, two columns", "0x4a,power\n1,1\n\n\n1,1\n", t + "3:1: blank line; a row has 2 cells"},
        {"unterminated quote", "0x347\n\"AB\n", t + "2:1: unterminated quote"},
        {"no header row", "", t + "1:1: the trace has no header row"},
        {"bad click", "click\nqthr1:10\n", t + "2:1: bad click 'qthr1:10': expected gauge:x:y"},
        {"click with blanks", "click\nqthr1: 1: 1\n", t + "2:1: bad click 'qthr1: 1: 1': expected gauge:x:y"},
        {"click with a plus sign", "click\nqthr1:+1:1\n", t + "2:1: bad click 'qthr1:+1:1'"},
        {"click on a gauge not on the panel", "0x276,click\n1,qthr1:1:1;qcdu:5:5\n",
         t + "2:2: bad click 'qcdu:5:5': no gauge 'qcdu' on the panel"},
        {"waypoint text over 15 bytes", "0x347\nABCDEFGHIJKLMNOP\n",
         t + "2:1: text 'ABCDEFGHIJKLMNOP' for 0x347 is longer than 15 bytes"},
        {"named value above 32 bits", "power\n2147483648\n", t + "2:1: bad value '2147483648' for power: outside the 32-bit range"},
        {"named value past 64 bits", "power\n99999999999999999999\n", t + "2:1: bad value '99999999999999999999' for power: outside"},
        {"named value below 32 bits", "power\n-2147483649\n", t + "2:1: bad value '-2147483649' for power: outside the 32-bit range"},
        {"named value not an integer", "power\n1.5\n", t + "2:1: bad value '1.5' for power: not an integer"},
        {"named value with a plus sign", "power\n+1\n", t + "2:1: bad value '+1' for power: not an integer"},
        {"named value with a blank", "power\n 1\n", t + "2:1: bad value ' 1' for power: not an integer"},
        {"frequency not an integer", "0x18\n0x11g0\n", t + "2:1: bad value '0x11g0' for 0x18: not an integer"},
        {"frequency with two 0x", "0x18\n0x0x10\n", t + "2:1: bad value '0x0x10' for 0x18: not an integer"},
        {"frequency 0x with a sign", "0x18\n0x+5\n", t + "2:1: bad value '0x+5' for 0x18: not an integer"},
        {"frequency negative hex", "0x18\n0x-5\n", t + "2:1: bad value '0x-5' for 0x18: not an integer"},
        {"frequency with a blank", "0x18\n 5\n", t + "2:1: bad value ' 5' for 0x18: not an integer"},
        {"frequency past 32 bits", "0x18\n0x100000000\n", t + "2:1: bad value '0x100000000' for 0x18: outside 32 bits"},
        {"a long bad cell, quoted in part", "0x4a\n" + std::string(1000, '9') + "x\n",
         t + "2:1: bad number '" + std::string(40, '9') + "...' (1001 bytes) for 0x4a"},
        {"control bytes in a cell, escaped", "0x4a\n1\x1b[2J\\\x7f\n", t + "2:1: bad number '1\\x1b[2J\\\\\\x7f' for 0x4a"},
        {"a long unknown column, quoted in part", "0x4a," + std::string(100, 'z') + "\n1,2\n",
         t + "1:2: unknown column '" + std::string(40, 'z') + "...' (100 bytes)"},
        {"a cell past its bound", "0x4a,click\n1," + std::string(size_t(5) << 20, 'q') + "\n",
         t + "2:2: cell of 5242880 bytes, longer than 4 MiB"},
        {"a line past its bound", "0x4a,0x51\n1,2\n3," + std::string(size_t(17) << 20, '5') + "\n",
         t + "3:2: line longer than 16 MiB"},
        {"an endless line", "", "/dev/zero:1:1: line longer than 16 MiB", replay_with_outputs("/dev/zero")},
        {"a gauge named twice", "0x4a\n1\n", "gauge qthr1 is named twice on the panel",
         {"replay", "{dir}/trace.csv", "--gauges", "qthr1,qthr1", "--dump", "{dir}/dump.csv"}},
        {"missing trace", "0x4a\n1\n", "{dir}/absent.csv", {"replay", "{dir}/absent.csv", "--dump", "{dir}/dump.csv"}},
        {"render cycle past 64 bits", "0x4a\n1\n", "'18446744073709551616' is not a cycle number",
         {"render", "{dir}/trace.csv", "--cycle", "18446744073709551616", "--out", "{dir}/out.png"}},
        {"render cycle beyond the trace", "0x4a\n1\n", t + " cycle 2 is beyond the trace, which has 1 cycle",
         {"render", "{dir}/trace.csv", "--cycle", "2", "--out", "{dir}/out.png"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Written for rows with their own arguments too. It happens before expect_refused takes
        // its snapshot, so the new trace is not counted as a change.
        write_file(dir_ / "trace.csv", row.trace);
        // Rows that give no arguments get the replay with three outputs; an empty list is the mark
        // for that.
        expect_refused(dir_, row.args.empty() ? replay_with_outputs() : row.args, {row.message});
    }
}


// The defaults stand for a run that could not be started or waited for. Since -1 MiB would pass an
// upper limit on memory, callers must look at the status as well, and -1 is never the expected 2.
struct CappedRun {
    int status = -1;        // the exit status, or 128 + the signal
    long peak_mib = -1;     // the most memory it held resident
};

// Runs panelhost with `args`, its address space capped at 1 GiB so that a
// reader without bounds fails at once rather than filling the machine.
CappedRun run_capped(const std::vector<std::string>& args) {
    // The strings are kept in a vector of their own because argv only points into them. Both are
    // built before the fork, so the child has nothing left to allocate, and execv needs the null
    // pointer at the end.
    std::vector<std::string> argv_text = {PANELHOST_EXE};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Soft and hard limit alike are 2^30 bytes, so the program cannot raise its limit again. A
        // limit set here stays in force across execv.
        const rlimit cap{rlim_t(1) << 30, rlim_t(1) << 30};
        // The output is thrown away, since this run only measures; the messages are checked by the
        // normal run that follows it.
        const int quiet = open("/dev/null", O_WRONLY);
        if (setrlimit(RLIMIT_AS, &cap) == 0 && quiet >= 0 && dup2(quiet, 1) >= 0 && dup2(quiet, 2) >= 0)
            execv(argv[0], argv.data());
        // Reached when the set-up or execv fails. _exit skips the exit handlers and buffered
        // output the child inherited from the test runner, which would otherwise be run or printed
        // twice. 127 is not the status 2 callers expect, so the failure shows.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
    // largest of all children so far, and an earlier big one would spoil the measurement.
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {};
    // A death by signal 9 becomes 128 + 9 = 137, which cannot be taken for a refusal. Linux gives
    // ru_maxrss in KiB, so dividing by 1024 yields MiB.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss / 1024};
}

// The readers of dumps, element lists and layout files: within their bounds
// whatever the file, quick and small to refuse one that is not, and what
// they show of it escaped and in part.
TEST_F(HostileInput, DumpsListsAndLayouts) {
    // A well-formed dump of one row, used as the other side of the diffs, so that the refusal can
    // only come from the file under test.
    const std::string dump = "cycle,gauge,element,channel,value,hidden,text\n1,qthr1,2,value,1,0,\n";
    write_file(dir_ / "dump.csv", dump);
    write_file(dir_ / "escapes.csv", "cycle\x1b]0;owned\x07\n1\n");
    write_file(dir_ / "trace.csv", "0x276\n1.2\n");
    // The brackets balance, so this is valid JSON and its depth is the only reason to refuse it. A
    // parser that recursed without a limit would use up its stack here.
    write_file(dir_ / "deep.json", std::string(100000, '[') + std::string(100000, ']'));
    write_file(dir_ / "twice.json", R"({"panel": {"width": 900, "height": 900}, "panel": {"width": 90, "height": 90},
        "gauges": [{"name": "qthr1", "x": 0, "y": 0}]})");
    fs::create_directory(dir_ / "modules");
    fs::copy_file(paneltest::module_dir() / "qthr1.gau", dir_ / "modules" / "qthr1.gau");
    // The module beside it is a good one, so the commands get as far as reading its element list,
    // and the link gives them one that never has a line break.
    fs::create_symlink("/dev/zero", dir_ / "modules" / "qthr1.elements");
    const std::string endless = "line longer than 16 MiB";
    // The message names the place reached: eight [0] steps, one for each level allowed, before the
    // ninth is refused.
    const std::string deep = "{dir}/deep.json: [0][0][0][0][0][0][0][0]: nested more than 8 deep";
    struct Row {
        const char* what;
        std::vector<std::string> args;
        std::string message;
        bool endless_input = false;   // its peak resident size checked too
    };
    const Row rows[] = {
        {"diff of an endless line", {"diff", "/dev/zero", "{dir}/dump.csv"}, "/dev/zero:1: " + endless, true},
        {"diff against an endless line", {"diff", "{dir}/dump.csv", "/dev/zero"}, "/dev/zero:1: " + endless, true},
        {"diff naming elements from an endless list", {"diff", "{dir}/dump.csv", "{dir}/dump.csv", "--modules", "{dir}/modules"},
         "{dir}/modules/qthr1.elements:1: " + endless, true},
        {"an endless element list", {"elements", "--gauges", "qthr1", "--modules", "{dir}/modules"},
         "{dir}/modules/qthr1.elements:1: " + endless, true},
        {"diff of a header with terminal escapes", {"diff", "{dir}/escapes.csv", "{dir}/dump.csv"},
         "{dir}/escapes.csv:1: not a dump, published or events file (header 'cycle\\x1b]0;owned\\x07')"},
        {"render with a layout nested 100000 deep",
         {"render", "{dir}/trace.csv", "--cycle", "1", "--out", "{dir}/out.png", "--layout", "{dir}/deep.json"}, deep},
        {"serve with a layout nested 100000 deep", {"serve", "--listen", "127.0.0.1:0", "--layout", "{dir}/deep.json"}, deep},
        {"demo with a layout nested 100000 deep",
         {"demo", "--out", "{dir}/demo", "--no-gif", "--no-film", "--layout", "{dir}/deep.json"}, deep},
        {"a layout giving the panel twice",
         {"render", "{dir}/trace.csv", "--cycle", "1", "--out", "{dir}/out.png", "--layout", "{dir}/twice.json"},
         "{dir}/twice.json: key 'panel' given twice"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Capped first: a reader that lost its bounds is then not run whole.
        if (row.endless_input && !SANITIZED_BUILD) {
            // Left out in sanitized builds, where the sanitizer's runtime may reserve far more
            // address space than the 1 GiB cap allows and the program could not even start.
            const CappedRun run = run_capped(filled(row.args, dir_));
            EXPECT_EQ(run.status, 2);
            EXPECT_LT(run.peak_mib, 64) << "MiB resident";
            // Goes on to the next row without the uncapped run below, which could otherwise read
            // /dev/zero until the machine's memory is gone. The failure is already recorded by the
            // two checks above.
            if (run.status != 2 || run.peak_mib >= 64) continue;
        }
        const auto result = expect_refused(dir_, row.args, {row.message});
        // Looks for the escape byte itself. The escaped form in the expected message is four
        // ordinary characters, a backslash, x, 1 and b, and does not match.
        EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << "a control byte reached the terminal";
        EXPECT_LT(result.err.size(), 400u) << "the file is shown in part";
    }
}

// Bytes of a built module with a change made to them.
using Spoil = std::function<void(std::string&)>;

// Overwrites sizeof(T) bytes at `at` in the host's byte order and never lengthens the string: the
// caller must make sure that at + sizeof(T) lies within it. T decides how many bytes change, so
// calls name it where the literal's own type would have another width.
template <typename T>
void put(std::string& bytes, size_t at, T value) {
    // memcpy rather than a cast pointer, because an offset in a file need not be aligned for T.
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// Offsets in a 64-bit ELF header and its first program header.
constexpr size_t ELF_CLASS = 4, ELF_DATA = 5, ELF_TYPE = 16, ELF_MACHINE = 18, ELF_PHOFF = 32, ELF_SHOFF = 40,
                 ELF_PHNUM = 56, PH_FILESZ = 32;

TEST_F(HostileInput, Modules) {
    const std::string module = read_file(paneltest::module_dir() / "qthr1.gau");
    // Every cut below has to shorten the file, and the largest keeps 8192 bytes. If the module
    // were smaller, resize would pad it with zeros and the row would test something else.
    ASSERT_GT(module.size(), size_t(16384));
    auto cut = [](size_t size) { return [size](std::string& b) { b.resize(size); }; };
    uint64_t phoff = 0;
    // Read from the unspoilt module, since the row with the oversized segment needs to know where
    // the first program header starts.
    std::memcpy(&phoff, module.data() + ELF_PHOFF, sizeof phoff);
    struct Row {
        const char* what;
        Spoil spoil;   // null: a folder named qthr1.gau
        std::string message;
    };
    // The cuts step through the checks in order: 40 bytes is shorter than the 64-byte header, 64
    // holds the header but no program headers, and the longer cuts lose the section header table.
    // With that table's offset zeroed, the load segments are the next thing found missing. The
    // offset 2^64 - 9 plus 504 bytes wraps round to 495, so a plain sum would look as if it
    // fitted. Those 504 bytes are nine 56-byte program headers; a module linked with another
    // number of them needs another message here.
    const Row rows[] = {
        {"empty file", cut(0), "not an ELF file"},
        {"text", [](std::string& b) { b = "this is not a shared library\n"; }, "not an ELF file"},
        {"cut inside the ELF header", cut(40), "truncated: 40 bytes, shorter than an ELF header"},
        {"cut after the ELF header", cut(64), "truncated: the program header table ("},
        {"cut to 1 KB", cut(1024), "truncated: the section header table ("},
        {"cut to 4 KB", cut(4096), "truncated: the section header table ("},
        {"cut to 8 KB", cut(8192), "truncated: the section header table ("},
        {"cut to 8 KB, no section headers",
         [](std::string& b) {
             b.resize(8192);
             put<uint64_t>(b, ELF_SHOFF, 0);
         },
         "truncated: load segment "},
        {"a segment larger than the file", [phoff](std::string& b) { put<uint64_t>(b, phoff + PH_FILESZ, uint64_t(1) << 62); },
         "load segment 1 (4611686018427387904 bytes from byte 0) runs past the end of the file"},
        {"program headers past the file", [](std::string& b) { put<uint64_t>(b, ELF_PHOFF, ~uint64_t(0) - 8); },
         "the program header table (504 bytes from byte 18446744073709551607) runs past the end of the file"},
        {"65535 program headers", [](std::string& b) { put<uint16_t>(b, ELF_PHNUM, 0xFFFF); },
         "a program header table of 65535 entries"},
        {"32-bit", [](std::string& b) { b[ELF_CLASS] = 1; }, "a 32-bit ELF file, not a 64-bit one"},
        {"big-endian", [](std::string& b) { b[ELF_DATA] = 2; }, "a big-endian ELF file"},
        {"an executable", [](std::string& b) { put<uint16_t>(b, ELF_TYPE, 2); }, "an ELF file of type 2, not a shared object"},
        {"another machine", [](std::string& b) { put<uint16_t>(b, ELF_MACHINE, 183); }, "built for ELF machine 183"},
        {"a folder", nullptr, ""},
    };
    const fs::path modules = dir_ / "modules";
    fs::create_directories(modules);
    write_file(dir_ / "trace.csv", "0x276\n1.2\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // remove_all because the entry may be a file or, after the folder row, a directory.
        fs::remove_all(modules / "qthr1.gau");
        // A std::function made from nullptr tests false, which selects the folder case.
        if (row.spoil) {
            std::string bytes = module;
            row.spoil(bytes);
            write_file(modules / "qthr1.gau", bytes);
        } else {
            fs::create_directory(modules / "qthr1.gau");
        }
        std::vector<std::string> args = replay_with_outputs();
        args.insert(args.end(), {"--modules", "{dir}/modules"});
        // A folder is turned down before any bytes are looked at, so it reads like an absent file.
        // That row's own message is empty and matches anything, which leaves this text as its real
        // check.
        const std::string refusal = row.spoil ? "not a loadable module: " : "no such module file";
        expect_refused(dir_, args, {"{dir}/modules/qthr1.gau: " + refusal, row.message});
    }
    // The probe's broken variants: what the loader finds once the file loads.
    const std::pair<const char*, const char*> probes[] = {
        {"missing", "no such module file"},
        {"wrong_id", "module id 18 is not 0x13"},
        {"no_linkage", "no Linkage export"},
        {"misnamed", "holds gauge 'someone_else', not 'misnamed'"},
    };
    for (const auto& [gauge, message] : probes) {
        SCOPED_TRACE(gauge);
        // These modules are used where the build put them, outside the scratch folder, so the
        // expected path is built from probe_dir and not from {dir}.
        expect_refused(dir_, {"replay", "{dir}/trace.csv", "--gauges", gauge, "--modules", probe_dir.string(), "--dump",
                              "{dir}/dump.csv"},
                       {(probe_dir / (std::string(gauge) + ".gau")).string() + ": " + message});
    }
}

// A copy of the build's program and its library, without its modules, in
// {dir}/copy; beside it, {dir}/lib/panel_instruments holds good modules, as
// an installed prefix would. The copy is no install: it never loads them.
TEST_F(HostileInput, ACopiedProgramLoadsNothingFromBesideItsFolder) {
    const fs::path copy = dir_ / "copy";
    // The modules planted here are good ones. If the copied program looked in
    // ../lib/panel_instruments it would find them and succeed, and the status check would catch
    // that.
    const fs::path planted = dir_ / "lib" / "panel_instruments";
    fs::create_directories(copy);
    fs::create_directories(planted);
    const fs::path bin = fs::path(PANELHOST_EXE).parent_path();
    // The library must come along, because the program looks for it in its own folder and would
    // not start without it.
    for (const char* file : {"panelhost", "libhost_core.so"}) fs::copy_file(bin / file, copy / file);
    for (const char* file : {"qthr1.gau", "panelhost_drawing.so"}) fs::copy_file(bin / file, planted / file);
    write_file(dir_ / "trace.csv", "0x276\n1.2\n");
    struct Row {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    };
    // The two rows cover the two kinds of module loaded at run time. Each message must name
    // {dir}/copy, which shows where the program looked.
    const Row rows[] = {
        {"a gauge module", {"replay", "{dir}/trace.csv", "--gauges", "qthr1", "--dump", "{dir}/dump.csv"},
         "{dir}/copy/qthr1.gau: no such module file"},
        {"the drawing module", {"render", "{dir}/trace.csv", "--cycle", "1", "--out", "{dir}/out.png"},
         "{dir}/copy/panelhost_drawing.so: no such file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        expect_refused(dir_, row.args, {row.message}, "{dir}/copy/panelhost");
    }
}

// A built module's dynamic data, found as the loader finds it, to be spoilt.
class ModuleBytes {
public:
    // Keeps a reference to `bytes`, so the string must outlive this object and stay unspoilt; the
    // offsets found are then used on copies of it. The headers are copied out with memcpy because
    // a string's data need not be aligned for them. Nothing is checked against the file's size, so
    // only a whole, well-formed module may be passed.
    explicit ModuleBytes(const std::string& bytes) : bytes_(bytes) {
        Elf64_Ehdr header;
        std::memcpy(&header, bytes.data(), sizeof header);
        for (int i = 0; i < header.e_phnum; ++i) {
            Elf64_Phdr segment;
            // Program header i lies at e_phoff + i * 56, 56 being the size of an Elf64_Phdr.
            std::memcpy(&segment, bytes.data() + header.e_phoff + size_t(i) * sizeof segment, sizeof segment);
            if (segment.p_type == PT_LOAD) loads_.push_back(segment);
            if (segment.p_type == PT_DYNAMIC) {
                dynamic_ = segment;
                dynamic_header_ = header.e_phoff + size_t(i) * sizeof segment;
            }
        }
    }
    // The file offset of the dynamic segment's program header.
    size_t dynamic_header() const { return dynamic_header_; }
    // The file offset of the value of the first entry with `tag`.
    size_t value_at(int64_t tag) const {
        // Walks the segment as it is stored in the file, entry by entry, and returns the place of
        // the value rather than the value, so that the caller can overwrite it.
        for (size_t at = dynamic_.p_offset; at < dynamic_.p_offset + dynamic_.p_filesz; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, bytes_.data() + at, sizeof entry);
            if (entry.d_tag == tag) return at + offsetof(Elf64_Dyn, d_un);
        }
        // The failure is recorded here because offset 0 would otherwise pass for a real place: it
        // is the start of the ELF header.
        ADD_FAILURE() << "the module has no dynamic entry " << tag;
        return 0;
    }
    uint64_t value(int64_t tag) const {
        uint64_t v = 0;
        std::memcpy(&v, bytes_.data() + value_at(tag), sizeof v);
        return v;
    }
    // The file offset of the bytes at `address`, and of the table an entry names.
    size_t file_offset(uint64_t address) const {
        // A segment's bytes keep their distance from its start: with p_vaddr 0x3000 and p_offset
        // 0x2000, address 0x3010 is at file offset 0x2010. The bound is p_filesz and not p_memsz,
        // since memory beyond the file's part is zero-filled by the loader and has no bytes here
        // to change.
        for (const Elf64_Phdr& p : loads_)
            if (address >= p.p_vaddr && address < p.p_vaddr + p.p_filesz) return size_t(p.p_offset + address - p.p_vaddr);
        ADD_FAILURE() << "no load segment holds address " << address;
        return 0;
    }
    // For entries whose value is an address, such as DT_RELA. Entries holding a size or a count,
    // such as DT_RELASZ, must go through value instead.
    size_t table_at(int64_t tag) const { return file_offset(value(tag)); }
    // Every end entry of the dynamic segment.
    std::vector<size_t> end_entries() const {
        // All of them are collected, as linkers commonly leave spare null entries after the first.
        // Changing just one would let the next end the segment.
        std::vector<size_t> ends;
        for (size_t at = dynamic_.p_offset; at < dynamic_.p_offset + dynamic_.p_filesz; at += sizeof(Elf64_Dyn)) {
            int64_t tag = 0;
            std::memcpy(&tag, bytes_.data() + at, sizeof tag);
            if (tag == DT_NULL) ends.push_back(at);
        }
        return ends;
    }

private:
    const std::string& bytes_;
    std::vector<Elf64_Phdr> loads_;
    // Zeroed, so that in a file with no dynamic segment the loops over it run no times and
    // value_at reports the missing entry.
    Elf64_Phdr dynamic_{};
    size_t dynamic_header_ = 0;
};

// A module whose dynamic data leads the loader outside what it maps: each
// is refused before the loader is given it (which would fault in it).
TEST_F(HostileInput, ModulesWithWildDynamicData) {
    const std::string module = read_file(paneltest::module_dir() / "qthr1.gau");
    const ModuleBytes elf(module);
    // 2^40, which is 1099511627776 or 0x10000000000; the messages show it in decimal as a size and
    // in hexadecimal as an address.
    constexpr uint64_t FAR = uint64_t(1) << 40;
    // Makes a spoiler that overwrites the value of one dynamic entry. Tag and value are captured
    // by copy because the inner lambda outlives this call; elf is captured by reference and lives
    // as long as the test. The value is a uint64_t, so put writes the entry's full eight bytes.
    auto entry = [&elf](int64_t tag, uint64_t value) { return [&elf, tag, value](std::string& b) { put(b, elf.value_at(tag), value); }; };
    struct Row {
        const char* what;
        Spoil spoil;
        std::string message;
    };
    // Some values are picked to get past one check and fail the next. FAR - FAR % 24 is
    // 1099511627760, a whole number of 24-byte relocations, so the range check must refuse it,
    // while 25 bytes is one entry and a spare byte. A GNU hash table starts with its bucket count
    // and then the index of the first hashed symbol: writing 0 at offset 0 removes the buckets,
    // and 0xFFFFFF at offset 4 puts every used bucket before the first hashed symbol.
    const Row rows[] = {
        {"string table far away", entry(DT_STRTAB, FAR), "the string table (DT_STRTAB) ("},
        {"string table of a terabyte", entry(DT_STRSZ, FAR), "the string table (DT_STRTAB) (1099511627776 bytes"},
        {"string table not ended", entry(DT_STRSZ, elf.value(DT_STRSZ) - 1), "the string table does not end with a terminator"},
        {"symbol table far away", entry(DT_SYMTAB, FAR), "the symbol table (DT_SYMTAB) ("},
        {"hash table far away", entry(DT_GNU_HASH, FAR), "the hash table (DT_GNU_HASH) ("},
        {"hash table of no buckets", [&elf](std::string& b) { put<uint32_t>(b, elf.table_at(DT_GNU_HASH), 0); },
         "the hash table (DT_GNU_HASH) has 0 buckets"},
        {"hash bucket past the chain", [&elf](std::string& b) { put<uint32_t>(b, elf.table_at(DT_GNU_HASH) + 4, 0xFFFFFF); },
         "a hash bucket (DT_GNU_HASH) leads before the hashed symbols"},
        {"needed library named past the strings", entry(DT_NEEDED, FAR), "dynamic entry 1 names string 1099511627776"},
        {"relocations far away", entry(DT_RELA, FAR), "the relocations (DT_RELA) ("},
        {"relocations of a terabyte", entry(DT_RELASZ, FAR - FAR % 24), "the relocations (DT_RELA) (" + std::to_string(FAR - FAR % 24) + " bytes"},
        {"relocations cut mid-entry", entry(DT_RELASZ, 25), "25 bytes, not a whole number of 24-byte entries"},
        {"a relocation writing far away",
         [&elf](std::string& b) { put<uint64_t>(b, elf.table_at(DT_RELA) + offsetof(Elf64_Rela, r_offset), FAR); },
         "the relocations (DT_RELA), entry 1 writes at address 0x10000000000, outside the writable segments"},
        {"a relocation writing into the code",
         [&elf](std::string& b) {
             // The initializer's address is inside the module but in code, which is not writable.
             // The row shows that being mapped is not enough for a relocation's target.
             put<uint64_t>(b, elf.table_at(DT_RELA) + offsetof(Elf64_Rela, r_offset), elf.value(DT_INIT));
         },
         "entry 1 writes at address 0x" /* the initializer's */},
        {"a relocation naming a symbol far past the table",
         [&elf](std::string& b) {
             // ELF64_R_INFO keeps the symbol's index in the upper 32 bits and the relocation type
             // in the lower. Only the index is wild here, and the message speaks of the symbol
             // table because that would have to reach as far as symbol 0xFFFFFF.
             put<uint64_t>(b, elf.table_at(DT_JMPREL) + offsetof(Elf64_Rela, r_info), ELF64_R_INFO(0xFFFFFF, 7));
         },
         "the call relocations (DT_JMPREL), entry 1: the symbol table (DT_SYMTAB) ("},
        {"call relocations far away", entry(DT_JMPREL, FAR), "the call relocations (DT_JMPREL) ("},
        {"call relocations of no kind", entry(DT_PLTREL, 99), "of no known kind (DT_PLTREL)"},
        {"initializer far away", entry(DT_INIT, FAR), "the initializer (DT_INIT) at address 0x10000000000 is outside the code"},
        {"initializer in the data", entry(DT_INIT, elf.value(DT_INIT_ARRAY)), "the initializer (DT_INIT) at address"},
        {"finalizer far away", entry(DT_FINI, FAR), "the finalizer (DT_FINI) at address 0x10000000000"},
        {"initializer array far away", entry(DT_INIT_ARRAY, FAR), "the initializer array (DT_INIT_ARRAY) ("},
        {"initializer array of a terabyte", entry(DT_INIT_ARRAYSZ, FAR), "the initializer array (DT_INIT_ARRAY) (1099511627776"},
        {"version needs far away", entry(DT_VERNEED, FAR), "the version needs (DT_VERNEED) ("},
        {"symbol versions far away", entry(DT_VERSYM, FAR), "the symbol versions (DT_VERSYM) ("},
        {"dynamic segment at a wild address",
         [&elf](std::string& b) { put<uint64_t>(b, elf.dynamic_header() + offsetof(Elf64_Phdr, p_vaddr), FAR); },
         "the dynamic segment (" /* its size */},
        {"dynamic segment with no end entry",
         [&elf](std::string& b) {
             // DT_DEBUG is a known tag that ends nothing, so a reader has to stop at the segment's
             // size and not run on in search of a null entry.
             for (size_t at : elf.end_entries()) put<int64_t>(b, at, DT_DEBUG);
         },
         "the dynamic segment has no end entry"},
    };
    const fs::path modules = dir_ / "modules";
    fs::create_directories(modules);
    write_file(dir_ / "trace.csv", "0x276\n1.2\n");
    std::vector<std::string> args = replay_with_outputs();
    args.insert(args.end(), {"--modules", "{dir}/modules"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh copy for each row, since the spoiler changes it in place while elf goes on
        // reading the offsets from the original.
        std::string bytes = module;
        row.spoil(bytes);
        write_file(modules / "qthr1.gau", bytes);
        expect_refused(dir_, args, {"{dir}/modules/qthr1.gau: not a loadable module: ", row.message});
    }
}

// Offsets in a bitmap file: width, height, bits per pixel, compression.
constexpr size_t BMP_WIDTH = 18, BMP_HEIGHT = 22, BMP_BITS = 28, BMP_COMPRESSION = 30;

TEST_F(HostileInput, Bitmaps) {
    const fs::path art = dir_ / "art";
    // The whole art folder is copied, so spoiling a bitmap does not touch the source art, and
    // every other bitmap the render needs is present and valid.
    fs::copy(paneltest::art_dir(), art, fs::copy_options::recursive);
    const fs::path needle = art / "qthr1" / "0x1100.bmp";
    const std::string original = read_file(needle);
    write_file(dir_ / "trace.csv", "0x276,0x271,power\n1.2,20,1\n");
    auto header = [](int32_t width, int32_t height) {
        // Changes the two sizes and leaves the file's length alone, so the file is small and only
        // its header claims to be big.
        return [width, height](const fs::path& file) {
            std::string bytes = read_file(file);
            put<int32_t>(bytes, BMP_WIDTH, width);
            put<int32_t>(bytes, BMP_HEIGHT, height);
            write_file(file, bytes);
        };
    };
    // A whole valid bitmap of that size, its pixels a sparse run of colour 0.
    auto giant = [](int32_t side) {
        return [side](const fs::path& file) {
            std::string bytes = read_file(file);
            put<int32_t>(bytes, BMP_WIDTH, side);
            put<int32_t>(bytes, BMP_HEIGHT, side);
            uint32_t offset = 0;
            // Byte 10 of a bitmap file holds the offset at which its pixels start. Cutting there
            // keeps the headers and the palette, and the pixels are added anew below.
            std::memcpy(&offset, bytes.data() + 10, sizeof offset);
            bytes.resize(offset);
            write_file(file, bytes);
            // One byte per pixel: 16384 x 16384 is 268435456 bytes after the offset. Bitmap rows
            // are padded to a multiple of four bytes, which this side already is, so the file has
            // exactly the length its header calls for. Growing it this way fills it with zeros
            // without writing them.
            fs::resize_file(file, uintmax_t(offset) + uintmax_t(side) * uintmax_t(side));
        };
    };
    auto field = [](size_t at, uint16_t value) {
        return [at, value](const fs::path& file) {
            std::string bytes = read_file(file);
            // Writes 16 bits. The compression field is 32 bits wide, but its upper half is zero in
            // an uncompressed bitmap, so writing 1 to the lower half makes the whole field 1.
            put<uint16_t>(bytes, at, value);
            write_file(file, bytes);
        };
    };
    struct Row {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        std::string message;
    };
    // The whole giant is refused by its length in bytes, while the one that is big only in its
    // header passes that check and must be refused by its pixels. A negative height means rows
    // stored from the top down, so the bound has to apply to its magnitude: -2049 is as large as
    // 2049.
    const Row rows[] = {
        {"16384 x 16384, whole", giant(16384), "bytes, more than the largest bitmap a gauge can show takes"},
        {"padded to 2 GB", [](const fs::path& f) { fs::resize_file(f, uintmax_t(2) << 30); },
         "2147483648 bytes, more than the largest bitmap a gauge can show takes"},
        {"16384 x 16384 in the header only", header(16384, 16384), "16384 x 16384 pixels, larger than any gauge shows"},
        {"2049 pixels wide", header(2049, 12), "2049 x 12 pixels, larger than any gauge shows"},
        {"top-down, 2049 rows", header(84, -2049), "84 x -2049 pixels, larger than any gauge shows"},
        {"missing", [](const fs::path& f) { fs::remove(f); }, "missing"},
        {"a folder", [](const fs::path& f) { fs::remove(f), fs::create_directory(f); }, "missing"},
        {"truncated", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }, "truncated"},
        {"24-bit", field(BMP_BITS, 24), "24-bit pixels, not 8-bit palettized"},
        {"compressed", field(BMP_COMPRESSION, 1), "compressed (RLE8)"},
        {"not a bitmap", [](const fs::path& f) { write_file(f, "PK\3\4 not a bitmap"); }, "not a bitmap file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from the valid bitmap again. remove_all also takes away the folder that
        // an earlier row put in the file's place.
        fs::remove_all(needle);
        write_file(needle, original);
        row.spoil(needle);
        expect_refused(dir_, {"render", "{dir}/trace.csv", "--cycle", "1", "--out", "{dir}/out.png", "--art", "{dir}/art"},
                       {needle.string() + ": ", row.message});
    }
}

// A gauge is named, never given as a path: a module planted outside the
// modules folder is not loaded, however the path to it is spelt. (A layout
// file names only the panel's known gauges.)
TEST_F(HostileInput, GaugeNames) {
    write_file(dir_ / "trace.csv", "0x276\n1.2\n");
    // Left empty on purpose of the check: the one good module is in plant, so a name that were
    // accepted as a path would load it and the replay would succeed.
    fs::create_directories(dir_ / "modules");
    fs::create_directories(dir_ / "plant");
    fs::copy_file(paneltest::module_dir() / "qthr1.gau", dir_ / "plant" / "qthr1.gau");
    auto replay = [](const std::string& gauges, const std::string& modules = "{dir}/modules") {
        return std::vector<std::string>{"replay", "{dir}/trace.csv", "--gauges", gauges, "--modules", modules, "--dump",
                                        "{dir}/dump.csv"};
    };
    struct Row {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    };
    // The path under {dir} is checked by the end of the message alone, since a long name may be
    // quoted only in part. The short /tmp path is there to check the quoting and the explanation
    // that follows it.
    const Row rows[] = {
        {"an absolute path", replay("{dir}/plant/qthr1"), "is not a gauge name"},
        {"a short absolute path", replay("/tmp/qthr1"), "'/tmp/qthr1' is not a gauge name: a gauge is named by letters"},
        {"a path up from the modules", replay("../plant/qthr1"), "'../plant/qthr1' is not a gauge name"},
        {"a name with a dot", replay("qthr1.gau"), "'qthr1.gau' is not a gauge name"},
        {"an empty name", replay(""), "an empty gauge name"},
        {"a name with a control byte", replay("q\x1b[2J"), "'q\\x1b[2J' is not a gauge name"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        expect_refused(dir_, row.args, {row.message});
    }
}

TEST_F(HostileInput, OutputPaths) {
    write_file(dir_ / "trace.csv", "0x276,0x271,power\n1.2,20,1\n");
    write_file(dir_ / "kept.csv", "an earlier dump\n");
    fs::create_symlink("trace.csv", dir_ / "trace-link.csv");
    // A hard link has a path of its own and is not marked as a link, so comparing names cannot
    // tell that it is the trace; the file's identity has to be compared.
    fs::create_hard_link(dir_ / "trace.csv", dir_ / "trace-hard.csv");
    // The same file under a picture's name, because render turns down an output not named .png
    // before it would get to the question of the input.
    fs::create_hard_link(dir_ / "trace.csv", dir_ / "trace-hard.png");
    fs::create_hard_link(dir_ / "kept.csv", dir_ / "kept-hard.csv");
    fs::create_symlink("kept.csv", dir_ / "kept-link.csv");
    fs::create_symlink("/dev/stdout", dir_ / "stdout-link");
    fs::create_directory(dir_ / "folder");
    // Opening a pipe for writing waits until somebody reads from it, so a program that opened its
    // output before looking at its kind would hang here.
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    auto replay = [](std::vector<std::string> outputs) {
        std::vector<std::string> args = {"replay", "{dir}/trace.csv", "--gauges", "qthr1"};
        args.insert(args.end(), outputs.begin(), outputs.end());
        return args;
    };
    struct Row {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    };
    // x.csv does not exist beforehand, so two outputs on it can only be matched by their paths,
    // with folder/.. resolved. kept.csv does exist and is matched through its hard link. The demo
    // row clashes with a file the user did not name: demo writes an events.csv of its own into the
    // --out folder. In the last row the outputs are fine and a later step fails, and the earlier
    // dump must still hold its old bytes.
    const Row rows[] = {
        {"dump over the trace", replay({"--dump", "{dir}/trace.csv"}), "{dir}/trace.csv: refused as an output: it is the input"},
        {"dump over the trace through a link", replay({"--events", "{dir}/trace-link.csv"}), "it is the input {dir}/trace.csv"},
        {"dump over the trace through a hard link", replay({"--published", "{dir}/trace-hard.csv"}),
         "it is the input {dir}/trace.csv"},
        {"render over the trace through a hard link", {"render", "{dir}/trace.csv", "--cycle", "1", "--out", "{dir}/trace-hard.png"},
         "it is the input {dir}/trace.csv"},
        {"two outputs on one path", replay({"--dump", "{dir}/x.csv", "--published", "{dir}/x.csv"}),
         "{dir}/x.csv: refused as an output: it is also the output {dir}/x.csv"},
        {"two outputs on one path, spelt apart", replay({"--dump", "{dir}/x.csv", "--events", "{dir}/folder/../x.csv"}),
         "it is also the output {dir}/x.csv"},
        {"two outputs on one file through a hard link", replay({"--dump", "{dir}/kept.csv", "--events", "{dir}/kept-hard.csv"}),
         "it is also the output {dir}/kept.csv"},
        {"a character device", replay({"--dump", "/dev/null"}), "/dev/null: refused as an output: it is a character device"},
        {"a link to stdout", replay({"--dump", "{dir}/stdout-link"}), "it is a symbolic link, and outputs only replace regular files"},
        {"a link to a regular file", replay({"--dump", "{dir}/kept-link.csv"}), "it is a symbolic link"},
        {"a folder", replay({"--dump", "{dir}/folder"}), "{dir}/folder: refused as an output: it is a folder"},
        {"a named pipe", replay({"--events", "{dir}/pipe"}), "it is a named pipe"},
        {"render into a name that is no picture's", {"render", "{dir}/trace.csv", "--cycle", "1", "--out", "/dev/null"},
         "name a .png file, not '/dev/null'"},
        {"a folder that is not there", replay({"--dump", "{dir}/absent/dump.csv"}), "cannot write (No such file or directory)"},
        {"demo into a folder that is a file", {"demo", "--out", "{dir}/kept.csv", "--no-gif"}, "{dir}/kept.csv"},
        {"demo trace over its own events file", {"demo", "--out", "{dir}", "--no-gif", "--no-film", "--trace-out", "{dir}/events.csv"},
         "{dir}/events.csv: refused as an output: it is also the output {dir}/events.csv"},
        {"replay dump to an empty path", replay({"--dump", ""}), "--dump: an empty path names no output"},
        {"replay published to an empty path", replay({"--published", ""}), "--published: an empty path names no output"},
        {"replay events to an empty path", replay({"--events", ""}), "--events: an empty path names no output"},
        {"demo into an empty folder path", {"demo", "--out", "", "--no-gif"}, "--out: an empty path names no output"},
        {"demo trace to an empty path", {"demo", "--out", "{dir}/demo", "--no-gif", "--no-film", "--trace-out", ""},
         "--trace-out: an empty path names no output"},
        {"demo dump to an empty path", {"demo", "--out", "{dir}/demo", "--no-gif", "--no-film", "--dump", ""},
         "--dump: an empty path names no output"},
        // The bench would stop at its missing module if the path were let through.
        {"serve recording to an empty path", {"serve", "--listen", "127.0.0.1:0", "--gauges", "qnothing", "--record", ""},
         "--record: an empty path names no output"},
        {"serve dump to an empty path", {"serve", "--listen", "127.0.0.1:0", "--gauges", "qnothing", "--dump", ""},
         "--dump: an empty path names no output"},
        {"a bad trace keeps the earlier output", {"replay", "{dir}/trace.csv", "--gauges", "qthr1,qnothing", "--dump", "{dir}/kept.csv"},
         "qnothing.gau: no such module file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        expect_refused(dir_, row.args, {row.message});
        // /dev/null is outside the folder that expect_refused compares. With enough rights, a
        // rename onto it would replace the device by a regular file for the whole machine, so it
        // is looked at after every row.
        struct stat null_status {};
        ASSERT_EQ(stat("/dev/null", &null_status), 0);
        EXPECT_TRUE(S_ISCHR(null_status.st_mode)) << "/dev/null is still the device";
    }
}

TEST_F(HostileInput, AnExistingRegularOutputIsReplacedWhole) {
    write_file(dir_ / "trace.csv", "power\n1\n");
    // Far longer than the 27 bytes the replay writes, so an overwrite in place that did not cut
    // the file would leave x's at the end and fail the comparison.
    write_file(dir_ / "published.csv", std::string(100000, 'x'));
    const auto result = run_panelhost({"replay", (dir_ / "trace.csv").string(), "--gauges", "qthr1", "--published",
                                       (dir_ / "published.csv").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(dir_ / "published.csv"), "cycle,name,value\n1,power,1\n");
    EXPECT_EQ(contents(dir_).size(), 2u) << "no temporary and no set-aside file is left";
}

// A rename that fails part way (the third output's path became a folder)
// puts the first two back as they were and names the third.
TEST_F(HostileInput, OutputsTakeTheirNamesAllOrNone) {
    write_file(dir_ / "a.csv", "old a\n");
    {
        // The inner block ends the set's life before the folder is examined, so whatever its
        // destructor removes is gone by then. trace.csv is named as the input but never created.
        panelhost::OutputSet outputs({dir_ / "trace.csv"});
        // a.csv exists and b.csv does not, so both ways of undoing are needed: the first has to
        // get its old bytes back and the second has to disappear.
        for (const char* name : {"a.csv", "b.csv", "c.csv"}) outputs.add(dir_ / name).write("new\n");
        // Made only after add, because a path that is already a folder is refused at the start and
        // the commit would never be reached.
        fs::create_directory(dir_ / "c.csv");
        write_file(dir_ / "c.csv" / "inside", "x");
        try {
            outputs.commit();
            ADD_FAILURE() << "the commit went through";
        } catch (const panelhost::HostError& e) {
            EXPECT_NE(std::string(e.what()).find((dir_ / "c.csv").string() + ": cannot put the finished file in place ("),
                      std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("no output was changed"), std::string::npos) << e.what();
            // "Success" is the C library's text for error number 0. It would appear if the calls
            // that undo the first two renames overwrote errno before the message was built.
            EXPECT_EQ(std::string(e.what()).find("Success"), std::string::npos) << e.what();
        }
    }
    const auto left = contents(dir_);
    EXPECT_EQ(left.size(), 3u) << "a.csv, the folder c.csv and its file; no temporary";
    EXPECT_EQ(read_file(dir_ / "a.csv"), "old a\n");
    EXPECT_FALSE(fs::exists(dir_ / "b.csv"));
}

// The outputs process `pid` holds open in `dir` (an unnamed temporary shows
// as "dir/#inode (deleted)").
int outputs_open_in(pid_t pid, const fs::path& dir) {
    int open_here = 0;
    std::error_code ec;
    // With an error code the iterator is simply empty when the process has gone, and the count is
    // then 0.
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = fs::read_symlink(fd.path(), ec).string();
        // rfind from position 0 tests whether the target starts with the folder's path. A
        // descriptor closed between the listing and the reading of its link sets ec and is
        // skipped. trace.csv is left out because it is the input pipe, which lies in the same
        // folder.
        if (!ec && target.rfind(dir.string() + "/", 0) == 0 && target.find("trace.csv") == std::string::npos) ++open_here;
    }
    return open_here;
}

// An interrupted replay: its trace comes through a pipe that stays open, so
// the replay waits mid-way with its outputs open when the signal comes. No
// temporary is left whatever the signal, SIGKILL included, which no handler sees.
TEST_F(HostileInput, AnInterruptRemovesTheTemporaries) {
    // If panelhost died early, writing to its pipe would otherwise kill the test runner. Ignored,
    // the signal turns into a failed write that the ASSERT below reports. The setting lasts for
    // the rest of the process.
    std::signal(SIGPIPE, SIG_IGN);
    for (int signal_number : {SIGINT, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal_number);
        const fs::path pipe = dir_ / "trace.csv";
        // Each signal gets a new pipe, as the one from the round before is still there.
        fs::remove(pipe);
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        const std::string panelhost = PANELHOST_EXE;
        std::vector<std::string> args = {panelhost, "replay", pipe.string(), "--gauges", "qthr1", "--dump",
                                         (dir_ / "dump.csv").string(), "--events", (dir_ / "events.csv").string()};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The signals' default actions, whatever the test runner ignores.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // The set of signals given above has no effect without this flag. SIGKILL is not in the
        // set because it cannot be ignored.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        // posix_spawn returns the error number itself and not -1, hence the comparison with 0.
        ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), environ), 0);
        posix_spawnattr_destroy(&attributes);
        int writer = -1;
        // Up to 600 tries 50 ms apart, about 30 seconds. A blocking open would wait for ever if
        // panelhost ended before it opened the pipe.
        for (int wait = 0; wait < 600 && writer < 0; ++wait) {
            writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);   // fails until panelhost opens its end
            if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_GE(writer, 0);
        // Clears O_NONBLOCK. The rows are far more than a pipe holds by default, and the write
        // below has to wait for the reader instead of stopping with a part of them written.
        fcntl(writer, F_SETFL, 0);
        // More than the reader's first block, so that it starts the cycles.
        std::string rows = "0x276\n";
        while (rows.size() < (size_t(3) << 20)) rows += "1.25\n";
        ASSERT_EQ(write(writer, rows.data(), rows.size()), ssize_t(rows.size()));
        int open_outputs = 0;
        for (int wait = 0; wait < 600 && open_outputs < 2; ++wait) {
            open_outputs = outputs_open_in(pid, dir_);
            if (open_outputs < 2) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(open_outputs, 2) << "the dump and the events, open";
        // The reader has taken every row written (the pipe holds none) and
        // waits for more.
        int unread = -1;
        // FIONREAD gives the number of bytes still in the pipe. Starting from -1 and going back to
        // it on an error means that 0 is only ever a real answer.
        for (int wait = 0; wait < 600 && unread != 0; ++wait) {
            if (ioctl(writer, FIONREAD, &unread) != 0) unread = -1;
            if (unread != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(unread, 0);
        kill(pid, signal_number);
        int status = 0;
        // Waiting comes before the folder is listed: by then the process is dead and its
        // descriptors are closed, so an unnamed temporary is gone as well.
        waitpid(pid, &status, 0);
        // The writing end stays open until the process has ended. Closed earlier, it would give
        // the reader the end of the trace, and the replay could finish normally before the signal
        // took effect.
        close(writer);
        // The process must die of the signal itself. A handler that tidied up and then called exit
        // would give a normal status and fail here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename().string());
        // Only the pipe may remain: neither a temporary nor a dump.csv or events.csv holding the
        // cycles replayed so far.
        EXPECT_EQ(left, std::vector<std::string>{"trace.csv"});
    }
}

}  // namespace
