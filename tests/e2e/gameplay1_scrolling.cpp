// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Map columns entering in the real binary: the first on the 64th pass, one per 64 passes, the
// map played again from column 1 after column 512.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "e2e/gameplay1_trace.h"

namespace {

using namespace gameplay1_e2e;
using e2e::LevelCell;
using e2e::run_game;

constexpr int KIND_TARGET = 4;

// A target that fires nothing; vx is relative to the scrolled level, hp marks the cell.
LevelCell target(int column, int row, int vx, int hp) {
  //                          kind         layer x  y  vx  vy frame
  return LevelCell{
      column, row, {KIND_TARGET, 1, 0, 0, vx, 0, 36, 36, 36, 0, 0, 0, 0, 0, 0, 0, 14, hp}};
}

std::vector<json> targets(const json& pass) { return of_kind(pass, KIND_TARGET); }

TEST(Gameplay1Scrolling, FirstColumnEntersOnThe64thPassAtTheRightEdgeAtCellSpeedLessFive) {
  const auto run = run_game({.args = {"--frames", "66"},
                             .input_script = "",
                             .level = e2e::level_file({target(1, 5, 2, 7)}, 1)});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ASSERT_EQ(run.trace.size(), 66u);
  EXPECT_TRUE(targets(pass_at(run, 63)).empty());
  EXPECT_EQ(global(pass_at(run, 63), "map_column"), 0);
  const auto arrived = targets(pass_at(run, 64));
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(global(pass_at(run, 64), "map_column"), 1);
  EXPECT_EQ(global(pass_at(run, 64), "scroll_position"), 32.0);
  EXPECT_EQ(global(pass_at(run, 64), "next_column_at"), 64);
  EXPECT_EQ(field(arrived[0], "x"), 800.0);
  EXPECT_EQ(field(arrived[0], "y"), 128.0);  // row 5
  EXPECT_EQ(field(arrived[0], "vx"), -3.0);
  EXPECT_EQ(field(arrived[0], "hp"), 7);
  EXPECT_NEAR(field(targets(pass_at(run, 66))[0], "x"), 799.4, 1e-4);
}

TEST(Gameplay1Scrolling, OneColumnEvery64PassesEmptyOrNot) {
  // Columns 1 and 3 hold a target; column 2 is empty but still counts.
  const auto run = run_game({.args = {"--frames", "200"},
                             .input_script = "",
                             .level = e2e::level_file({target(1, 1, 5, 1), target(3, 9, 5, 3)})});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  for (int pass = 1; pass <= 200; ++pass) {
    EXPECT_EQ(global(pass_at(run, pass), "map_column"), pass / 64) << "pass " << pass;
    EXPECT_EQ(global(pass_at(run, pass), "next_column_at"), 32 * (pass / 64 + 1));
  }
  EXPECT_EQ(targets(pass_at(run, 191)).size(), 1u);
  const auto both = targets(pass_at(run, 192));
  ASSERT_EQ(both.size(), 2u);
  for (const json& t : both) {
    EXPECT_EQ(field(t, "x"), 800.0);  // vx 5 in the cell: keeps its place in the level
    EXPECT_EQ(field(t, "y"), field(t, "hp") == 3 ? 256.0 : 0.0);  // rows 9 and 1
  }
}

// 512 columns take 32,768 passes; the column spawned after the last is column 1 again.
TEST(Gameplay1Scrolling, AfterColumn512TheMapStartsAgainAtColumn1) {
  const int passes = 512 * 64 + 64;
  const auto run = run_game({.args = {"--frames", std::to_string(passes)},
                             .input_script = "",
                             .level = e2e::level_file({target(1, 1, 5, 1), target(512, 2, 5, 512)}),
                             .trace = false,
                             .dump = true});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const json& globals = run.dump["globals"];
  EXPECT_EQ(globals["map_column"], 1);
  EXPECT_EQ(globals["next_column_at"], 32 * 514);
  EXPECT_EQ(globals["scroll_position"], 32.0 * 513);
  // Targets standing still at the edge: column 1, column 512, then column 1 again.
  std::vector<int> spawned_hp;
  for (const json& entity : run.dump["entities"]) {
    if (entity[e2e::field_index("kind") - 1] == KIND_TARGET) {
      EXPECT_EQ(entity[e2e::field_index("x") - 1], 800.0);
      spawned_hp.push_back(entity[e2e::field_index("hp") - 1].get<int>());
    }
  }
  std::sort(spawned_hp.begin(), spawned_hp.end());
  EXPECT_EQ(spawned_hp, (std::vector<int>{1, 1, 512}));
}

}  // namespace
