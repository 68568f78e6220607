// The bench's trace player on its own: rows in order, and looping back to
// the first row at the end.
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
}  // namespace panelhost
