// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Power-up capsules and the power-up bar: pickups with and without charge, the upgrades and
// their bounds, the selection cycle and the bar refresh.
#include "gameplay/powerups.h"

#include <gtest/gtest.h>

#include "gameplay/fresh_game.h"

#include <functional>
#include <memory>
#include <ostream>

#include "gameplay/collisions.h"
#include "world/entity_table.h"
#include "world/player_stats.h"

namespace {

using namespace world;
using gameplay::collect_capsule;
using gameplay::refresh_powerup_bar;
using gameplay::resolve_collisions;

// A capsule as the collision pass leaves it, dx pixels right of the ship's corner.
Entity& place_capsule(Game& game, int slot, float dx = 0.0f) {
  // The capsule is placed relative to the ship's present corner. Its radius of 15 and the ship's
  // 14 mean it touches while dx is under 29 either way: offsets of 0, 5 and -5 are picked up, 200
  // is out of reach.
  const Entity& ship = game.entity_table[PLAYER_SLOT];
  Entity& e = game.entity_table[slot];
  e = Entity{};
  e.kind = KIND_EFFECT;
  e.layer = LAYER_MIDDLE;
  e.x = ship.x + dx;
  e.y = ship.y;
  e.vx = -5.0f;
  e.behaviour = CAPSULE_BEHAVIOUR;
  e.frame = 51;
  e.frame_first = 51;
  e.frame_last = 53;
  e.frame_delay = 5;
  e.anim_mode = 1;
  e.radius = 15;
  e.hp = -1;
  return e;
}

// One frame's pickups and bar refresh, as the frame loop runs them.
void collisions_then_refresh(Game& game) {
  // The pickups come first because they may step the selection out of range; the refresh brings it
  // back and then updates the highlights. In the other order the bar would show a pickup one frame
  // late.
  resolve_collisions(game);
  refresh_powerup_bar(game);
}

void expect_bar_highlights(const Game& game, int32_t code) {
  for (int32_t c = POWERUP_SPEED; c >= POWERUP_BOMB; --c) {
    SCOPED_TRACE(c);
    // A bar item's slot is derived from its code, counting back from the ship: code 10 lies ten
    // slots below it and code 5 five below. Changing the codes therefore moves the items.
    const Entity& item = game.entity_table[PLAYER_SLOT - c];
    if (c == code) {
      EXPECT_EQ(item.anim_mode, 1);
    } else {
      EXPECT_EQ(item.anim_mode, 0);
      EXPECT_EQ(item.frame, item.frame_first);
    }
  }
}

// ---- the bar refresh ----------------------------------------------------------------------

TEST(PowerupBar, FirstRefreshSelectsSpeedAndStopsTheOtherItems) {
  auto game = fresh_game();
  for (int slot = PLAYER_SLOT - 10; slot <= PLAYER_SLOT - 5; ++slot)
    game->entity_table[slot].frame += 1;  // as if their animation had moved on
  refresh_powerup_bar(*game);
  EXPECT_EQ(game->player_stats.powerup_selected, POWERUP_SPEED);
  EXPECT_EQ(game->player_stats.powerup_shown, POWERUP_SPEED);
  expect_bar_highlights(*game, POWERUP_SPEED);
  // The selected item is set going from wherever it stands, here one frame past its first, while
  // the others are sent back to their first frame.
  EXPECT_EQ(game->entity_table[PLAYER_SLOT - POWERUP_SPEED].frame, 181);  // carries on
}

TEST(PowerupBar, UnchangedSelectionLeavesTheItemsAlone) {
  auto game = fresh_game();
  refresh_powerup_bar(*game);
  Entity& fire_rate = game->entity_table[PLAYER_SLOT - POWERUP_FIRE_RATE];
  // These values stand in for an animation under way. A refresh that ran again would reset this
  // unselected item to mode 0 and its first frame, so their survival shows that it does nothing
  // while the shown and selected codes agree.
  fire_rate.anim_mode = 4;
  fire_rate.frame = 185;
  refresh_powerup_bar(*game);
  EXPECT_EQ(fire_rate.anim_mode, 4);
  EXPECT_EQ(fire_rate.frame, 185);
}

TEST(PowerupBar, SelectionCycleAdvancesOnePickupPerFrameAndWrapsToSpeed) {
  auto game = fresh_game();
  refresh_powerup_bar(*game);
  // Each pickup lowers the code by one. From 5 it drops to 4, which the refresh in the same frame
  // turns back into 10, so no frame ends with a code that has no bar item.
  for (int32_t expected : {9, 8, 7, 6, 5, 10, 9}) {
    SCOPED_TRACE(expected);
    // Cue flags stay set until cleared, so without this the first pickup's cue would satisfy the
    // check in each later round.
    game->sound_cue_flags = SoundCueFlags{};
    place_capsule(*game, 1);
    collisions_then_refresh(*game);
    EXPECT_EQ(game->entity_table[1].kind, KIND_FREE);
    EXPECT_EQ(game->player_stats.powerup_selected, expected);
    EXPECT_EQ(game->player_stats.powerup_shown, expected);
    EXPECT_EQ(game->sound_cue_flags[SOUND_BONUS], 1);
    EXPECT_EQ(game->sound_cue_flags[SOUND_BONUS_UP], 0);
    expect_bar_highlights(*game, expected);
  }
  EXPECT_EQ(game->player_stats.ship_speed, 10);  // nothing applied without charge
  EXPECT_EQ(game->player_stats.bomb_count, 3);
}

// ---- pickups ------------------------------------------------------------------------------

TEST(Pickup, TwoUnchargedCapsulesInOneFrameDipBelowFiveThenWrapToSpeed) {
  auto game = fresh_game();
  game->player_stats.powerup_selected = POWERUP_BOMB;
  place_capsule(*game, 1);
  place_capsule(*game, 2, 5.0f);
  resolve_collisions(*game);
  // The pickup lowers the code without checking the range: 5 becomes 4, then 3. The wrap belongs
  // to the refresh, so between the two calls the selection may be below 5, and one refresh is
  // enough however far it has dipped.
  EXPECT_EQ(game->player_stats.powerup_selected, 3);
  refresh_powerup_bar(*game);
  EXPECT_EQ(game->player_stats.powerup_selected, POWERUP_SPEED);
  expect_bar_highlights(*game, POWERUP_SPEED);
}

TEST(Pickup, TwoChargedCapsulesApplyTheHighlightedUpgradeThenSpeed) {
  auto game = fresh_game();
  game->charge_ready = 1;
  // The first capsule applies the selected shots upgrade and puts the selection back to speed. The
  // second, still charged, finds speed selected and takes it from 10 to 11. A pickup does not use
  // up the charge, so one charge serves both.
  game->player_stats.powerup_selected = POWERUP_SHOTS;
  place_capsule(*game, 1);
  place_capsule(*game, 2, -5.0f);
  resolve_collisions(*game);
  EXPECT_EQ(game->player_stats.shot_count, 2);
  EXPECT_EQ(game->player_stats.ship_speed, 11);
  EXPECT_EQ(game->player_stats.powerup_selected, POWERUP_SPEED);
  EXPECT_EQ(game->charge_ready, 1);
  EXPECT_EQ(game->sound_cue_flags[SOUND_BONUS_UP], 1);
  EXPECT_EQ(game->sound_cue_flags[SOUND_BONUS], 0);
  EXPECT_EQ(game->entity_table[1].kind, KIND_FREE);
  EXPECT_EQ(game->entity_table[2].kind, KIND_FREE);
}

struct UpgradeCase {
  const char* name;
  int32_t selected;
  // Runs after the selection is set and before the capsule is placed, so a case can put its stat
  // at or beyond a bound.
  std::function<void(Game&)> before;
  // Reads back the one stat the case is about, widened to a common type so that a single
  // comparison serves all of them.
  std::function<int32_t(const Game&)> value;
  int32_t expected;
};

void PrintTo(const UpgradeCase& c, std::ostream* os) { *os << c.name; }

class ChargedUpgrade : public testing::TestWithParam<UpgradeCase> {};

TEST_P(ChargedUpgrade, AppliesWithinItsBoundsAndAlwaysPlaysTheCue) {
  const UpgradeCase& c = GetParam();
  auto game = fresh_game();
  refresh_powerup_bar(*game);
  game->charge_ready = 1;
  // Set after the refresh, so the refresh cannot alter the choice. The pickup goes by the selected
  // code, not by the one shown on the bar.
  game->player_stats.powerup_selected = c.selected;
  c.before(*game);
  place_capsule(*game, 1);
  collect_capsule(*game, PLAYER_SLOT, 1);
  EXPECT_EQ(c.value(*game), c.expected);
  // A stat already at its bound still uses up the capsule, plays the cue and returns the selection
  // to speed; the bound holds back just the change to the stat.
  EXPECT_EQ(game->sound_cue_flags[SOUND_BONUS_UP], 1);
  EXPECT_EQ(game->player_stats.powerup_selected, POWERUP_SPEED);
  EXPECT_EQ(game->entity_table[1].kind, KIND_FREE);
}

// Leaves the start-up values alone, so the plain cases step from those: speed 10 to 11, fire delay
// 50 to 49, bombs 3 to 4.
const auto KEEP = [](Game&) {};
const auto SPEED = [](const Game& g) { return g.player_stats.ship_speed; };
const auto DELAY = [](const Game& g) { return g.player_stats.fire_delay; };
const auto DAMAGE = [](const Game& g) { return g.player_stats.shot_damage; };
const auto COUNT = [](const Game& g) { return g.player_stats.shot_count; };
const auto BOMBS = [](const Game& g) { return g.player_stats.bomb_count; };
const auto SHIP_HP = [](const Game& g) { return int32_t{g.entity_table[PLAYER_SLOT].hp}; };

// Speed stops at 20 and shots at 15, while the fire rate improves by lowering the delay and stops
// at 1. Repair sets the hit points to 100 rather than adding, so 3 rises and 150 falls to it.
// Damage has no bound, and its case starts at 70000 so that a 16-bit field would fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChargedUpgrade,
    testing::Values(UpgradeCase{"Speed", POWERUP_SPEED, KEEP, SPEED, 11},
                    UpgradeCase{"SpeedHeldAt20", POWERUP_SPEED,
                                [](Game& g) { g.player_stats.ship_speed = 20; }, SPEED, 20},
                    UpgradeCase{"FireRate", POWERUP_FIRE_RATE, KEEP, DELAY, 49},
                    UpgradeCase{"FireRateHeldAt1", POWERUP_FIRE_RATE,
                                [](Game& g) { g.player_stats.fire_delay = 1; }, DELAY, 1},
                    UpgradeCase{"Damage", POWERUP_DAMAGE, KEEP, DAMAGE, 2},
                    UpgradeCase{"DamageHasNoBound", POWERUP_DAMAGE,
                                [](Game& g) { g.player_stats.shot_damage = 70000; }, DAMAGE, 70001},
                    UpgradeCase{"Shots", POWERUP_SHOTS, KEEP, COUNT, 2},
                    UpgradeCase{"ShotsHeldAt15", POWERUP_SHOTS,
                                [](Game& g) { g.player_stats.shot_count = 15; }, COUNT, 15},
                    UpgradeCase{"RepairFromLow", POWERUP_REPAIR,
                                [](Game& g) { g.entity_table[PLAYER_SLOT].hp = 3; }, SHIP_HP, 100},
                    UpgradeCase{"RepairFromAbove", POWERUP_REPAIR,
                                [](Game& g) { g.entity_table[PLAYER_SLOT].hp = 150; }, SHIP_HP,
                                100},
                    UpgradeCase{"Bomb", POWERUP_BOMB, KEEP, BOMBS, 4},
                    UpgradeCase{"BombHasNoBound", POWERUP_BOMB,
                                [](Game& g) { g.player_stats.bomb_count = 99; }, BOMBS, 100}),
    [](const testing::TestParamInfo<UpgradeCase>& info) { return std::string(info.param.name); });

