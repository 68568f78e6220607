// The bench's trace player on its own: rows in order, and looping back to
// the first row at the end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "host_error.h"
#include "panel_fixture.h"
#include "trace_player.h"

namespace panelhost {
namespace {

constexpr int32_t ALTITUDE = token_number("altitude");

class TracePlayerTest : public testing::Test {
protected:
    // A player of `trace` on a panel started after it, as the bench makes them.
    void play(const std::string& trace) {
        file_ = paneltest::scratch_dir() / "trace.csv";
        paneltest::write_file(file_, trace);
        panel_ = std::make_unique<Panel>(std::vector<std::string>{"qheightind"}, paneltest::module_dir());
        player_ = std::make_unique<TraceFilePlayer>(file_, *panel_);
        panel_->start();
    }
    void TearDown() override {
        if (panel_) panel_->stop();
    }
    double altitude() const { return panel_->tokens().number(ALTITUDE); }

    std::filesystem::path file_;
    std::unique_ptr<Panel> panel_;
    std::unique_ptr<TraceFilePlayer> player_;
};

TEST_F(TracePlayerTest, StopsAtTheEndUnlessLooping) {
    play("altitude\n100\n200\n300\n");
    EXPECT_FALSE(player_->looping());
    for (double expected : {100, 200, 300}) {
        EXPECT_TRUE(player_->advance(true));
        EXPECT_EQ(altitude(), expected);
    }
    EXPECT_FALSE(player_->advance(true));
    EXPECT_TRUE(player_->finished());
    EXPECT_EQ(altitude(), 300);
}

TEST_F(TracePlayerTest, LoopingGoesFromTheLastRowToTheFirst) {
    play("altitude\n100\n200\n300\n");
    player_->set_looping(true);
    EXPECT_TRUE(player_->looping());
    std::vector<double> seen;
    std::vector<uint64_t> positions;
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(player_->advance(true));
        seen.push_back(altitude());
        positions.push_back(player_->position());
    }
    EXPECT_EQ(seen, (std::vector<double>{100, 200, 300, 100, 200, 300, 100}));
    EXPECT_EQ(positions, (std::vector<uint64_t>{1, 2, 3, 1, 2, 3, 1}));
    // Turned off in the middle, it ends at the end again.
    player_->set_looping(false);
    EXPECT_TRUE(player_->advance(true));
    EXPECT_TRUE(player_->advance(true));
    EXPECT_FALSE(player_->advance(true));
}

TEST_F(TracePlayerTest, ATraceOfNoRowsHasNothingToLoop) {
    play("altitude\n");
    player_->set_looping(true);
    EXPECT_FALSE(player_->advance(true));
    EXPECT_TRUE(player_->finished());
}

// The file is read again for each round: one that went away stops the
// round with its error and leaves the player at the end.
TEST_F(TracePlayerTest, ALoopOverAFileThatWentAwayStopsWithItsError) {
    play("altitude\n100\n");
    player_->set_looping(true);
    ASSERT_TRUE(player_->advance(true));
    std::filesystem::remove(file_);
    EXPECT_THROW(player_->advance(true), HostError);
    EXPECT_TRUE(player_->finished());
    EXPECT_EQ(altitude(), 100);
}

// What may stand where the trace was when the player goes back to its
// start: none of them is read (a FIFO would hold the open until a writer
// came), and the player stays where it was.
struct Replacement {
    const char* what;
    std::function<void(const std::filesystem::path&)> put;
};
const Replacement replacements[] = {
    {"a FIFO", [](const std::filesystem::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
    {"a folder", [](const std::filesystem::path& file) { std::filesystem::create_directory(file); }},
    {"a link to a device", [](const std::filesystem::path& file) { std::filesystem::create_symlink("/dev/zero", file); }},
};

TEST_F(TracePlayerTest, ARewindOntoWhatIsNotARegularFileIsRefused) {
    for (const Replacement& r : replacements) {
        SCOPED_TRACE(r.what);
        play("altitude\n100\n200\n");
        ASSERT_TRUE(player_->advance(true));
        std::filesystem::remove(file_);
        r.put(file_);
        try {
            player_->rewind();
            ADD_FAILURE() << "the rewind went through";
        } catch (const HostError& e) {
            EXPECT_EQ(std::string(e.what()), file_.string() + ": not a regular file (a trace is read from a file, not a pipe, device or folder)");
        }
        EXPECT_EQ(player_->position(), 1u);
        EXPECT_TRUE(player_->advance(true));
        EXPECT_EQ(altitude(), 200) << "the rows already open play on";
        panel_->stop();
        panel_.reset();
        std::filesystem::remove_all(file_);
    }
}

}  // namespace
}  // namespace panelhost
