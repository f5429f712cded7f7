// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Following a replay: every run to its end (a run of no pass compared with the state it begins
// with), the same whether start-up or the follower began the first run, whatever pauses the
// loop makes, and the watcher's own keys kept from the rules.
#include "shell/replay_follow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/headless_runtime.h"
#include "runtime/rules_only_runtime.h"
#include "runtime/temp_dir.h"
#include "shell/frame_loop.h"
#include "shell/recorded_run.h"
#include "shell/state_digest.h"

namespace {

using runtime::KeySet;
using shell::FollowEnd;
using shell::FollowStep;
using shell::ReplayFollower;

constexpr uint64_t PASSES = 600;       // two checks: 300, and 600 with the end line
constexpr uint64_t MOST_LOOPS = 5000;  // far more than any recording here needs

KeySet weave(uint64_t pass) {
  KeySet keys;
  keys.set(pass % 200 < 100 ? runtime::SCAN_W : runtime::SCAN_S);
  if (pass % 40 < 10) keys.set(runtime::SCAN_SPACE);
  return keys;
}

// A first run of PASSES passes and a second of none (play again, then Escape at once): its
// "# end 0" line holds the state a new run begins with.
class ReplayFollowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_test::write_file(level(), "");
    recording_ = shell_test::record_runs(level(), runtime::ANSWER_YES, {{7, PASSES}, {8, 0}}, weave,
                                         [](uint64_t pass) { return pass >= 57 ? 512 : 0; });
  }
  std::string level() const { return dir_.file("mapa.px"); }

  std::vector<shell::Replay> runs(const std::string& text) const {
    std::vector<shell::Replay> read;
    std::string error;
    EXPECT_TRUE(shell::parse_replay_runs(text, "r.replay", read, error)) << error;
    return read;
  }

  // Follows `text` to its end as a watcher's loop does: `paused(loop)` loops run no pass. With
  // `page`, start-up has chosen a window before the replay came, and the follower begins its
  // first run.
  struct Followed {
    FollowEnd end;
    std::string words;
    std::string state;
  };
  Followed follow(const std::string& text, bool page = false,
                  const std::function<bool(uint64_t)>& paused = nullptr) {
    ReplayFollower follower(runs(text), !page);
    runtime::RulesOnlyRuntime rt(level());
    rt.set_seed(follower.seed());
    auto game = std::make_unique<world::Game>();
    EXPECT_TRUE(shell::start_up(*game, rt, page ? runtime::ANSWER_YES : follower.display_answer()));
    for (uint64_t loop = 1; loop <= MOST_LOOPS; ++loop) {
      const FollowStep step = follower.next(*game);
      if (step == FollowStep::ENDED) break;
      if (step == FollowStep::NEW_RUN) {
        follower.begin_run(*game, rt);
        continue;
      }
      if (paused && paused(loop)) continue;
      rt.set_watched_keys(follower.keys());
      if (!shell::run_frame_pass(*game, rt)) {
        follower.pass_quit(*game, !follower.recording_quits(*game));
        continue;
      }
      follower.pass_completed(*game);
    }
    return {follower.outcome().end, shell::outcome_words("r.replay", follower),
            shell::state_json(*game, follower.completed())};
  }

  // The recording with the digest of its last line (the second run's "# end 0") changed.
  std::string with_last_line_changed() const {
    std::string text = recording_.text;
    const size_t digest = text.rfind("# end 0 ") + std::string("# end 0 ").size();
    text[digest] = text[digest] == '0' ? '1' : '0';
    return text;
  }

  runtime_test::TempDir dir_;
  shell_test::Recording recording_;
};

TEST_F(ReplayFollowTest, EveryRunIsFollowedToItsEndAndARunOfNoPassIsCompared) {
  ASSERT_NE(recording_.text.find("# run 2 seed 8\n# end 0 "), std::string::npos);
  for (const bool page : {false, true}) {
    const Followed good = follow(recording_.text, page);
    EXPECT_EQ(good.end, FollowEnd::VERIFIED) << page;
    EXPECT_EQ(good.words, "r.replay: 2 runs, 600 passes verified") << page;
    EXPECT_EQ(good.state, recording_.end_state) << page;

    const Followed changed = follow(with_last_line_changed(), page);
    EXPECT_EQ(changed.end, FollowEnd::DESYNC) << page;
    EXPECT_EQ(changed.words, "r.replay: desync in run 2 at pass 0 (the whole state)") << page;
  }
}

// The follower counts passes, not loops: pauses anywhere, even long ones, shift nothing.
TEST_F(ReplayFollowTest, APausedLoopEndsInTheRecordingsEndState) {
  const Followed paused = follow(recording_.text, false, [](uint64_t loop) {
    return (loop > 100 && loop <= 400) || loop % 7 == 0;
  });
  EXPECT_EQ(paused.end, FollowEnd::VERIFIED);
  EXPECT_EQ(paused.state, recording_.end_state);
}

// Escape in the keys of a pass before the recording's end: the run ended sooner than recorded,
// which no watcher asked for.
TEST_F(ReplayFollowTest, AnEscapeTheRecordingDidNotEndWithIsADesync) {
  std::string text = recording_.text;
  const size_t line = text.find("\n250 W\n");
  ASSERT_NE(line, std::string::npos);
  text.replace(line, 7, "\n250 W ESCAPE\n");
  const Followed cut = follow(text);
  EXPECT_EQ(cut.end, FollowEnd::DESYNC);
  EXPECT_EQ(cut.words, "r.replay: desync in run 1 at pass 300 (the run ended after pass 249)");
}

TEST_F(ReplayFollowTest, TheWatchersStopIsNeitherVerifiedNorADesync) {
  ReplayFollower follower(runs(recording_.text), true);
  runtime::RulesOnlyRuntime rt(level());
  auto game = std::make_unique<world::Game>();
  ASSERT_TRUE(shell::start_up(*game, rt, follower.display_answer()));
  ASSERT_EQ(follower.next(*game), FollowStep::PASS);
  follower.pass_quit(*game, true);
  EXPECT_EQ(follower.outcome().end, FollowEnd::STOPPED);
  EXPECT_EQ(follower.next(*game), FollowStep::ENDED);
}

// A keyboard that holds keys that steer, keys that would begin a run, and the watcher's.
class HeldKeys : public runtime::HeadlessRuntime {
 protected:
  KeySet read_keyboard() override {
    KeySet keys;
    for (int code :
         {runtime::SCAN_W, runtime::SCAN_SPACE, runtime::SCAN_ENTER, runtime::SCAN_PAD_START,
          runtime::SCAN_P, runtime::SCAN_M, runtime::SCAN_F11, runtime::SCAN_ESCAPE})
      keys.set(static_cast<size_t>(code));
    return keys;
  }
};

TEST(WatchedKeys, OnlyTheWatchersKeysComeThroughBesideTheReplays) {
  HeldKeys rt;
  KeySet replay;
  replay.set(runtime::SCAN_D);
  rt.set_watched_keys(replay);
  rt.poll_keyboard();
  KeySet expected = replay;
  for (int code : {runtime::SCAN_P, runtime::SCAN_M, runtime::SCAN_F11, runtime::SCAN_ESCAPE})
    expected.set(static_cast<size_t>(code));
  EXPECT_EQ(rt.keyboard_snapshot(), expected);

  rt.set_scripted_keys(replay);  // an input script: the keyboard has no say at all
  rt.poll_keyboard();
  EXPECT_EQ(rt.keyboard_snapshot(), replay);
}

}  // namespace
