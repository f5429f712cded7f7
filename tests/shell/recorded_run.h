// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// A real run recorded as the game records one, for the tests that verify or watch it: the
// rules-only runtime on a level file, the keys of each pass chosen by the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/rules_only_runtime.h"
#include "shell/frame_loop.h"
#include "shell/harness.h"
#include "shell/play_session.h"
#include "shell/replay_record.h"
#include "shell/state_digest.h"
#include "world/game.h"

namespace shell_test {

// One run of a recording: its seed and how many passes it plays (0: play again at once).
struct RecordedRun {
  uint32_t seed;
  uint64_t passes;
};

// A recording and the state the game was left in, as --dump-state writes it.
struct Recording {
  std::string text;
  std::string end_state;
};

// The runs played one after another on the level at `level_path` in `display_mode`, each later
// one begun as play again begins it; the keys of each pass from keys_for(pass), and in a window
// the event each pass ended with from event_for(pass), as if the window had delivered it.
inline Recording record_runs(const std::string& level_path, int display_mode,
                             const std::vector<RecordedRun>& runs,
                             const std::function<runtime::KeySet(uint64_t)>& keys_for,
                             const std::function<int32_t(uint64_t)>& event_for = nullptr) {
  runtime::RulesOnlyRuntime rt(level_path);
  rt.set_seed(runs.front().seed);
  auto game = std::make_unique<world::Game>();
  std::ostringstream out;
  shell::ReplayRecorder recorder(out);
  EXPECT_TRUE(shell::start_up(*game, rt, display_mode));
  recorder.write_header({.seed = runs.front().seed,
                         .display_mode = display_mode,
                         .level_hash = shell::level_file_hash(level_path)});
  uint64_t completed = 0;
  for (size_t r = 0; r < runs.size(); ++r) {
    if (r > 0) {
      recorder.finish(completed, *game);
      recorder.begin_run(r + 1, runs[r].seed);
      shell::begin_new_run(*game, rt, runs[r].seed);
    }
    for (completed = 0; completed < runs[r].passes;) {
      const uint64_t pass = completed + 1;
      rt.set_scripted_keys(keys_for(pass));
      EXPECT_TRUE(shell::run_frame_pass(*game, rt));
      if (event_for && display_mode == runtime::ANSWER_YES) game->last_event = event_for(pass);
      recorder.record_keys(pass, rt.keyboard_snapshot());
      recorder.record_completed_pass(pass, *game);
      completed = pass;
    }
  }
  recorder.finish(completed, *game);
  return {out.str(), shell::state_json(*game, completed)};
}

// `passes` passes on the level at `level_path` with `seed`, in a window, the keys of each pass
// from keys_for(pass); the recording's text, header to end line.
inline std::string record_run(const std::string& level_path, uint32_t seed, uint64_t passes,
                              const std::function<runtime::KeySet(uint64_t)>& keys_for) {
  return record_runs(level_path, runtime::ANSWER_YES, {{seed, passes}}, keys_for).text;
}

}  // namespace shell_test
