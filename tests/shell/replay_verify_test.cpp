// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Verifying: a replay verifies only when every check it holds was reached and matched in every
// part, and at least one was; a verifying run touches no sound.
#include "shell/replay_verify.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <utility>

#include "runtime/rules_only_runtime.h"
#include "runtime/temp_dir.h"
#include "shell/frame_loop.h"
#include "shell/recorded_run.h"
#include "shell/replay_read.h"
#include "shell/replay_record.h"
#include "shell/state_digest.h"

namespace {

constexpr uint64_t PASSES = 600;  // two checks: 300, and 600 with the end line
constexpr uint32_t SEED = 7;
constexpr int32_t OTHER_EVENT = 3;  // a window event the rules only note (uncovered, moved...)

// A real run of PASSES passes on the level at `level_path`, recorded as the game records one:
// the ship flies right and fires in bursts.
std::string record_run(const std::string& level_path) {
  return shell_test::record_run(level_path, SEED, PASSES, [](uint64_t pass) {
    runtime::KeySet keys;
    keys.set(runtime::SCAN_D);
    if (pass % 40 < 10) keys.set(runtime::SCAN_SPACE);
    return keys;
  });
}

struct Verdict {
  int code;
  std::string out, err;
};

Verdict verify(const shell::Replay& replay, const std::string& level_path) {
  std::ostringstream out, err;
  const int code = shell::verify_loaded_replay("r.replay", replay, level_path, out, err);
  return {code, out.str(), err.str()};
}

// The verifier's own guard, whatever the reader let through: checks it never reaches (before
// the run, out of order) fail, and a replay with nothing to compare is never "verified".
TEST(ReplayVerify, VerifiedOnlyWhenEveryCheckWasReachedAndMatched) {
  runtime_test::TempDir dir;
  runtime_test::write_file(dir.file("mapa.px"), "");
  runtime_test::write_file(dir.file("r.replay"), record_run(dir.file("mapa.px")));
  shell::Replay recorded;
  std::string error;
  ASSERT_TRUE(shell::load_replay(dir.file("r.replay"), recorded, error)) << error;
  ASSERT_EQ(recorded.checks.size(), 2u);

  struct Case {
    const char* what;
    void (*change)(shell::Replay&);
    int code;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {"as recorded", [](shell::Replay&) {}, 0, "r.replay: 600 passes verified\n", ""},
      {"first check at pass 0", [](shell::Replay& r) { r.checks[0].pass = 0; }, 1, "",
       "r.replay: the check of pass 0 was never reached\n"},
      {"checks out of order", [](shell::Replay& r) { std::swap(r.checks[0], r.checks[1]); }, 1, "",
       "r.replay: the check of pass 600 was never reached\n"},
      {"no check at all", [](shell::Replay& r) { r.checks.clear(); }, 1, "",
       "r.replay: nothing to compare\n"},
      {"one slot's byte", [](shell::Replay& r) { r.checks[1].digest.slots[5] ^= 1; }, 1, "",
       "r.replay: desync at pass 600 (entity slot 5)\n"},
      {"the key latches", [](shell::Replay& r) { r.checks[0].digest.key_latch ^= 1; }, 1, "",
       "r.replay: desync at pass 300 (key latches)\n"},
  };
  for (const Case& c : cases) {
    shell::Replay replay = recorded;
    c.change(replay);
    const Verdict verdict = verify(replay, dir.file("mapa.px"));
    EXPECT_EQ(verdict.code, c.code) << c.what;
    EXPECT_EQ(verdict.out, c.out) << c.what;
    EXPECT_EQ(verdict.err, c.err) << c.what;
  }
}

// A run in a window ended by the close box: the pass that took the close request quit before
// any rule ran, and the recording ends as the pass before left the state, so it verifies.
TEST(ReplayVerify, ARunEndedByTheCloseBoxVerifies) {
  runtime_test::TempDir dir;
  runtime_test::write_file(dir.file("mapa.px"), "");
  for (const uint64_t passes : {uint64_t{0}, uint64_t{450}}) {
    runtime::RulesOnlyRuntime rt(dir.file("mapa.px"));
    rt.set_seed(SEED);
    auto game = std::make_unique<world::Game>();
    std::ostringstream text;
    shell::ReplayRecorder recorder(text);
    ASSERT_TRUE(shell::start_up(*game, rt, runtime::ANSWER_YES));
    recorder.write_header({.seed = SEED,
                           .display_mode = runtime::ANSWER_YES,
                           .level_hash = shell::level_file_hash(dir.file("mapa.px"))});
    runtime::KeySet right;
    right.set(runtime::SCAN_D);
    rt.set_scripted_keys(right);
    for (uint64_t pass = 1; pass <= passes; ++pass) {
      if (pass == 200) rt.send_window_event(OTHER_EVENT);
      ASSERT_TRUE(shell::run_frame_pass(*game, rt));
      recorder.record_keys(pass, rt.keyboard_snapshot());
      recorder.record_completed_pass(pass, *game);
    }
    rt.send_window_event(runtime::EVENT_CLOSE_WINDOW);
    ASSERT_FALSE(shell::run_frame_pass(*game, rt));  // as the game loop sees the close box
    recorder.record_keys(passes + 1, rt.keyboard_snapshot());
    recorder.finish(passes, *game);

    std::vector<shell::Replay> runs;
    std::string error;
    ASSERT_TRUE(shell::parse_replay_runs(text.str(), "r.replay", runs, error)) << error;
    std::ostringstream out, err;
    EXPECT_EQ(shell::verify_loaded_runs("r.replay", runs, dir.file("mapa.px"), out, err), 0)
        << passes << " passes: " << err.str();
    EXPECT_EQ(out.str(), "r.replay: " + std::to_string(passes) + " passes verified\n");
  }
}

}  // namespace
