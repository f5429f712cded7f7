// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The menu and the bindings in the real binary, driven by a player's script: fire bound to J
// through the menu fires as Space did, the recording holds the rules' Space and verifies, and
// the arrow keys move the ship as W A S D do.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.h"

namespace {

using e2e::run_game;

e2e::GameRun scripted(const std::string& script, const std::string& frames) {
  return run_game({.args = {"--frames", frames, "--seed", "12", "--record", "run.replay"},
                   .input_script = script,
                   .dump = true});
}

std::string recording(const e2e::GameRun& run) { return e2e::read_file(run.dir + "/run.replay"); }

e2e::GameRun verify(const e2e::GameRun& run) {
  return run_game({.args = {"--verify-replay", "run.replay"},
                   .trace = false,
                   .files = {{"run.replay", recording(run)}}});
}

// Paused at iteration 10: Controls (two rows down, Enter), four rows down to Fire, Enter, J,
// Escape back, P to resume at iteration 29 (pass 10). Space then does nothing, J fires.
const char BIND_J[] =
    "1 D\n10 P\n11 DOWN\n12\n13 DOWN\n14 ENTER\n15 DOWN\n16\n17 S\n18\n19 DOWN\n20\n21 S\n22\n"
    "23 ENTER\n24\n25 J\n26\n27 ESCAPE\n28\n29 P D\n30 D\n40 D J\n41 D\n70 D SPACE\n71 D\n"
    "100 J\n130\n";
constexpr int PAUSED_ITERATIONS = 19;  // 10 to 28
const char PLAIN[] = "1 D\n21 D SPACE\n22 D\n81 SPACE\n111\n";

TEST(Menu, FireBoundToJThroughTheMenuFiresAndTheRecordingHoldsSpace) {
  const auto bound = scripted(BIND_J, "150");
  const auto plain = scripted(PLAIN, "150");
  ASSERT_EQ(bound.exit_code, 0) << bound.err;
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  ASSERT_EQ(bound.trace.size(), 150u);
  EXPECT_TRUE(bound.trace == plain.trace);  // (not printed: a trace is long)
  EXPECT_TRUE(bound.dump == plain.dump);
  EXPECT_EQ(recording(bound), recording(plain));  // what the rules saw, whatever the binding
  EXPECT_NE(recording(bound).find("\n21 D SPACE\n"), std::string::npos) << recording(bound);
  const auto verified = verify(bound);
  EXPECT_EQ(verified.exit_code, 0) << verified.err;
  EXPECT_EQ(verified.out, "run.replay: 150 passes verified\n");
  static_assert(PAUSED_ITERATIONS == 19);  // 40 - 19 = pass 21, 100 - 19 = 81
}

// A held fire key with turbo on: presses for the rules each time the reload allows, so volleys
// go on where a held Space is only a charge.
TEST(Menu, TurboTurnsAHeldFireKeyIntoVolleys) {
  // Controls, then down past the twelve actions to turbo, Enter, back, resume; hold Space.
  std::string script = "1\n10 P\n11 DOWN\n12\n13 DOWN\n14 ENTER\n";
  int iteration = 15;
  for (int row = 0; row < 12; ++row, iteration += 2) {
    script += std::to_string(iteration) + " DOWN\n" + std::to_string(iteration + 1) + "\n";
  }
  script += std::to_string(iteration) + " ENTER\n" + std::to_string(iteration + 1) + "\n" +
            std::to_string(iteration + 2) + " P\n" + std::to_string(iteration + 3) + " SPACE\n";
  const auto turbo = scripted(script, "400");
  const auto held = scripted("1\n20 SPACE\n", "400");
  ASSERT_EQ(turbo.exit_code, 0) << turbo.err;
  const auto volleys = [](const e2e::GameRun& run) {
    int count = 0;
    for (const auto& pass : run.trace) {
      count += pass["globals"]["fire_cooldown"] == 50 ? 1 : 0;  // a volley sets the reload
    }
    return count;
  };
  EXPECT_EQ(volleys(held), 1);   // the first press fires; holding only charges
  EXPECT_GE(volleys(turbo), 7);  // one every reload
  const auto verified = verify(turbo);
  EXPECT_EQ(verified.exit_code, 0) << verified.err;
  EXPECT_NE(recording(turbo).find(" SPACE\n"), std::string::npos);
}

TEST(Menu, TheArrowKeysMoveTheShipAsWasdDo) {
  const auto arrows = scripted("1 RIGHT\n30 DOWN\n60 LEFT UP\n90\n", "120");
  const auto letters = scripted("1 D\n30 S\n60 A W\n90\n", "120");
  ASSERT_EQ(arrows.exit_code, 0) << arrows.err;
  EXPECT_TRUE(arrows.dump == letters.dump);
  EXPECT_EQ(recording(arrows), recording(letters));
}

}  // namespace
