/*
 * Supports the suites in two ways: it builds and reads a panel inside the test process, and it
 * runs programs as child processes whose output is collected through files. A PanelTest holds one
 * panel at a time; load() must run before the other helpers, which all work through that pointer.
 * Clicks and switch values show in element results after cycle(), while events gather in the panel
 * until take_events() empties them. Child processes write into a fresh folder from scratch_dir(),
 * and read_file() brings the text back once they have ended.
 */
#include "panel_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>

#include "trace.h"

// POSIX leaves this declaration to the program. It is passed on so that the child inherits the
// test's environment.
extern char** environ;

namespace paneltest {

std::unique_ptr<panelhost::Panel> start_panel(const std::vector<std::string>& gauges,
                                              const std::vector<std::string>& switches) {
    auto panel = std::make_unique<panelhost::Panel>(gauges, module_dir());
    const std::vector<std::string> host_switches = panel->host_switch_names();
    for (const std::string& name : switches)
        if (std::find(host_switches.begin(), host_switches.end(), name) != host_switches.end()) panel->publish_switch(name);
    // Starts after the switches are published, so the host's names stand ahead of the gauges'
    // names in the registry.
    panel->start();
    return panel;
}

void PanelTest::load(const std::vector<std::string>& gauges, const std::vector<std::string>& switches) {
    // Assignment alone would construct the new panel while the old one still exists; the reset
    // destroys the old one first.
    panel_.reset();
    panel_ = start_panel(gauges, switches);
}

void PanelTest::cycle(int count) {
    for (int i = 0; i < count; ++i) panel_->run_cycle();
}

int PanelTest::gauge(const std::string& name) const {
    const int index = panel_->gauge_index(name);
    EXPECT_GE(index, 0) << name << " is not on the panel";
    return index;
}

double PanelTest::value(const std::string& g, int element, int channel) const {
    return panel_->element(gauge(g), element).values[channel];
}

bool PanelTest::hidden(const std::string& g, int element) const { return panel_->element(gauge(g), element).hidden; }

std::string PanelTest::text(const std::string& g, int element) const {
    const char* t = panel_->element(gauge(g), element).text;
    // The length is capped at the buffer size, so text that fills the buffer without a terminator
    // is still read within bounds. A null pointer gives an empty string.
    return t ? std::string(t, strnlen(t, panelhost::TEXT_BUFFER_SIZE)) : std::string();
}

uint32_t PanelTest::flags(const std::string& g, int element) const {
    return panel_->element(gauge(g), element).element->image_flags;
}

std::vector<panelhost::Event> PanelTest::take_events() {
    // Copied before clearing, so each event is handed out once.
    std::vector<panelhost::Event> events = panel_->events();
    panel_->clear_events();
    return events;
}

CommandResult run_program(const std::vector<std::string>& argv_text, const std::string& stdout_path) {
    const std::filesystem::path dir = scratch_dir();
    const std::string out_path = stdout_path.empty() ? (dir / "stdout").string() : stdout_path;
    const std::string err_path = (dir / "stderr").string();
    std::vector<char*> argv;
    // The pointers borrow the caller's strings, which outlive the spawn.
    for (const std::string& a : argv_text) argv.push_back(const_cast<char*>(a.c_str()));
    // The argument list must end with a null pointer.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to files rather than pipes, so a child that writes a lot cannot block on a full
    // pipe while the parent sits in waitpid().
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    CommandResult result;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // Exit code 3 gives 3, and death by signal 11 gives 128 + 11 = 139 as in a shell. If the
        // program could not be started, status keeps its initial -1.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (stdout_path.empty()) result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

CommandResult run_panelhost(const std::vector<std::string>& args, const std::string& stdout_path) {
    std::vector<std::string> argv = {PANELHOST_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, stdout_path);
}

std::filesystem::path scratch_dir() {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
    for (char& c : name)
        if (c == '/') c = '_';
    auto dir = std::filesystem::temp_directory_path() /
               ("panel-tests-" + std::to_string(getpid())) / (name + "-" + std::to_string(counter++));
    // A process id can be reused, so a folder left by an earlier run may have this very name.
    // Within a run the counter keeps the folders apart.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened reads as an empty string, with no error raised.
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

std::vector<std::vector<std::string>> read_csv(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::vector<std::string>> rows;
    std::string line, pending;
    while (std::getline(in, line)) {
        pending += line;
        std::vector<std::string> cells;
        if (!panelhost::split_csv_line(pending, cells)) {   // a quoted line break
            // getline() removed the line break, but inside quotes it is part of the cell. It is
            // put back and the next line joined on, so a quoted cell spanning two lines still
            // makes one row. A quote left open at the end of the file yields no row.
            pending += '\n';
            continue;
        }
        rows.push_back(std::move(cells));
        pending.clear();
    }
    return rows;
}

}  // namespace paneltest
