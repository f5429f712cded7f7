// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The player's weapons in the real binary: a volley on a press once the reload has run out,
// refused presses lost, three bombs then none.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/gameplay1_trace.h"

namespace {

using namespace gameplay1_e2e;
using e2e::run_game;

// Each test plays a short scripted run of the game on the same level and then reads its trace, one
// JSON object per pass. Helpers pick projectiles by sprite, look up sounds and list the passes in
// which a shot appeared. The tests compare these with the scripted key presses, so pass numbers in
// scripts and checks must change together.
constexpr int KIND_PROJECTILE = 3;
constexpr int SHOT_SPRITE = 1000;
constexpr int BOMB_SPRITE = 1003;
constexpr int SOUND_VOLLEY = 4;
constexpr int SOUND_BOMB = 7;

// The entries are copies in live-list order, so callers check the size before indexing.
std::vector<json> projectiles(const json& pass, int sprite) {
  return live_where(pass, [sprite](const json& e) {
    return field(e, "kind") == KIND_PROJECTILE && field(e, "frame") == sprite;
  });
}

bool played(const json& pass, int sound) {
  const auto& sounds = pass["sounds"];
  return std::find(sounds.begin(), sounds.end(), sound) != sounds.end();
}

// Passes whose trace shows a new shot at the ship's right edge.
std::vector<int> volley_passes(const e2e::GameRun& run) {
  // This relies on the ship standing still. A new shot sits exactly at the edge, 100 + 32 = 132,
  // and is at 136 a pass later, so it is counted once.
  std::vector<int> passes;
  for (const json& pass : run.trace) {
    const double edge = field(ship(pass), "x") + 32.0;
    const auto fresh = live_where(pass, [edge](const json& e) {
      return field(e, "frame") == SHOT_SPRITE && field(e, "x") == edge;
    });
    if (!fresh.empty()) passes.push_back(pass["frame"].get<int>());
  }
  return passes;
}

TEST(Gameplay1Weapons, PressFiresAStraightShotAndAPressBefore50PassesIsLost) {
  // Pressed in pass 5; again in pass 54 (49 passes on: refused, and lost while held); again
  // in pass 57.
  const auto run = run_game({.args = {"--frames", "60"},
                             .input_script = "5 SPACE\n6\n54 SPACE\n56\n57 SPACE\n",
                             .level = EMPTY_LEVEL});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The key pressed in pass 54 is still down in pass 55, when the reload reaches 0, yet nothing
  // fires: only the new press in 57 does, after the release in 56.
  EXPECT_EQ(volley_passes(run), (std::vector<int>{5, 57}));
  const auto first = projectiles(pass_at(run, 5), SHOT_SPRITE);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(field(first[0], "y"), 250.0);
  EXPECT_EQ(field(first[0], "vx"), 40.0);
  EXPECT_EQ(field(first[0], "vy"), 0.0);
  EXPECT_EQ(field(first[0], "damage"), 1);
  EXPECT_EQ(field(projectiles(pass_at(run, 6), SHOT_SPRITE)[0], "x"), 136.0);  // 4 px a pass
  EXPECT_TRUE(played(pass_at(run, 5), SOUND_VOLLEY));
  EXPECT_FALSE(played(pass_at(run, 54), SOUND_VOLLEY));
  EXPECT_EQ(global(pass_at(run, 5), "fire_cooldown"), 50);
  // Set to 50 in pass 5 and down one a pass: 50 - 49 = 1.
  EXPECT_EQ(global(pass_at(run, 54), "fire_cooldown"), 1);
  EXPECT_EQ(global(pass_at(run, 55), "fire_cooldown"), 0);
  EXPECT_EQ(global(pass_at(run, 57), "fire_cooldown"), 50);
}

TEST(Gameplay1Weapons, PressFiftyPassesAfterAVolleyFiresAgain) {
  const auto run = run_game(
      {.args = {"--frames", "60"}, .input_script = "5 SPACE\n6\n55 SPACE\n", .level = EMPTY_LEVEL});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Pass 55 is the earliest that can fire, one pass after the press refused in the test above.
  EXPECT_EQ(volley_passes(run), (std::vector<int>{5, 55}));
}

TEST(Gameplay1Weapons, ThreeBombsThenNone) {
  const auto run = run_game({.args = {"--frames", "10"},
                             .input_script = "2 E\n3\n4 E\n5\n6 E\n7\n8 E\n",
                             .level = EMPTY_LEVEL});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Presses in passes 2, 4 and 6 each take one bomb; the press in 8 finds none and must stay
  // silent.
  const int expected_count[] = {3, 2, 2, 1, 1, 0, 0, 0, 0, 0};
  for (int pass = 1; pass <= 10; ++pass) {
    EXPECT_EQ(pass_at(run, pass)["player_stats"]["bomb_count"], expected_count[pass - 1])
        << "pass " << pass;
    EXPECT_EQ(played(pass_at(run, pass), SOUND_BOMB), pass == 2 || pass == 4 || pass == 6)
        << "pass " << pass;
  }
  // Still three after the fourth press, so it dropped nothing.
  const auto bombs = projectiles(pass_at(run, 10), BOMB_SPRITE);
  ASSERT_EQ(bombs.size(), 3u);
  const auto newest = projectiles(pass_at(run, 6), BOMB_SPRITE);
  // Earlier bombs may still be live in pass 6, so the new one is found by its starting height, 35
  // below the ship's y.
  const auto just_dropped = std::find_if(
      newest.begin(), newest.end(), [](const json& b) { return field(b, "y") == 250.0 + 35.0; });
  ASSERT_NE(just_dropped, newest.end());
  EXPECT_EQ(field(*just_dropped, "x"), 110.0);
  EXPECT_EQ(field(*just_dropped, "vy"), 40.0);
  EXPECT_EQ(field(*just_dropped, "power"), 10000);
}

}  // namespace
