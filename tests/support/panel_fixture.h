// Helpers shared by the suites: a panel loaded from the built modules, and
// the panelhost program run as a user would.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "panel.h"

namespace paneltest {

inline std::filesystem::path module_dir() { return PANEL_MODULE_DIR; }
inline std::filesystem::path art_dir() { return PANEL_ART_DIR; }
// The art drawn at 2x, 3x and 4x by the build (<k>x/<gauge>/).
inline std::filesystem::path art_sets_dir() { return PANEL_ART_SETS_DIR; }
inline std::filesystem::path source_dir() { return PANEL_SOURCE_DIR; }

// A panel of the given gauges with the given panel switches published (all
// 0) where no gauge on it publishes them, and started (install and
// initialize done); no cycle run yet.
std::unique_ptr<panelhost::Panel> start_panel(const std::vector<std::string>& gauges,
                                              const std::vector<std::string>& switches = panelhost::panel_switch_names());

// A fixture around one started panel.
class PanelTest : public ::testing::Test {
protected:
    void load(const std::vector<std::string>& gauges,
              const std::vector<std::string>& switches = panelhost::panel_switch_names());
    panelhost::Panel& panel() { return *panel_; }
    void cycle(int count = 1);
    void set(int32_t token, double value) { panel_->tokens().set_number(token, value); }
    void set_switch(const std::string& name, int32_t value) { panel_->set_switch(name, value); }
    int gauge(const std::string& name) const;
    // The latest result of an element's channel (0 value/x, 1 y, 2 angle).
    double value(const std::string& gauge, int element, int channel = 0) const;
    bool hidden(const std::string& gauge, int element) const;
    std::string text(const std::string& gauge, int element) const;
    uint32_t flags(const std::string& gauge, int element) const;
    std::vector<panelhost::Event> take_events();

    std::unique_ptr<panelhost::Panel> panel_;
};

struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program found on PATH (argv[0]) with these arguments, no shell
// involved; its standard output goes to `stdout_path` when one is given
// (and is then not read back).
CommandResult run_program(const std::vector<std::string>& argv, const std::string& stdout_path = {});
// Runs the built panelhost with these arguments.
CommandResult run_panelhost(const std::vector<std::string>& args, const std::string& stdout_path = {});

// A fresh empty folder for one test.
std::filesystem::path scratch_dir();
std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, const std::string& text);
std::vector<std::vector<std::string>> read_csv(const std::filesystem::path& file);

}  // namespace paneltest
