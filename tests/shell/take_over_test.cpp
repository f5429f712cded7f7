// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Taking over: the run kept in memory is the file's run, a followed run ends in the state the
// run had at that pass and leaves the keys to the player, and the words of --practice.
#include "shell/take_over.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/rules_only_runtime.h"
#include "runtime/temp_dir.h"
#include "shell/frame_loop.h"
#include "shell/harness.h"
#include "shell/play_session.h"
#include "shell/replay_verify.h"
#include "shell/state_digest.h"

namespace {

constexpr uint32_t SEED = 7;
constexpr uint64_t PASSES = 700;
constexpr uint64_t TAKEN_AT = 450;

runtime::KeySet weaving(uint64_t pass) {
  runtime::KeySet keys;
  keys.set(pass % 200 < 100 ? runtime::SCAN_W : runtime::SCAN_S);
  if (pass % 40 < 10) keys.set(runtime::SCAN_SPACE);
  return keys;
}

struct Played {
  std::unique_ptr<world::Game> game = std::make_unique<world::Game>();
  std::unique_ptr<runtime::RulesOnlyRuntime> rt;
};

// A game started on the level at `level`, `passes` passes played with weaving keys, recorded.
Played play(const std::string& level, uint64_t passes, shell::RunRecording* recording) {
  Played played;
  played.rt = std::make_unique<runtime::RulesOnlyRuntime>(level);
  played.rt->set_seed(SEED);
  EXPECT_TRUE(shell::start_up(*played.game, *played.rt, runtime::ANSWER_YES));
  for (uint64_t pass = 1; pass <= passes; ++pass) {
    played.rt->set_scripted_keys(weaving(pass));
    EXPECT_TRUE(shell::run_frame_pass(*played.game, *played.rt));
    if (recording) {
      recording->record_keys(pass, played.rt->keyboard_snapshot());
      recording->record_completed_pass(pass, *played.game);
    }
  }
  return played;
}

class TakeOverTest : public ::testing::Test {
 protected:
  void SetUp() override { runtime_test::write_file(level_, ""); }
  shell::ReplayHeader header() const {
    return {.seed = SEED,
            .display_mode = runtime::ANSWER_YES,
            .level_hash = shell::level_file_hash(level_)};
  }
  runtime_test::TempDir dir_;
  const std::string level_ = dir_.file("mapa.px");
};

// The run kept in memory is what the file holds of it, and ended where it is, it verifies.
TEST_F(TakeOverTest, TheRunKeptInMemoryIsTheFilesAndVerifies) {
  std::ostringstream file;
  shell::RunRecording recording(&file, header());
  const Played played = play(level_, PASSES, &recording);
  const std::string ended = recording.ended_text(PASSES, *played.game);
  recording.finish(PASSES, *played.game);
  EXPECT_EQ(ended, file.str());
  std::vector<shell::Replay> runs;
  std::string error;
  ASSERT_TRUE(shell::parse_replay_runs(ended, "kept.replay", runs, error)) << error;
  std::ostringstream out, err;
  EXPECT_EQ(shell::verify_loaded_runs("kept.replay", runs, level_, out, err), 0) << err.str();
  EXPECT_FALSE(recording.current_taken_over());
}

// Followed to a pass, the game is in the state the run had there; the recording of the follow
// holds the run's checks, says where it was taken over, and the keys are the player's again.
TEST_F(TakeOverTest, AFollowedRunEndsInTheRunsStateAtThePassAndLeavesTheKeysToThePlayer) {
  shell::RunRecording played_recording(nullptr, header());
  const Played original = play(level_, PASSES, &played_recording);
  shell::Replay run;
  std::string error;
  ASSERT_TRUE(played_recording.current_run(PASSES, *original.game, run, error)) << error;
  const Played at_pass = play(level_, TAKEN_AT, nullptr);

  Played follower = play(level_, 0, nullptr);
  std::ostringstream file;
  shell::RunRecording recording(&file, header());
  EXPECT_EQ(shell::follow_headless(*follower.game, *follower.rt, run, TAKEN_AT, recording),
            TAKEN_AT);
  recording.taken_over(TAKEN_AT, "run 1");
  EXPECT_EQ(shell::state_json(*follower.game, TAKEN_AT),
            shell::state_json(*at_pass.game, TAKEN_AT));
  EXPECT_TRUE(follower.rt->player_keys().none()) << "the last followed keys still held";
  EXPECT_TRUE(recording.current_taken_over());
  const std::string text = file.str();
  EXPECT_NE(text.find("\n# check 300 "), std::string::npos);
  EXPECT_NE(text.find("\n# taken over at pass 450 from run 1\n"), std::string::npos);
  // Beyond the run's recording there is nothing to follow.
  Played again = play(level_, 0, nullptr);
  shell::RunRecording unused(nullptr, header());
  EXPECT_EQ(shell::follow_headless(*again.game, *again.rt, run, PASSES + 100, unused), PASSES);
}

// The rules alone draw nothing; this runtime marks where each sprite would be drawn, on a
// cleared picture, wherever a pass is drawn at all: the picture tells which pass drew it last.
class MarkingRuntime : public runtime::RulesOnlyRuntime {
 public:
  using RulesOnlyRuntime::RulesOnlyRuntime;
  void clear_screen(uint32_t colour) override { SoftwareRuntime::clear_screen(colour); }
  void draw_sprite(int id, int x, int y) override {
    if (!start_drawing(screen_target())) return;
    SoftwareRuntime::plot(x, y, 0x010203u * static_cast<uint32_t>(id % 64 + 1));
    stop_drawing();
  }
};

Played marking(const std::string& level) {
  Played played;
  played.rt = std::make_unique<MarkingRuntime>(level);
  played.rt->set_seed(SEED);
  EXPECT_TRUE(shell::start_up(*played.game, *played.rt, runtime::ANSWER_YES));
  return played;
}

// Practice in one follow: to the first pass after which the map reached the column, the same
// pass, state and checks as pass_reaching_column and a follow to that pass give, and the last
// pass drawn as a follow to the pass draws it.
TEST_F(TakeOverTest, AFollowToAColumnStopsWherePracticeWouldAndDrawsThatPass) {
  shell::RunRecording played_recording(nullptr, header());
  const Played original = play(level_, PASSES, &played_recording);
  shell::Replay run;
  std::string error;
  ASSERT_TRUE(played_recording.current_run(PASSES, *original.game, run, error)) << error;
  const int reached = original.game->map_column;
  ASSERT_GT(reached, 3);
  for (const int column : {1, 2, reached / 2, reached}) {
    SCOPED_TRACE(column);
    int furthest = 0;
    const auto pass = shell::pass_reaching_column(run, level_, column, furthest);
    ASSERT_TRUE(pass);
    Played by_pass = marking(level_);
    std::ostringstream by_pass_file;
    shell::RunRecording by_pass_recording(&by_pass_file, header());
    shell::follow_headless(*by_pass.game, *by_pass.rt, run, *pass, by_pass_recording);

    Played by_column = marking(level_);
    std::ostringstream by_column_file;
    shell::RunRecording by_column_recording(&by_column_file, header());
    EXPECT_EQ(shell::follow_headless_to_column(*by_column.game, *by_column.rt, run, column,
                                               by_column_recording),
              *pass);
    EXPECT_EQ(shell::state_json(*by_column.game, *pass), shell::state_json(*by_pass.game, *pass));
    EXPECT_EQ(by_column_file.str(), by_pass_file.str());
    EXPECT_TRUE(by_column.rt->back_buffer().pixels == by_pass.rt->back_buffer().pixels);
    // A pass was drawn there, not the picture start-up left.
    const Played started = marking(level_);
    EXPECT_FALSE(by_column.rt->back_buffer().pixels == started.rt->back_buffer().pixels);
  }
}

TEST(TakeOver, RewindGoesBackTenSecondsOrToTheStart) {
  EXPECT_EQ(shell::rewind_pass(3799), 3199u);
  EXPECT_EQ(shell::rewind_pass(600), 0u);
  EXPECT_EQ(shell::rewind_pass(200), 0u);
  EXPECT_EQ(shell::rewind_pass(0), 0u);
}

TEST(TakeOver, TheStretchesARunReachedBeginEverySixtyFourColumns) {
  EXPECT_EQ(shell::practice_stretches(0), "");
  EXPECT_EQ(shell::practice_stretches(1), "1");
  EXPECT_EQ(shell::practice_stretches(64), "1");
  EXPECT_EQ(shell::practice_stretches(65), "1, 65");
  EXPECT_EQ(shell::practice_stretches(512), "1, 65, 129, 193, 257, 321, 385, 449");
}

TEST(TakeOver, PracticeWords) {
  struct Case {
    const char* words;
    bool ok;
    const char* file;
    int column;
  };
  const Case cases[] = {
      {"65", true, "", 65},
      {"best.replay:1", true, "best.replay", 1},
      {"a:b.replay:512", true, "a:b.replay", 512},
      {"513", false, "", 0},
      {"0", false, "", 0},
      {":12", false, "", 0},
      {"x.replay:", false, "", 0},
      {"x.replay:12a", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string file, error;
    int column = 0;
    EXPECT_EQ(shell::parse_practice(c.words, file, column, error), c.ok) << c.words;
    if (!c.ok) {
      EXPECT_NE(error.find("not [FILE:]COLUMN"), std::string::npos) << c.words;
      continue;
    }
    EXPECT_EQ(file, c.file) << c.words;
    EXPECT_EQ(column, c.column) << c.words;
  }
}

}  // namespace
