// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Enemy fire: the fire timers, aimed shots, homing courses and the eight directional shots.
#include "gameplay/enemy_fire.h"

#include <gtest/gtest.h>

#include "gameplay/fresh_game.h"

#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

#include "world/entity_table.h"
#include "world/player_stats.h"

namespace {

using namespace world;
using gameplay::update_enemy_fire;

// Wipes the slot before filling it, so nothing from start-up or an earlier entity remains. The
// returned reference points into the game's own table, so a test sees later changes through it,
// but it must not outlive the game. The power of 7 and shot frame of 1005 are the values the
// directional tests expect back on the shot.
Entity& place_shooter(Game& game, int slot, uint16_t behaviour, float x, float y,
                      uint16_t shot_speed, uint16_t fire_interval = 0, uint16_t fire_timer = 0) {
  Entity& e = game.entity_table[slot];
  e = Entity{};
  e.kind = KIND_STRIKER;
  e.layer = LAYER_FRONT;
  e.x = x;
  e.y = y;
  e.behaviour = behaviour;
  e.shot_speed = shot_speed;
  e.fire_interval = fire_interval;
  e.fire_timer = fire_timer;
  e.power = 7;
  e.shot_frame = 1005;
  return e;
}

// Returns pointers into the table in slot order, valid while the game lives. Shooters are
// strikers, so they are not counted.
std::vector<const Entity*> shots(const Game& game) {
  std::vector<const Entity*> found;
  for (const Entity& e : game.entity_table)
    if (e.kind == KIND_PROJECTILE) found.push_back(&e);
  return found;
}

// ---- the fire timer -----------------------------------------------------------------------

TEST(FireTimer, IntervalZeroFiresOnEveryFrame) {
  for (uint16_t behaviour : {1, 4, 11}) {
    SCOPED_TRACE(behaviour);
    auto game = fresh_game();
    const Entity& shooter = place_shooter(*game, 10, behaviour, 400, 300, 3, 0, 0);
    for (int frame = 1; frame <= 3; ++frame) {
      update_enemy_fire(*game);
      // Nothing here moves or frees a shot, so the ones from earlier frames stay in the table and
      // the count equals the number of frames run.
      EXPECT_EQ(shots(*game).size(), static_cast<size_t>(frame));
      EXPECT_EQ(shooter.fire_timer, 0);
    }
    EXPECT_EQ(game->shooter_index, 10);
  }
}

TEST(FireTimer, IntervalFiveFromZeroFiresOnTheSixthTickThenEverySixth) {
  for (uint16_t behaviour : {1, 7}) {
    SCOPED_TRACE(behaviour);
    auto game = fresh_game();
    place_shooter(*game, 10, behaviour, 400, 300, 3, 5, 0);
    // The timer is compared before it is raised. Ticks 1 to 5 take it from 0 to 5, and tick 6
    // finds it equal to the interval, fires and puts it back to 0. The period is therefore the
    // interval plus one.
    std::vector<int> firing_ticks;
    for (int tick = 1; tick <= 18; ++tick) {
      const size_t before = shots(*game).size();
      update_enemy_fire(*game);
      if (shots(*game).size() > before) firing_ticks.push_back(tick);
    }
    EXPECT_EQ(firing_ticks, (std::vector<int>{6, 12, 18}));
  }
}

TEST(FireTimer, StartingAboveTheIntervalWaitsForTheWrap) {
  auto game = fresh_game();
  const Entity& shooter = place_shooter(*game, 10, 1, 400, 300, 3, 5, 10);
  // The timer must equal the interval to fire, so 10 against 5 does not count as overdue. It
  // climbs 65525 steps to 65535, the top of its 16 bits, takes one more tick to wrap to 0, five to
  // reach 5, and fires on the next: 65525 + 1 + 5 + 1 = 65532.
  for (int tick = 1; tick <= 65525; ++tick) update_enemy_fire(*game);
  EXPECT_EQ(shooter.fire_timer, 65535);
  update_enemy_fire(*game);
  EXPECT_EQ(shooter.fire_timer, 0);  // wrapped, not fired
  for (int tick = 1; tick <= 5; ++tick) update_enemy_fire(*game);
  EXPECT_EQ(shooter.fire_timer, 5);
  EXPECT_TRUE(shots(*game).empty());
  update_enemy_fire(*game);  // tick 65532
  EXPECT_EQ(shots(*game).size(), 1u);
  EXPECT_EQ(shooter.fire_timer, 0);
}

TEST(FireTimer, OtherBehavioursNeitherFireNorTickNorSteer) {
  for (uint16_t behaviour : {0, 3, 12, 200, 65535}) {
    SCOPED_TRACE(behaviour);
    auto game = fresh_game();
    // The timer already equals the interval, so a behaviour wrongly treated as a shooter would
    // fire on this very call. The velocity set below would likewise show any steering.
    Entity& e = place_shooter(*game, 10, behaviour, 400, 300, 3, 4, 4);
    e.vx = 7.0f;
    e.vy = -2.0f;
    update_enemy_fire(*game);
    EXPECT_EQ(e.fire_timer, 4);
    EXPECT_EQ(e.vx, 7.0f);
    EXPECT_EQ(e.vy, -2.0f);
    EXPECT_TRUE(shots(*game).empty());
  }
}

TEST(FireTimer, FreeSlotIsNeverTicked) {
  auto game = fresh_game();
  Entity& e = place_shooter(*game, 10, 1, 400, 300, 3, 0, 0);
  // Clearing the kind alone frees a slot. Behaviour and timer still describe a shooter due to
  // fire, so the kind has to be checked first.
  e.kind = KIND_FREE;
  update_enemy_fire(*game);
  EXPECT_TRUE(shots(*game).empty());
}

TEST(FireTimer, ShipSlotIsNeverTickedButSlot1023Is) {
  auto game = fresh_game();
  Entity& ship = game->entity_table[PLAYER_SLOT];
  ship.behaviour = 1;  // ready to fire every frame, were it ticked
  ship.shot_speed = 30;
  update_enemy_fire(*game);
  EXPECT_TRUE(shots(*game).empty());
  EXPECT_EQ(ship.fire_timer, 0);

  // Behaviour 2 steers instead of firing. Aimed at itself the ship would have coinciding centres,
  // which steer right at full shot speed, so a vx still at 0 shows the slot was skipped.
  ship.behaviour = 2;
  ship.shot_speed = 50;
  update_enemy_fire(*game);
  EXPECT_EQ(ship.vx, 0.0f);

  place_shooter(*game, LAST_ENEMY_SLOT, 7, 400, 300, 3, 0, 0);
  update_enemy_fire(*game);
  EXPECT_EQ(shots(*game).size(), 1u);
}

TEST(FireTimer, FullTableDropsTheShotAndStillResetsTheTimer) {
  auto game = fresh_game();
  // Occupies each slot a shot could take. Slot 10 is then overwritten by the shooter, which leaves
  // the table just as full.
  for (int slot = 1; slot < PLAYER_SLOT; ++slot) game->entity_table[slot].kind = KIND_EFFECT;
  const Entity& shooter = place_shooter(*game, 10, 1, 400, 300, 3, 2, 2);
  update_enemy_fire(*game);
  EXPECT_TRUE(shots(*game).empty());
  // The reset does not depend on the shot finding a slot, so a dropped shot costs a whole interval
  // rather than being retried on the next frame.
  EXPECT_EQ(shooter.fire_timer, 0);
}

// ---- the aimed shot -----------------------------------------------------------------------

struct AimCase {
  // Also becomes the suffix of the test's name, so it must be unique and made of characters
  // GoogleTest accepts there.
  const char* name;
  float ship_x, ship_y;
  float shooter_x, shooter_y;
  float shot_x, shot_y;  // the spawn point, rounded halves to even
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// AimCase. Failures then show the case name instead of raw bytes.
void PrintTo(const AimCase& c, std::ostream* os) { *os << c.name; }

class AimedShot : public testing::TestWithParam<AimCase> {};

TEST_P(AimedShot, StartsAtTheCornerFacingTheShipAndFliesAtItsCentre) {
  const AimCase& c = GetParam();
  auto game = fresh_game();
  Entity& ship = game->entity_table[PLAYER_SLOT];
  ship.x = c.ship_x;
  ship.y = c.ship_y;
  // An aimed shot's speed is the length of its velocity, and movement adds a tenth of the velocity
  // per frame, so 30 here means 3 pixels a frame. The directional shots take the pixel count
  // itself.
  place_shooter(*game, 10, 1, c.shooter_x, c.shooter_y, 30);
  update_enemy_fire(*game);

  const auto fired = shots(*game);
  ASSERT_EQ(fired.size(), 1u);
  const Entity& shot = *fired[0];
  EXPECT_EQ(shot.x, c.shot_x);
  EXPECT_EQ(shot.y, c.shot_y);
  // The ship's centre, rounded halves to even, is the aim point.
  const double aim_x = std::nearbyint(c.ship_x + 16.0) - c.shot_x;
  // The angle is taken from the shot's rounded start, not from the shooter's centre; with the two
  // corner offsets those would give different courses.
  const double aim_y = std::nearbyint(c.ship_y + 16.0) - c.shot_y;
  const double angle = std::atan2(aim_y, aim_x);
  EXPECT_NEAR(shot.vx, 30.0 * std::cos(angle), 1e-4);
  EXPECT_NEAR(shot.vy, 30.0 * std::sin(angle), 1e-4);
  EXPECT_NEAR(std::hypot(shot.vx, shot.vy), 30.0, 1e-4);
}

// In these cases the shot starts 32 past the shooter's corner on an axis where the ship is level
// or further on, and 8 before it where the ship lies behind. Rounding comes after the offset:
// 100.5 + 32 = 132.5 gives 132, 101.5 + 32 = 133.5 gives 134, and 300.5 - 8 = 292.5 gives 292.
INSTANTIATE_TEST_SUITE_P(
    Cases, AimedShot,
    testing::Values(
        AimCase{"AtTheShipsExactPositionFiresFromLowerRight", 100, 250, 100, 250, 132, 282},
        AimCase{"RightOfAndBelowTheShipFiresFromUpperLeft", 100, 250, 300, 400, 292, 392},
        AimCase{"LeftOfAndAboveTheShipFiresFromLowerRight", 300, 400, 20, 30, 52, 62},
        AimCase{"At100_5FiresFrom132", 200, 250, 100.5f, 250, 132, 282},
        AimCase{"At101_5FiresFrom134", 200, 250, 101.5f, 250, 134, 282},
        AimCase{"At300_5FiresFrom292", 100, 250, 300.5f, 400.5f, 292, 392},
        AimCase{"ShipAtAHalfIsAimedAtItsEvenCentre", 100.5f, 250.5f, 300, 400, 292, 392}),
    [](const testing::TestParamInfo<AimCase>& info) { return std::string(info.param.name); });

TEST(AimedShotFlight, LevelWithTheShipGoesStraightRightAtShotSpeed) {
  auto game = fresh_game();                 // ship centre (116, 266)
  place_shooter(*game, 10, 1, 0, 234, 30);  // shot starts at (32, 266)
  update_enemy_fire(*game);
  const Entity& shot = *shots(*game).at(0);
  EXPECT_EQ(shot.vx, 30.0f);
  EXPECT_EQ(shot.vy, 0.0f);
}

TEST(AimedShotFlight, ShotCarriesTheShootersPowerAsSignedDamageAndItsSprite) {
  struct Case {
    uint16_t power;
    int16_t damage;
  };
  // The 16 bits of power are reread as signed: 65535 becomes -1, and 40000 becomes 40000 - 65536 =
  // -25536.
  for (const Case& c : {Case{7, 7}, Case{0, 0}, Case{65535, -1}, Case{40000, -25536}}) {
    SCOPED_TRACE(c.power);
    auto game = fresh_game();
    Entity& shooter = place_shooter(*game, 10, 1, 400, 300, 30);
    shooter.power = c.power;
    shooter.shot_frame = 1002;
    update_enemy_fire(*game);
    const Entity& shot = *shots(*game).at(0);
    EXPECT_EQ(shot.damage, c.damage);
    EXPECT_EQ(shot.power, 0);
    EXPECT_EQ(shot.frame, 1002);
    EXPECT_EQ(shot.frame_first, 0);
    EXPECT_EQ(shot.anim_mode, 0);
    EXPECT_EQ(shot.layer, 2);
    EXPECT_EQ(shot.radius, 4);
    EXPECT_EQ(shot.hp, 1);
    EXPECT_EQ(shot.behaviour, 0);
  }
}

// A shooter flung far to the left by a huge speed has its centre rounded to INT_MIN; the ship
// is still to its right, so the shot flies right, not off the other way by a wrapped difference.
TEST(AimedShotFlight, ShooterFarToTheLeftStillAimsRight) {
  for (const float x : {-3.0e9f, -1.0e12f}) {
    SCOPED_TRACE(x);
    auto game = fresh_game();  // ship centre (116, 266)
    // With y at 234 the shot starts at 234 + 32 = 266, level with the ship's centre, so the whole
    // speed should go into vx.
    place_shooter(*game, 10, 1, x, 234, 30);
    update_enemy_fire(*game);
    const Entity& shot = *shots(*game).at(0);
    EXPECT_NEAR(shot.vx, 30.0f, 1e-3);
    EXPECT_NEAR(shot.vy, 0.0f, 1e-3);
  }
}

// ---- the homing course --------------------------------------------------------------------

TEST(Homing, CoincidingCentresSteerRightAtShotSpeed) {
  auto game = fresh_game();
  // Both differences are 0, which counts as angle 0, giving (25, 0) and not a standstill.
  Entity& drone = place_shooter(*game, 10, 2, 100, 250, 25, 0, 3);
  update_enemy_fire(*game);
  EXPECT_EQ(drone.vx, 25.0f);
  EXPECT_EQ(drone.vy, 0.0f);
  EXPECT_EQ(drone.fire_timer, 3);  // no timer
  EXPECT_TRUE(shots(*game).empty());
}

TEST(Homing, ReaimsAtTheShipsCentreEveryFrame) {
  auto game = fresh_game();
  Entity& drone = place_shooter(*game, 10, 2, 100, 350, 25);  // straight below the ship
  update_enemy_fire(*game);
  EXPECT_NEAR(drone.vx, 0.0f, 1e-5);
  EXPECT_EQ(drone.vy, -25.0f);

  Entity& ship = game->entity_table[PLAYER_SLOT];
  // Nothing moves the drone between the two calls, so its course must come from the ship's new
  // place and not from the velocity it already had.
  ship.x = 400;  // now to the drone's right, 300 across and 100 up
  update_enemy_fire(*game);
  const double angle = std::atan2(-100.0, 300.0);
  EXPECT_NEAR(drone.vx, 25.0 * std::cos(angle), 1e-4);
  EXPECT_NEAR(drone.vy, 25.0 * std::sin(angle), 1e-4);
}

TEST(Homing, DroneFarAboveAndLeftStillTurnsTowardTheShip) {
  auto game = fresh_game();
  Entity& drone = place_shooter(*game, 10, 2, -5.0e9f, -5.0e9f, 25);  // both centres at INT_MIN
  update_enemy_fire(*game);
  // The sums exceed the largest 32-bit integer, so the differences need a wider type. They are
  // nearly equal, so the course is close to 45 degrees.
  const double angle = std::atan2(266.0 + 2147483648.0, 116.0 + 2147483648.0);  // down-right
  EXPECT_NEAR(drone.vx, 25.0 * std::cos(angle), 1e-3);
  EXPECT_NEAR(drone.vy, 25.0 * std::sin(angle), 1e-3);
}

// ---- the eight directions -----------------------------------------------------------------

struct DirectionCase {
  uint16_t behaviour;
  float x, y;  // start point for a shooter at (400.25, 300.75): never rounded
  // y grows downwards, so sy = -1 means up.
  int sx, sy;  // sign of each velocity axis
};

void PrintTo(const DirectionCase& c, std::ostream* os) { *os << "behaviour " << c.behaviour; }

class DirectionalShot : public testing::TestWithParam<DirectionCase> {};

TEST_P(DirectionalShot, StartsBesideTheShooterAndMovesShotSpeedPixelsWithTheDrift) {
  const DirectionCase& c = GetParam();
  for (uint16_t speed : {0, 3}) {
    SCOPED_TRACE(speed);
    auto game = fresh_game();
    place_shooter(*game, 10, c.behaviour, 400.25f, 300.75f, speed);
    update_enemy_fire(*game);
    const auto fired = shots(*game);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0]->x, c.x);
    EXPECT_EQ(fired[0]->y, c.y);
    // Velocity is in tenths of a pixel per frame, and a drift of -5 is added on x alone. At speed
    // 3 a shot to the right gets 30 - 5 = 25, one to the left -35, and a vertical one -5. At speed
    // 0 the drift is all that remains.
    EXPECT_EQ(fired[0]->vx, static_cast<float>(10 * speed * c.sx - 5));
    EXPECT_EQ(fired[0]->vy, static_cast<float>(10 * speed * c.sy));
    // -0 compares equal to 0, so the comparison above cannot tell them apart. Speed 0 with an
    // upward direction is where a negated float would give -0.
    if (fired[0]->vy == 0.0f) {
      EXPECT_FALSE(std::signbit(fired[0]->vy));  // +0, never -0
    }
    EXPECT_EQ(fired[0]->damage, 7);
    EXPECT_EQ(fired[0]->frame, 1005);
  }
}

// The behaviours run clockwise from the upper left. Each axis starts 8 before the shooter's
// corner, 12 past it or 32 past it: 400.25 gives 392.25, 412.25 or 432.25. Quarters are exact in
// float, so exact comparison works.
INSTANTIATE_TEST_SUITE_P(Cases, DirectionalShot,
                         testing::Values(DirectionCase{4, 392.25f, 292.75f, -1, -1},
                                         DirectionCase{5, 412.25f, 292.75f, 0, -1},
                                         DirectionCase{6, 432.25f, 292.75f, 1, -1},
                                         DirectionCase{7, 432.25f, 312.75f, 1, 0},
                                         DirectionCase{8, 432.25f, 332.75f, 1, 1},
                                         DirectionCase{9, 412.25f, 332.75f, 0, 1},
                                         DirectionCase{10, 392.25f, 332.75f, -1, 1},
                                         DirectionCase{11, 392.25f, 312.75f, -1, 0}));

}  // namespace