TEST(Pickup, OnlyTheShipCollects) {
  auto game = fresh_game();
  refresh_powerup_bar(*game);
  Entity& capsule = place_capsule(*game, 3, 200.0f);
  for (uint8_t kind : {KIND_STRIKER, KIND_PROJECTILE, KIND_TARGET}) {
    Entity& other = game->entity_table[1];
    // Copying the capsule puts the other entity exactly on top of it, so distance cannot be the
    // reason it is refused. The ship is 200 pixels away and takes no part.
    other = capsule;
    other.kind = kind;
    other.behaviour = 0;
    other.hp = 100;
    other.radius = 15;
    resolve_collisions(*game);
    // The direct call also tests the check inside collect_capsule, in case the collision pass
    // never gets as far as calling it for this pair.
    collect_capsule(*game, 1, 3);
  }
  EXPECT_EQ(capsule.kind, KIND_EFFECT);
  EXPECT_EQ(game->entity_table[1].kind, KIND_TARGET);  // the projectile was not spent on it
  EXPECT_EQ(game->player_stats.powerup_selected, POWERUP_SPEED);
  EXPECT_EQ(game->sound_cue_flags[SOUND_BONUS], 0);
}

TEST(Pickup, ShipIgnoresEffectsThatAreNotCapsules) {
  auto game = fresh_game();
  refresh_powerup_bar(*game);
  // All of these lie right on the ship, so each refusal must come from the kind or the behaviour.
  // A pickup needs both an effect and the capsule behaviour: the spark lacks the second, the
  // striker the first.
  Entity& spark = place_capsule(*game, 1);
  spark.behaviour = 0;
  Entity& striker_marked = place_capsule(*game, 2);
  striker_marked.kind = KIND_STRIKER;  // capsule behaviour on a live enemy
  striker_marked.hp = 100;
  collect_capsule(*game, PLAYER_SLOT, 1);
  collect_capsule(*game, PLAYER_SLOT, 2);
  // The ship paired with itself is at distance 0 and must not be taken for a pickup, which would
  // free the player's own slot.
  collect_capsule(*game, PLAYER_SLOT, PLAYER_SLOT);
  EXPECT_EQ(spark.kind, KIND_EFFECT);
  EXPECT_EQ(striker_marked.kind, KIND_STRIKER);
  EXPECT_EQ(game->player_stats.powerup_selected, POWERUP_SPEED);
}

