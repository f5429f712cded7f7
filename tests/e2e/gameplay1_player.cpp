// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The ship under scripted keys in the real binary: coasting, opposite keys, the playfield's
// edges, the fire key's latch and the charge.
#include <gtest/gtest.h>

#include "e2e/gameplay1_trace.h"

namespace {

using namespace gameplay1_e2e;
using e2e::run_game;

TEST(Gameplay1Player, ReleasedShipCoastsNinePassesOverFourAndAHalfPixels) {
  const auto run =
      run_game({.args = {"--frames", "20"}, .input_script = "1 D\n5\n", .level = EMPTY_LEVEL});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ASSERT_EQ(run.trace.size(), 20u);
  EXPECT_EQ(field(ship(pass_at(run, 4)), "x"), 104.0);
  for (int pass = 5; pass <= 20; ++pass) {
    const double expected_vx = pass <= 13 ? 14 - pass : 0;  // 9, 8, ... 1, then 0
    EXPECT_EQ(field(ship(pass_at(run, pass)), "vx"), expected_vx) << "pass " << pass;
  }
  // Tenths of a pixel are not exact in a float: 4.5 pixels up to the float's rounding.
  EXPECT_NEAR(field(ship(pass_at(run, 13)), "x"), 108.5, 1e-4);
  EXPECT_EQ(field(ship(pass_at(run, 20)), "x"), field(ship(pass_at(run, 13)), "x"));
}

TEST(Gameplay1Player, OppositeKeysTogetherMoveLeftAndUp) {
  const auto run =
      run_game({.args = {"--frames", "3"}, .input_script = "1 A D W S\n", .level = EMPTY_LEVEL});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const json last = ship(pass_at(run, 3));
  EXPECT_EQ(field(last, "vx"), -10.0);
  EXPECT_EQ(field(last, "vy"), -10.0);
  EXPECT_EQ(field(last, "x"), 97.0);
  EXPECT_EQ(field(last, "y"), 247.0);
}

TEST(Gameplay1Player, ShipStaysWithinTheEdgesOfThePlayfieldWithItsSpeedKept) {
  // Up and left into the corner (0, 0), then down and right into (768, 544).
  const auto run = run_game(
      {.args = {"--frames", "1030"}, .input_script = "1 A W\n251 D S\n", .level = EMPTY_LEVEL});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ASSERT_EQ(run.trace.size(), 1030u);
  for (const json& pass : run.trace) {
    const json s = ship(pass);
    ASSERT_FALSE(s.is_null()) << "the ship is gone in pass " << pass["frame"];
    ASSERT_GE(field(s, "x"), 0.0);
    ASSERT_LE(field(s, "x"), 768.0);
    ASSERT_GE(field(s, "y"), 0.0);
    ASSERT_LE(field(s, "y"), 544.0);
  }
  const json corner = ship(pass_at(run, 250));
  EXPECT_EQ(field(corner, "x"), 0.0);
  EXPECT_EQ(field(corner, "y"), 0.0);
  EXPECT_EQ(field(corner, "vx"), -10.0);  // the clamp leaves the velocity alone
  EXPECT_EQ(field(corner, "vy"), -10.0);
  EXPECT_EQ(field(ship(pass_at(run, 250 + 543)), "y"), 543.0);
  EXPECT_EQ(field(ship(pass_at(run, 250 + 544)), "y"), 544.0);
  EXPECT_EQ(field(ship(pass_at(run, 250 + 767)), "x"), 767.0);
  const json far = ship(pass_at(run, 1030));
  EXPECT_EQ(field(far, "x"), 768.0);
  EXPECT_EQ(field(far, "y"), 544.0);
  EXPECT_EQ(field(far, "vx"), 10.0);
  EXPECT_EQ(field(far, "vy"), 10.0);
}

TEST(Gameplay1Player, HeldFireKeyLatchesThenChargesAndReleaseEndsTheChargeOnePassLater) {
  constexpr int N = 10;        // Space down from here
  constexpr int RELEASE = 40;  // and up from here
  const auto run = run_game(
      {.args = {"--frames", "45"}, .input_script = "10 SPACE\n40\n", .level = EMPTY_LEVEL});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  auto latch = [&](int pass) { return pass_at(run, pass)["key_latch"][10].get<int>(); };
  auto timer = [&](int pass) { return global(pass_at(run, pass), "charge_timer"); };
  auto ready = [&](int pass) { return global(pass_at(run, pass), "charge_ready"); };
  auto ship_at = [&](int pass) { return ship(pass_at(run, pass)); };
  EXPECT_EQ(latch(N - 1), 0);
  EXPECT_EQ(latch(N), 1);      // pressed
  EXPECT_EQ(latch(N + 1), 2);  // held
  EXPECT_EQ(timer(N + 1), 0);
  for (int pass = N + 2; pass <= N + 21; ++pass) {
    EXPECT_EQ(timer(pass), pass - (N + 1)) << "pass " << pass;
    EXPECT_EQ(ready(pass), 0) << "pass " << pass;
    EXPECT_EQ(field(ship_at(pass), "anim_mode"), 0) << "pass " << pass;
  }
  EXPECT_EQ(ready(N + 22), 1);
  EXPECT_EQ(timer(N + 22), 20);
  EXPECT_EQ(field(ship_at(N + 22), "anim_mode"), 1);
  EXPECT_EQ(field(ship_at(N + 22), "frame_first"), 1);
  EXPECT_EQ(field(ship_at(N + 22), "frame_last"), 3);
  bool animated = false;  // frames 1..3 show while charged
  for (int pass = N + 22; pass < RELEASE; ++pass) animated |= field(ship_at(pass), "frame") != 1;
  EXPECT_TRUE(animated);
  EXPECT_EQ(latch(RELEASE), 0);
  EXPECT_EQ(ready(RELEASE), 1);  // the charge step ran before the latch saw the release
  EXPECT_EQ(ready(RELEASE + 1), 0);
  EXPECT_EQ(timer(RELEASE + 1), 0);
  EXPECT_EQ(field(ship_at(RELEASE + 1), "anim_mode"), 0);
  EXPECT_EQ(field(ship_at(RELEASE + 1), "frame"), 1);
}

}  // namespace
