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

#include "runtime/rules_only_runtime.h"
#include "shell/frame_loop.h"
#include "shell/replay_record.h"
#include "shell/state_digest.h"
#include "world/game.h"

namespace shell_test {

// `passes` passes on the level at `level_path` with `seed`, the keys of each pass from
// keys_for(pass); the recording's text, header to end line.
inline std::string record_run(const std::string& level_path, uint32_t seed, uint64_t passes,
                              const std::function<runtime::KeySet(uint64_t)>& keys_for) {
  runtime::RulesOnlyRuntime rt(level_path);
  rt.set_seed(seed);
  auto game = std::make_unique<world::Game>();
  std::ostringstream out;
  shell::ReplayRecorder recorder(out);
  EXPECT_TRUE(shell::start_up(*game, rt, runtime::ANSWER_YES));
  recorder.write_header({.seed = seed,
                         .display_mode = runtime::ANSWER_YES,
                         .level_hash = shell::level_file_hash(level_path)});
  for (uint64_t pass = 1; pass <= passes; ++pass) {
    rt.set_scripted_keys(keys_for(pass));
    EXPECT_TRUE(shell::run_frame_pass(*game, rt));
    recorder.record_keys(pass, rt.keyboard_snapshot());
    recorder.record_completed_pass(pass, *game);
  }
  recorder.finish(passes, *game);
  return out.str();
}

}  // namespace shell_test