// Ship radius 14 + capsule radius 15: centres 29 apart do not touch, 28 apart do.
TEST(Pickup, TouchIsStrictAtTheSumOfTheRadii) {
  auto game = fresh_game();
  refresh_powerup_bar(*game);
  Entity& capsule = place_capsule(*game, 1, 29.0f);
  collect_capsule(*game, PLAYER_SLOT, 1);
  EXPECT_EQ(capsule.kind, KIND_EFFECT);
  capsule.x -= 1.0f;
  collect_capsule(*game, PLAYER_SLOT, 1);
  EXPECT_EQ(capsule.kind, KIND_FREE);
  EXPECT_EQ(game->player_stats.powerup_selected, POWERUP_FIRE_RATE);
}

TEST(Pickup, EnemyDestroyedIntoACapsuleOnTheShipIsCollectedInTheSamePass) {
  auto game = fresh_game();
  refresh_powerup_bar(*game);
  const Entity& ship = game->entity_table[PLAYER_SLOT];
  Entity& enemy = game->entity_table[1];
  enemy.kind = KIND_TARGET;
  // A distance of 20 is under the ship's 14 plus this enemy's 10, so the two collide and the blow
  // of 40 outweighs its 10 hit points.
  enemy.x = ship.x + 20;
  enemy.y = ship.y;
  enemy.radius = 10;
  enemy.hp = 10;
  enemy.drops_capsule = 1;
  resolve_collisions(*game);  // the ship's blow of 40 destroys it at j = 1, then collects it
  EXPECT_EQ(enemy.kind, KIND_FREE);
  // Freeing a slot changes its kind and leaves the behaviour behind. The capsule mark on a free
  // slot shows that the enemy did become a capsule and was then collected, rather than simply
  // being destroyed.
  EXPECT_EQ(enemy.behaviour, CAPSULE_BEHAVIOUR);
  EXPECT_EQ(game->sound_cue_flags[SOUND_EXPLOSION4], 1);
  EXPECT_EQ(game->sound_cue_flags[SOUND_BONUS], 1);
  EXPECT_EQ(game->player_stats.powerup_selected, POWERUP_FIRE_RATE);
}

}  // namespace
