// What panelhost maps when it starts: the commands that neither draw nor
// serve run without the drawing module and its libraries, and a drawing
// command whose module is missing or foreign stops with the file named.
#include <set>

#include "panel_fixture.h"

namespace {

using paneltest::run_program;
using paneltest::write_file;

// The drawing module and libraries it brings in (Cairo, Pango and their
// font and X libraries, PNG, GIF, the HTTP and TLS libraries), by the name
// before ".so".
const std::set<std::string> DRAWING_LIBRARIES = {
    "panelhost_drawing", "libcairo", "libpango-1.0", "libpangocairo-1.0", "libfontconfig", "libfreetype",
    "libharfbuzz", "libpng16", "libgif", "libcpp-httplib", "libssl", "libcrypto", "libbrotlidec", "libX11",
    "libxcb", "libglib-2.0"};

// Every file the dynamic loader opened for the run (LD_DEBUG=files), by its
// name before ".so".
std::set<std::string> loaded_libraries(const std::string& loader_log) {
    std::set<std::string> names;
    for (size_t at = loader_log.find("file="); at != std::string::npos; at = loader_log.find("file=", at + 1)) {
        const size_t start = at + 5;
        std::string file = loader_log.substr(start, loader_log.find_first_of(" \n", start) - start);
        file = std::filesystem::path(file).filename().string();
        names.insert(file.substr(0, file.find(".so")));
    }
    return names;
}

class CommandStart : public testing::Test {
protected:
    void SetUp() override {
        dir_ = paneltest::scratch_dir();
        trace_ = dir_ / "trace.csv";
        write_file(trace_, "eng1_epr,altitude,power\n1.2,12340,1\n1.3,12400,\n");
        write_file(dir_ / "dump.csv", "cycle,gauge,element,channel,value,hidden,text\n1,qthr1,0,0,1,0,\n");
    }
    // The built panelhost run with the loader's file log on its error output.
    std::set<std::string> libraries_of(const std::vector<std::string>& args, int expected_status) {
        std::vector<std::string> argv = {"env", "LD_DEBUG=files", PANELHOST_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto result = run_program(argv);
        EXPECT_EQ(result.status, expected_status) << result.err;
        return loaded_libraries(result.err);
    }
    // A copy of panelhost and its library alone in a folder of its own,
    // with `module` as its drawing module.
    std::filesystem::path lone_panelhost(const std::filesystem::path& module = {}) {
        const std::filesystem::path bin = dir_ / "bin";
        std::filesystem::create_directories(bin);
        std::filesystem::copy_file(PANELHOST_EXE, bin / "panelhost");
        std::filesystem::copy_file(std::filesystem::path(PANELHOST_EXE).parent_path() / "libhost_core.so", bin / "libhost_core.so");
        if (!module.empty()) std::filesystem::copy_file(module, bin / "panelhost_drawing.so");
        return bin / "panelhost";
    }
    std::vector<std::string> render_args() const {
        return {"render", trace_.string(), "--cycle", "1", "--out", (dir_ / "out.png").string()};
    }
    std::filesystem::path dir_, trace_;
};

TEST_F(CommandStart, OnlyTheDrawingCommandsMapTheDrawingLibraries) {
    const std::string modules = paneltest::module_dir().string();
    struct Row {
        std::vector<std::string> args;
        bool draws;
    } rows[] = {
        {{"replay", trace_.string(), "--modules", modules, "--dump", (dir_ / "replayed.csv").string()}, false},
        {{"diff", (dir_ / "dump.csv").string(), (dir_ / "dump.csv").string(), "--modules", modules}, false},
        {{"elements", "--gauges", "qthr1,qNavdsp", "--modules", modules}, false},
        {{"--version"}, false},
        {{"render", trace_.string(), "--cycle", "2", "--out", (dir_ / "out.png").string(), "--modules", modules}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.args));
        const std::set<std::string> loaded = libraries_of(row.args, 0);
        EXPECT_TRUE(loaded.count("libhost_core")) << "the loader's log was not read";
        for (const std::string& library : DRAWING_LIBRARIES)
            EXPECT_EQ(loaded.count(library), row.draws ? 1u : 0u) << library;
    }
}

TEST_F(CommandStart, ReplayNeedsNoDrawingModule) {
    const auto result = run_program({lone_panelhost().string(), "replay", trace_.string(), "--modules",
                                     paneltest::module_dir().string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("replayed 2 cycles"), std::string::npos) << result.out;
}

TEST_F(CommandStart, AMissingOrForeignDrawingModuleIsRefusedByName) {
    write_file(dir_ / "not_a_module.so", "this is text, not a shared object\n");
    const std::filesystem::path foreign = FOREIGN_MODULE_DIR;
    struct Row {
        std::filesystem::path module;   // empty: none at all
        std::string reason;
    } rows[] = {
        {{}, "no such file"},
        {dir_ / "not_a_module.so", "not a loadable module"},
        {paneltest::module_dir() / "qthr1.gau", "no panelhost_drawing_commands in it"},
        {foreign / "drawing_module_of_another_build.so", "built for another panelhost"},
        {foreign / "drawing_module_with_a_short_table.so", "built for another panelhost"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.module.string());
        std::filesystem::remove_all(dir_ / "bin");
        const std::filesystem::path panelhost = lone_panelhost(row.module);
        for (const std::vector<std::string>& args :
             {render_args(), {"demo", "--out", (dir_ / "demo").string()}, {"serve", "--listen", "127.0.0.1:0"}}) {
            std::vector<std::string> argv = {panelhost.string()};
            argv.insert(argv.end(), args.begin(), args.end());
            const auto result = run_program(argv);
            EXPECT_EQ(result.status, 2) << args[0];
            const std::string named = (dir_ / "bin" / "panelhost_drawing.so").string() + ": " + row.reason;
            EXPECT_NE(result.err.find(named), std::string::npos) << args[0] << ": " << result.err;
            EXPECT_FALSE(std::filesystem::exists(dir_ / "out.png"));
            EXPECT_FALSE(std::filesystem::exists(dir_ / "demo"));
        }
    }
}

// The module's commands keep the program's help and refusals: they are
// parsed before the module is looked for.
TEST_F(CommandStart, TheDrawingCommandsAreParsedWithoutTheirModule) {
    const std::string panelhost = lone_panelhost().string();
    auto result = run_program({panelhost, "render", "--help"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("--cycle"), std::string::npos) << result.out;
    result = run_program({panelhost, "render", trace_.string(), "--cycle", "0", "--out", "x.png"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("is not a cycle number"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("panelhost_drawing.so"), std::string::npos) << result.err;
}

}  // namespace
