// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Enemy fire in the running game: an aimed shooter hitting the ship, a homing drone chasing
// it, and shots in all eight directions, each on a small level made here.
#include <gtest/gtest.h>

#include <cmath>

#include "e2e/gameplay2_scenes.h"

namespace {

using namespace gameplay2_e2e;
using e2e::run_game;

TEST(Gameplay2EnemyFire, AimedShooterHitsTheShip) {
  Enemy turret{.behaviour = 1, .fire_interval = 40, .shot_speed = 30, .power = 7};
  const auto run =
      run_game({.args = {"--frames", "400", "--seed", "1"}, .level = level({cell(1, 8, turret)})});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ASSERT_EQ(run.trace.size(), 400u);

  // Ticked from pass 65, it fires on its 41st tick from x = 779.5, y = 224: the shot starts
  // at the corner facing the ship, (771.5, 256) rounded halves to even.
  const auto before = live_where(pass_at(run, 104), with("frame", 1001));
  ASSERT_TRUE(before.empty());
  const auto fired = live_where(pass_at(run, 105), with("frame", 1001));
  ASSERT_EQ(fired.size(), 1u);
  const auto& shot = fired[0];
  EXPECT_EQ(field(shot, "kind"), 3);
  EXPECT_EQ(field(shot, "x"), 772.0);
  EXPECT_EQ(field(shot, "y"), 256.0);
  EXPECT_EQ(field(shot, "damage"), 7);
  EXPECT_EQ(field(shot, "radius"), 4);
  EXPECT_NEAR(std::hypot(field(shot, "vx"), field(shot, "vy")), 30.0, 1e-3);
  const double aim = std::atan2(266.0 - 256.0, 116.0 - 772.0);  // at the ship's centre
  EXPECT_NEAR(std::atan2(field(shot, "vy"), field(shot, "vx")), aim, 1e-4);

  // The first hit: 7 hit points off the ship, the shot spent, a spark on the ship, cue 2.
  int hit = 0;
  for (int p = 106; p <= 400 && !hit; ++p)
    if (field(e2e::live_slot(pass_at(run, p), SHIP_SLOT), "hp") < 100) hit = p;
  ASSERT_NE(hit, 0) << "the ship was never hit";
  const auto& pass = pass_at(run, hit);
  EXPECT_EQ(field(e2e::live_slot(pass, SHIP_SLOT), "hp"), 93);
  EXPECT_TRUE(sounded(pass, 2));
  EXPECT_TRUE(e2e::live_slot(pass, static_cast<int>(shot[0])).is_null() ||
              field(e2e::live_slot(pass, static_cast<int>(shot[0])), "frame") != 1001);
  const auto sparks = live_where(pass, both(with("frame_first", 1008), with("x", 112.0)));
  ASSERT_EQ(sparks.size(), 1u);
  EXPECT_EQ(field(sparks[0], "y"), 262.0);
}

TEST(Gameplay2EnemyFire, HomingDroneChasesTheShip) {
  Enemy drone{.kind = 2, .frame = 40, .radius = 12, .damage = 5, .behaviour = 2, .shot_speed = 40};
  // The ship climbs, then dives: the drone re-aims at it every pass.
  const auto run = run_game({.args = {"--frames", "400", "--seed", "1"},
                             .input_script = "1 W\n100 S\n",
                             .level = level({cell(1, 3, drone)})});
  ASSERT_EQ(run.exit_code, 0) << run.err;

  const int slot = static_cast<int>(live_where(pass_at(run, 64), with("frame_first", 40)).at(0)[0]);
  int checked = 0;
  double first_distance = 0, last_distance = 0;
  bool fell = false;
  for (int p = 65; p <= 400; ++p) {
    const auto& pass = pass_at(run, p);
    const auto ship = e2e::live_slot(pass, SHIP_SLOT);
    const auto homer = e2e::live_slot(pass, slot);
    if (ship.is_null() || homer.is_null()) break;
    const double dx = centre(field(ship, "x")) - centre(field(homer, "x"));
    const double dy = centre(field(ship, "y")) - centre(field(homer, "y"));
    const double angle = std::atan2(dy, dx);
    ASSERT_NEAR(field(homer, "vx"), 40.0 * std::cos(angle), 1e-3) << "pass " << p;
    ASSERT_NEAR(field(homer, "vy"), 40.0 * std::sin(angle), 1e-3) << "pass " << p;
    fell = fell || field(homer, "vy") > 1.0;
    last_distance = std::hypot(dx, dy);
    if (checked++ == 0) first_distance = last_distance;
  }
  EXPECT_GT(checked, 100);
  EXPECT_LT(last_distance, first_distance / 10);
  EXPECT_TRUE(fell);  // it came down from row 3 toward the ship
  // It caught the ship: both are worn down by each other's blows.
  const auto& end = pass_at(run, static_cast<int>(run.trace.size()));
  const auto ship = e2e::live_slot(end, SHIP_SLOT);
  EXPECT_TRUE(ship.is_null() || field(ship, "hp") < 100);
}

TEST(Gameplay2EnemyFire, ShotsInAllEightDirections) {
  // Behaviours 4..11 on rows 1, 3, ... 15, each with its own power to tell the shots apart.
  std::vector<e2e::LevelCell> cells;
  for (int b = 4; b <= 11; ++b) {
    cells.push_back(cell(1, 2 * (b - 4) + 1,
                         Enemy{.vx = -45,
                               .radius = 10,
                               .behaviour = b,
                               .fire_interval = 60,
                               .shot_speed = 2,
                               .power = 10 + b,
                               .shot_frame = 1002}));
  }
  const auto run = run_game({.args = {"--frames", "126", "--seed", "1"}, .level = level(cells)});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(live_where(pass_at(run, 124), with("kind", 3)).empty());

  struct Expect {
    double ox, oy, vx, vy;
  };
  const Expect table[] = {{-8, -8, -25, -20}, {12, -8, -5, -20}, {32, -8, 15, -20},
                          {32, 12, 15, 0},    {32, 32, 15, 20},  {12, 32, -5, 20},
                          {-8, 32, -25, 20},  {-8, 12, -25, 0}};
  const auto& fired = pass_at(run, 125);  // 61st tick, 305 pixels in: x = 495
  const auto& next = pass_at(run, 126);
  for (int b = 4; b <= 11; ++b) {
    SCOPED_TRACE(b);
    const auto shooters = live_where(fired, with("behaviour", b));
    ASSERT_EQ(shooters.size(), 1u);
    const double x = field(shooters[0], "x");
    const double y = field(shooters[0], "y");
    EXPECT_EQ(x, 495.0);
    const auto shots = live_where(fired, both(with("kind", 3), with("damage", 10 + b)));
    ASSERT_EQ(shots.size(), 1u);
    const Expect& e = table[b - 4];
    EXPECT_EQ(field(shots[0], "x"), x + e.ox);
    EXPECT_EQ(field(shots[0], "y"), y + e.oy);
    EXPECT_EQ(field(shots[0], "vx"), e.vx);
    EXPECT_EQ(field(shots[0], "vy"), e.vy);
    EXPECT_EQ(field(shots[0], "frame"), 1002);
    // One pass later it has moved by its velocity, in tenths of a pixel.
    const auto moved = e2e::live_slot(next, static_cast<int>(shots[0][0]));
    ASSERT_FALSE(moved.is_null());
    EXPECT_EQ(field(moved, "x"), x + e.ox + e.vx / 10);
    EXPECT_EQ(field(moved, "y"), y + e.oy + e.vy / 10);
  }
}

}  // namespace
