// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Exhaust, stars and culling in the real binary: the first puff on the fifth pass, stars on the
// seeded draws of one, entities cleared just beyond the playfield's bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

#include "e2e/gameplay1_trace.h"

namespace {

using namespace gameplay1_e2e;
using e2e::LevelCell;
using e2e::run_game;

constexpr int KIND_TARGET = 4;
constexpr int KIND_EFFECT = 5;
constexpr int PUFF_SPRITE = 1012;

// Stars share the puffs' kind, so the first sprite is what tells them apart.
std::vector<json> puffs(const json& pass) {
  return live_where(pass, [](const json& e) { return field(e, "frame_first") == PUFF_SPRITE; });
}

TEST(Gameplay1Ambient, FirstPuffOnTheFifthPassAtTheShipsTailThenEveryFifth) {
  const auto run = run_game({.args = {"--frames", "16"}, .input_script = "", .level = EMPTY_LEVEL});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  for (int pass = 1; pass <= 16; ++pass) {
    EXPECT_EQ(global(pass_at(run, pass), "exhaust_counter"), pass % 5) << "pass " << pass;
    // Integer division counts the puffs so far: pass 14 expects 2, with the counter at 4. This
    // holds only while no puff has gone, hence the short run.
    EXPECT_EQ(puffs(pass_at(run, pass)).size(), static_cast<size_t>(pass / 5)) << "pass " << pass;
  }
  const json puff = puffs(pass_at(run, 5))[0];
  EXPECT_EQ(field(puff, "kind"), KIND_EFFECT);
  EXPECT_EQ(field(puff, "layer"), 0);
  EXPECT_EQ(field(puff, "x"), 100.0);
  EXPECT_EQ(field(puff, "y"), 261.0);
  EXPECT_EQ(field(puff, "vx"), -30.0);
  EXPECT_EQ(field(puff, "frame_last"), 1017);
  EXPECT_EQ(field(puff, "anim_mode"), 5);
  // Velocities are in tenths of a pixel, so -30 takes the puff from 100 to 97. It still stood at
  // its starting place at the end of the pass that made it.
  EXPECT_EQ(field(puffs(pass_at(run, 6))[0], "x"), 97.0);
}

// The seeded draws the game takes, one star draw pair per pass: value = min + draw % range.
struct Star {
  int r2;
  double y;
};
// Repeats the game's draws from the same seed, in the same order. One draw more or less would
// shift all later ones, so the order of the calls matters as much as their ranges.
std::map<int, Star> expected_stars(uint32_t seed, int passes) {
  std::mt19937 draws(seed);
  auto between = [&draws](int min, int max) {
    // Both ends are included: for 1 to 50 the range is 50, and a draw of 149 gives 1 + 149 % 50 =
    // 50.
    return min + static_cast<int>(draws() % static_cast<uint32_t>(max - min + 1));
  };
  std::map<int, Star> stars;
  for (int pass = 1; pass <= passes; ++pass) {
    const int r1 = between(1, 50);
    // Drawn on every pass, even when no star comes of it; only the height below is drawn on
    // condition.
    const int r2 = between(5, 10);
    if (r1 == 1) stars[pass] = Star{r2, static_cast<double>(between(0, 576))};
  }
  return stars;
}

TEST(Gameplay1Ambient, StarsEnterOnlyOnADrawOfOneWithTheClassOfTheSecondDraw) {
  constexpr uint32_t SEED = 20221;
  constexpr int PASSES = 1500;
  const auto run =
      run_game({.args = {"--frames", std::to_string(PASSES), "--seed", std::to_string(SEED)},
                .input_script = "",
                .level = EMPTY_LEVEL});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto stars = expected_stars(SEED, PASSES);
  // Keeps the comparison from passing on next to nothing: at one chance in 50, about 30 stars are
  // due in 1500 passes.
  ASSERT_GT(stars.size(), 10u);
  struct Class {
    double vx, frame_first, frame_last, frame_delay, anim_mode;
  };
  // Keyed by the second draw, 5 to 10, so `at` finds an entry for each. Draws 5 and 6 give the
  // same star.
  const std::map<int, Class> classes = {
      {5, {-2, 1020, 1023, 5, 1}}, {6, {-2, 1020, 1023, 5, 1}},   {7, {-10, 0, 0, 0, 0}},
      {8, {-7, 1024, 1027, 7, 1}}, {9, {-14, 1028, 1031, 10, 1}}, {10, {-21, 1032, 1035, 15, 1}},
  };
  for (int pass = 1; pass <= PASSES; ++pass) {
    const auto arrivals = live_where(pass_at(run, pass), [](const json& e) {
      // Every class moves left, so a star is at exactly 800 only on the pass it enters; even the
      // slowest is at 799.8 one pass later. Puffs start at the ship and do not match.
      return field(e, "kind") == KIND_EFFECT && field(e, "x") == 800.0;
    });
    const auto star = stars.find(pass);
    // An ASSERT, because the code below takes arrivals[0].
    ASSERT_EQ(arrivals.size(), star == stars.end() ? 0u : 1u) << "pass " << pass;
    if (star == stars.end()) continue;
    const json& e = arrivals[0];
    const Class& c = classes.at(star->second.r2);
    EXPECT_EQ(field(e, "y"), star->second.y) << "pass " << pass;
    EXPECT_EQ(field(e, "layer"), 0);
    EXPECT_EQ(field(e, "vx"), c.vx) << "pass " << pass << " r2 " << star->second.r2;
    EXPECT_EQ(field(e, "frame_first"), c.frame_first) << "pass " << pass;
    EXPECT_EQ(field(e, "frame_last"), c.frame_last) << "pass " << pass;
    EXPECT_EQ(field(e, "frame_delay"), c.frame_delay) << "pass " << pass;
    EXPECT_EQ(field(e, "anim_mode"), c.anim_mode) << "pass " << pass;
  }
}

// A target that fires nothing, marked by its hp.
LevelCell target(int row, int vx, int hp) {
  // Values in table order: vx is the fifth and hp the eighteenth and last given, and level_file
  // fills the rest with 0.
  return LevelCell{1, row, {KIND_TARGET, 1, 0, 0, vx, 0, 36, 36, 36, 0, 0, 0, 0, 0, 0, 0, 4, hp}};
}

// Finds a target by its mark whatever slot it took, and gives null once it has been cleared.
json with_hp(const json& pass, int hp) {
  const auto found = live_where(pass, [hp](const json& e) {
    return field(e, "kind") == KIND_TARGET && field(e, "hp") == hp;
  });
  return found.empty() ? json(nullptr) : found[0];
}

TEST(Gameplay1Ambient, EntitiesBeyondTheBoundsAreClearedAndTheBoundsThemselvesSurvive) {
  // Both enter at x = 800 on pass 64: one moves half a pixel right, one 32 pixels left a pass.
  constexpr int RIGHTWARD = 1, LEFTWARD = 2;
  // The scroll takes 5 off a cell's vx, so 10 becomes 5, half a pixel a pass, and -315 becomes
  // -320, 32 pixels a pass. The second target then needs 26 passes from 800 to -32, which is pass
  // 90. Steps of 32 make it land exactly on the left bound.
  const auto run = run_game(
      {.args = {"--frames", "92"},
       .input_script = "",
       .level = e2e::level_file({target(1, 10, RIGHTWARD), target(18, -315, LEFTWARD)}, 1)});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(field(with_hp(pass_at(run, 64), RIGHTWARD), "x"), 800.0);  // on the bound: kept
  EXPECT_TRUE(with_hp(pass_at(run, 65), RIGHTWARD).is_null());         // 800.5: cleared
  EXPECT_EQ(field(with_hp(pass_at(run, 90), LEFTWARD), "x"), -32.0);   // on the bound: kept
  EXPECT_TRUE(with_hp(pass_at(run, 91), LEFTWARD).is_null());          // -64: cleared
}

}  // namespace
