// `panelhost render` as a user runs it.
#include <gtest/gtest.h>

#include "render_support.h"

namespace panelhost {
namespace {

using paneltest::run_panelhost;

class RenderCommand : public testing::Test {
protected:
    void SetUp() override {
        dir_ = paneltest::scratch_dir();
        trace_ = dir_ / "trace.csv";
        paneltest::write_file(trace_, "eng1_epr,eng1_running,altitude,power,clb\n1.2,20,12340,1,1\n,,12400,,\n,,12500,,\n");
    }
    std::filesystem::path dir_, trace_;
};

TEST_F(RenderCommand, DrawsThePanelOrOneGaugeAtTheScaleAsked) {
    struct Row {
        std::vector<std::string> extra;
        int width, height;   // 0: the panel's size
    } rows[] = {
        {{}, 0, 0},
        {{"--gauge", "qthr1"}, 193, 167},
        {{"--gauge", "qheightind", "--scale", "2"}, 518, 518},
        {{"--gauge", "qNavdsp", "--scale", "0.5"}, 90, 106},
    };
    for (const Row& row : rows) {
        const std::filesystem::path out = dir_ / "out.png";
        std::vector<std::string> args = {"render", trace_.string(), "--cycle", "3", "--out", out.string()};
        args.insert(args.end(), row.extra.begin(), row.extra.end());
        SCOPED_TRACE(testing::PrintToString(row.extra));
        const auto result = run_panelhost(args);
        ASSERT_EQ(result.status, 0) << result.err;
        const Image image = read_png(out);
        if (row.width) {
            EXPECT_EQ(image.width, row.width);
            EXPECT_EQ(image.height, row.height);
        } else {
            EXPECT_GT(image.width, 500);
            EXPECT_GT(image.height, 500);
        }
        std::filesystem::remove(out);
    }
}

TEST_F(RenderCommand, ErrorsStopWithAMessageAndLeaveNoFile) {
    const std::filesystem::path empty_art = dir_ / "no_art";
    std::filesystem::create_directories(empty_art);
    // A copy of the art with the EPR dial cut short.
    const std::filesystem::path cut_art = dir_ / "cut_art";
    std::filesystem::copy(PANEL_ART_DIR, cut_art, std::filesystem::copy_options::recursive);
    const std::filesystem::path dial = cut_art / "qthr1" / "0x1600.bmp";
    std::filesystem::resize_file(dial, 100);
    struct Row {
        const char* what;
        std::vector<std::string> extra;
        std::string message;
    } rows[] = {
        {"cycle beyond the trace", {"--cycle", "4"}, "cycle 4 is beyond the trace, which has 3 cycles"},
        {"bad art", {"--cycle", "1", "--art", empty_art.string()}, "missing"},
        {"truncated bitmap", {"--cycle", "1", "--art", cut_art.string()}, dial.string()},
        {"unknown gauge", {"--cycle", "1", "--gauge", "qradar"}, "no gauge named qradar"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::filesystem::path out = dir_ / "out.png";
        std::vector<std::string> args = {"render", trace_.string(), "--out", out.string()};
        args.insert(args.end(), row.extra.begin(), row.extra.end());
        const auto result = run_panelhost(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(out));
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            EXPECT_EQ(entry.path().string().find("partial"), std::string::npos) << entry.path();
    }
}

TEST_F(RenderCommand, APictureNamedOtherThanPngIsRefused) {
    for (const char* name : {"out.jpg", "out.PNG.gif", "out"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path out = dir_ / name;
        const auto result = run_panelhost({"render", trace_.string(), "--cycle", "1", "--out", out.string()});
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find("name a .png file"), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    const auto upper = run_panelhost({"render", trace_.string(), "--cycle", "1", "--out", (dir_ / "OUT.PNG").string()});
    EXPECT_EQ(upper.status, 0) << upper.err;
}

TEST_F(RenderCommand, OneCycleIsCountedInTheSingular) {
    paneltest::write_file(trace_, "0x4a\n100\n");
    const auto result =
        run_panelhost({"render", trace_.string(), "--cycle", "2", "--out", (dir_ / "out.png").string()});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("which has 1 cycle\n"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace panelhost
