// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The music as a player meets it: a song that ends starts over, a missing one is asked for
// again on every pass (the trace's music_restart).
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "presentation/tiny_module.h"

namespace {

using e2e::run_game;

const std::string EMPTY_LEVEL = "";

std::vector<int> restart_passes(const e2e::GameRun& run) {
  std::vector<int> passes;
  for (const auto& pass : run.trace) {
    if (pass["music_restart"]) passes.push_back(pass["frame"]);
  }
  return passes;
}

TEST(PresentationMusic, ASongThatEndsStartsOverAtTheEndOfThatPass) {
  // 0.32 s of song: about twenty passes, then a few passes past its last order.
  const auto run = run_game({.args = {"--frames", "150", "--mute"},
                             .level = EMPTY_LEVEL,
                             .assets = false,
                             .files = {{"sound/04-Lazy.it", fixtures::tiny_module()}}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ASSERT_EQ(run.trace.size(), 150u);
  const std::vector<int> restarts = restart_passes(run);
  ASSERT_GE(restarts.size(), 4u);
  EXPECT_LE(restarts.size(), 8u);
  EXPECT_GE(restarts.front(), 15);  // the song plays through first
  for (size_t i = 1; i < restarts.size(); ++i) {
    EXPECT_GE(restarts[i] - restarts[i - 1], 15) << "restart at pass " << restarts[i];
  }
}

TEST(PresentationMusic, AMissingModuleIsRestartedOnEveryPass) {
  const auto run = run_game({.args = {"--frames", "40"}, .level = EMPTY_LEVEL, .assets = false});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ASSERT_EQ(run.trace.size(), 40u);
  EXPECT_EQ(restart_passes(run).size(), 40u);
}

}  // namespace
