// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The collision pass: contacts, the damage exchange, spent projectiles and bombs, sparks,
// destruction into explosions and capsules, and rows whose attacker is gone.
#include "gameplay/collisions.h"

#include <gtest/gtest.h>

#include "gameplay/fresh_game.h"

#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "world/entity_table.h"
#include "world/player_stats.h"

namespace {

using namespace world;
using gameplay::resolve_collisions;

constexpr float FAR_Y = 450.0f;  // well away from the ship at (100, 250)
constexpr float ON_CENTRE =
    12.0f;  // a projectile this far from a victim's corner shares its centre

Entity& place(Game& game, int slot, uint8_t kind, float x, float y, uint16_t radius, int16_t hp,
              int16_t damage, uint16_t power = 0) {
  Entity& e = game.entity_table[slot];
  e = Entity{};
  e.kind = kind;
  e.layer = LAYER_FRONT;
  e.x = x;
  e.y = y;
  e.radius = radius;
  e.hp = hp;
  e.damage = damage;
  e.power = power;
  return e;
}

// Live effects whose animation starts at first_frame: sparks (1008) or explosions (162).
std::vector<const Entity*> effects_from(const Game& game, uint16_t first_frame) {
  std::vector<const Entity*> found;
  for (const Entity& e : game.entity_table)
    if (e.kind == KIND_EFFECT && e.frame_first == first_frame) found.push_back(&e);
  return found;
}

int count_kind(const Game& game, uint8_t kind) {
  int n = 0;
  for (const Entity& e : game.entity_table) n += e.kind == kind;
  return n;
}

// ---- contact ------------------------------------------------------------------------------

struct ContactCase {
  const char* name;
  uint8_t attacker_kind;
  float attacker_x, attacker_y;
  uint16_t attacker_radius;
  float victim_x, victim_y;
  uint16_t victim_radius;
  bool touch;
};

void PrintTo(const ContactCase& c, std::ostream* os) { *os << c.name; }

class Contact : public testing::TestWithParam<ContactCase> {};

TEST_P(Contact, StrikesOnlyWhenTheCirclesOverlapStrictly) {
  const ContactCase& c = GetParam();
  auto game = fresh_game();
  place(*game, 1, c.attacker_kind, c.attacker_x, c.attacker_y, c.attacker_radius, 100, 1);
  place(*game, 2, KIND_TARGET, c.victim_x, c.victim_y, c.victim_radius, 100, 0);
  resolve_collisions(*game);
  EXPECT_EQ(game->entity_table[2].hp, c.touch ? 99 : 100);
  EXPECT_EQ(effects_from(*game, 1008).size(), c.touch ? 1u : 0u);
}

// Projectile centres sit at +4, every other centre at +16, rounded halves to even.
INSTANTIATE_TEST_SUITE_P(Cases, Contact,
                         testing::Values(
                             // centres 104 and 112, 8 apart: touching circles do not count
                             ContactCase{"EightApartRadiiFourAndFour", KIND_PROJECTILE, 100, FAR_Y,
                                         4, 96, FAR_Y - 12, 4, false},
                             ContactCase{"SevenApartRadiiFourAndFour", KIND_PROJECTILE, 100, FAR_Y,
                                         4, 95, FAR_Y - 12, 4, true},
                             // 104.5 rounds to 104: still 8 from 112
                             ContactCase{"ProjectileAt100_5CentresOn104", KIND_PROJECTILE, 100.5f,
                                         FAR_Y, 4, 96, FAR_Y - 12, 4, false},
                             // 105.5 rounds to 106: 7 from 113
                             ContactCase{"ProjectileAt101_5CentresOn106", KIND_PROJECTILE, 101.5f,
                                         FAR_Y, 4, 97, FAR_Y - 12, 4, true},
                             // 116.5 rounds to 116: 8 from 124
                             ContactCase{"StrikerAt100_5CentresOn116", KIND_STRIKER, 100.5f, FAR_Y,
                                         4, 108, FAR_Y, 4, false},
                             // 117.5 rounds to 118: 7 from 125
                             ContactCase{"StrikerAt101_5CentresOn118", KIND_STRIKER, 101.5f, FAR_Y,
                                         4, 109, FAR_Y, 4, true},
                             ContactCase{"Diagonal3And4WithReach5", KIND_STRIKER, 300, FAR_Y, 2,
                                         303, FAR_Y + 4, 3, false},
                             ContactCase{"Diagonal3And4WithReach6", KIND_STRIKER, 300, FAR_Y, 3,
                                         303, FAR_Y + 4, 3, true},
                             ContactCase{"VictimAtSameSpotRadiiZero", KIND_STRIKER, 300, FAR_Y, 0,
                                         300, FAR_Y, 0, false}),
                         [](const testing::TestParamInfo<ContactCase>& info) {
                           return std::string(info.param.name);
                         });

// The victim's centre lands on a half; only ties to even give these answers.
TEST(Contact, HalvesRoundToEvenOnBothAxes) {
  Entity shot{};  // centre (4, 4)
  shot.radius = 4;
  Entity victim{};
  victim.radius = 5;
  victim.x = -3.5f;  // 12.5 -> 12: 8 away, inside 9 (half up would give 13: 9, not inside)
  victim.y = -12.0f;
  EXPECT_TRUE(gameplay::circles_touch(shot, 4.0f, victim, 16.0f));
  victim.x = -12.0f;
  victim.y = -3.5f;
  EXPECT_TRUE(gameplay::circles_touch(shot, 4.0f, victim, 16.0f));
  victim.radius = 6;
  victim.x = -2.5f;  // 13.5 -> 14: 10 away, not inside 10 (half down would give 13: inside)
  victim.y = -12.0f;
  EXPECT_FALSE(gameplay::circles_touch(shot, 4.0f, victim, 16.0f));
  victim.x = -12.0f;
  victim.y = -2.5f;
  EXPECT_FALSE(gameplay::circles_touch(shot, 4.0f, victim, 16.0f));
}

// A centre that is not finite rounds to INT_MIN: squaring its distance used to overflow and
// wrap to a touch with anything on the field.
TEST(Contact, CentreThatIsNotFiniteTouchesNothing) {
  Entity lost{};
  lost.radius = 200;
  lost.x = std::numeric_limits<float>::quiet_NaN();
  lost.y = std::numeric_limits<float>::quiet_NaN();
  Entity victim{};
  victim.radius = 200;
  for (const float at : {0.0f, 100.0f, 400.0f}) {
    victim.x = at;
    victim.y = at;
    EXPECT_FALSE(gameplay::circles_touch(lost, 16.0f, victim, 16.0f)) << at;
    EXPECT_FALSE(gameplay::circles_touch(victim, 16.0f, lost, 16.0f)) << at;
  }
}

// ---- the damage exchange ------------------------------------------------------------------

TEST(Strike, ProjectileAndTargetExchangeDamage) {
  auto game = fresh_game();
  // Slot 1 stays free for the spark, so the spent projectile's fields can be read.
  place(*game, 2, KIND_TARGET, 300, FAR_Y, 4, 5, 40);
  place(*game, 3, KIND_PROJECTILE, 310, FAR_Y + 10, 4, 1, 2, 0);
  resolve_collisions(*game);

  const Entity& target = game->entity_table[2];
  const Entity& shot = game->entity_table[3];
  EXPECT_EQ(target.hp, 3);
  EXPECT_EQ(target.kind, KIND_TARGET);
  EXPECT_EQ(shot.hp, -39);
  EXPECT_EQ(shot.kind, KIND_FREE);
  EXPECT_EQ(shot.x, 310.0f);  // freed by its kind alone
  EXPECT_EQ(game->sound_cue_flags[SOUND_LASER_SHOOT], 1);
  EXPECT_EQ(game->sound_cue_flags[SOUND_EXPLOSION1], 0);
  EXPECT_EQ(game->sound_cue_flags[SOUND_EXPLOSION4], 0);

  const auto sparks = effects_from(*game, 1008);
  ASSERT_EQ(sparks.size(), 1u);
  const Entity& spark = game->entity_table[1];
  EXPECT_EQ(sparks[0], &spark);
  EXPECT_EQ(spark.layer, 2);
  EXPECT_EQ(spark.x, 312.0f);
  EXPECT_EQ(spark.y, FAR_Y + 12.0f);
  EXPECT_EQ(spark.vx, -10.0f);
  EXPECT_EQ(spark.vy, -10.0f);
  EXPECT_EQ(spark.frame, 1008);
  EXPECT_EQ(spark.frame_last, 1011);
  EXPECT_EQ(spark.frame_delay, 10);
  EXPECT_EQ(spark.anim_mode, 5);
  EXPECT_EQ(spark.radius, 0);
  EXPECT_EQ(spark.hp, 0);
}

TEST(Strike, PowerAddsToTheBlowAndHitPointsWrapInSixteenBits) {
  auto game = fresh_game();
  place(*game, 1, KIND_TARGET, 300, FAR_Y, 10, 100, 2);
  place(*game, 2, KIND_STRIKER, 300, FAR_Y, 10, -32767, 100, 65535);
  resolve_collisions(*game);
  // victim: 100 - (100 + 65535) wraps to 1; attacker: -32767 - 2 wraps to 32767. Both live on.
  EXPECT_EQ(game->entity_table[1].hp, 1);
  EXPECT_EQ(game->entity_table[2].hp, 32767);
  EXPECT_EQ(game->entity_table[1].kind, KIND_TARGET);
  EXPECT_EQ(game->entity_table[2].kind, KIND_STRIKER);
}

TEST(Strike, VictimAtZeroSurvivesUntilTheNextBlow) {
  auto game = fresh_game();
  place(*game, 2, KIND_TARGET, 300, FAR_Y, 4, 1, 0);
  place(*game, 3, KIND_PROJECTILE, 300 + ON_CENTRE, FAR_Y + ON_CENTRE, 4, 1, 1);
  resolve_collisions(*game);
  EXPECT_EQ(game->entity_table[2].kind, KIND_TARGET);
  EXPECT_EQ(game->entity_table[2].hp, 0);
  EXPECT_TRUE(effects_from(*game, 162).empty());
  EXPECT_EQ(game->sound_cue_flags[SOUND_EXPLOSION1], 0);

  place(*game, 4, KIND_PROJECTILE, 300 + ON_CENTRE, FAR_Y + ON_CENTRE, 4, 1, 1);
  resolve_collisions(*game);
  EXPECT_EQ(count_kind(*game, KIND_TARGET), 0);
  EXPECT_EQ(effects_from(*game, 162).size(), 1u);
  EXPECT_EQ(game->sound_cue_flags[SOUND_EXPLOSION1], 1);
}

TEST(Strike, BombBurstsIntoRightThenLeftFragmentsThatDoNotBurstAgain) {
  auto game = fresh_game();
  Entity& bomb = place(*game, 1, KIND_PROJECTILE, 312, FAR_Y + ON_CENTRE, 4, 1, 5, 7);
  bomb.frame = 1003;
  Entity& target = place(*game, 2, KIND_TARGET, 300, FAR_Y, 4, 1000, 0);
  resolve_collisions(*game);
  EXPECT_EQ(target.hp, 1000 - (5 + 7));
  EXPECT_EQ(game->sound_cue_flags[SOUND_LASER_SHOOT], 1);

  // The right fragment takes the lowest free slot, the left one the next; the spark then
  // takes the bomb's freed slot.
  EXPECT_EQ(game->entity_table[1].frame, 1008);
  const Entity& right = game->entity_table[3];
  const Entity& left = game->entity_table[4];
  EXPECT_EQ(right.x, 344.0f);
  EXPECT_EQ(left.x, 280.0f);
  for (const Entity* fragment : {&right, &left}) {
    EXPECT_EQ(fragment->kind, KIND_PROJECTILE);
    EXPECT_EQ(fragment->y, FAR_Y + ON_CENTRE);
    EXPECT_EQ(fragment->layer, 2);
    EXPECT_EQ(fragment->vx, -5.0f);
    EXPECT_EQ(fragment->vy, 30.0f);
    EXPECT_EQ(fragment->frame, 1018);
    EXPECT_EQ(fragment->frame_first, 0);
    EXPECT_EQ(fragment->frame_last, 0);
    EXPECT_EQ(fragment->anim_mode, 0);
    EXPECT_EQ(fragment->radius, 4);
    EXPECT_EQ(fragment->hp, 1);
    EXPECT_EQ(fragment->damage, 1);
    EXPECT_EQ(fragment->power, 7);
  }

  // Widened so that both fragments reach it: each is spent with a spark and no burst.
  target.radius = 40;
  resolve_collisions(*game);
  EXPECT_EQ(count_kind(*game, KIND_PROJECTILE), 0);
  EXPECT_EQ(target.hp, 1000 - (5 + 7) - 2 * (1 + 7));
  EXPECT_EQ(effects_from(*game, 1008).size(), 3u);
}

TEST(Strike, BombWithNoFreeSlotStillDamagesAndIsSpent) {
  auto game = fresh_game();
  for (int slot = 1; slot < PLAYER_SLOT; ++slot) game->entity_table[slot].kind = KIND_EFFECT;
  Entity& bomb = place(*game, 500, KIND_PROJECTILE, 300 + ON_CENTRE, FAR_Y + ON_CENTRE, 4, 1, 5, 7);
  bomb.frame = 1003;
  place(*game, 501, KIND_TARGET, 300, FAR_Y, 4, 100, 0);
  resolve_collisions(*game);
  EXPECT_EQ(game->entity_table[501].hp, 88);
  // Both fragments were dropped; the spark took the bomb's own slot once it was freed.
  EXPECT_EQ(count_kind(*game, KIND_PROJECTILE), 0);
  EXPECT_EQ(game->entity_table[500].kind, KIND_EFFECT);
  EXPECT_EQ(game->entity_table[500].frame, 1008);
}

TEST(Strike, TwoOverlappingStrikersStrikeEachOtherInTheirOwnRows) {
  auto game = fresh_game();
  place(*game, 1, KIND_STRIKER, 300, FAR_Y, 10, 100, 3, 5);
  place(*game, 2, KIND_STRIKER, 305, FAR_Y, 10, 100, 7, 11);
  resolve_collisions(*game);
  // Each loses the other's damage + power as victim and the other's damage as return blow.
  EXPECT_EQ(game->entity_table[1].hp, 100 - (7 + 11) - 7);
  EXPECT_EQ(game->entity_table[2].hp, 100 - (3 + 5) - 3);
  EXPECT_EQ(effects_from(*game, 1008).size(), 2u);
  EXPECT_EQ(game->sound_cue_flags[SOUND_LASER_SHOOT], 0);  // no projectile struck
}

TEST(Strike, ShipAndTargetTradeBlowsInTheShipsRowOnly) {
  auto game = fresh_game();
  const Entity& ship = game->entity_table[PLAYER_SLOT];
  place(*game, 1, KIND_TARGET, ship.x + 10, ship.y, 10, 50, 9, 4);
  resolve_collisions(*game);
  EXPECT_EQ(game->entity_table[1].hp, 50 - 40);  // the ship's damage 40, power 0
  EXPECT_EQ(ship.hp, 100 - 9);                   // the target's damage; its power unused
  EXPECT_EQ(effects_from(*game, 1008).size(), 1u);
}

TEST(Strike, EffectsAndCapsulesAreNeverStruck) {
  auto game = fresh_game();
  place(*game, 1, KIND_STRIKER, 300, FAR_Y, 10, 100, 3);
  place(*game, 2, KIND_EFFECT, 300, FAR_Y, 10, 100, 3);
  place(*game, 3, KIND_PROJECTILE, 300, FAR_Y + 60, 4, 1, 1);  // alone: nothing to strike
  place(*game, 4, KIND_EFFECT, 300, FAR_Y + 60, 15, 1, 1).behaviour = CAPSULE_BEHAVIOUR;
  resolve_collisions(*game);
  EXPECT_EQ(game->entity_table[1].hp, 100);
  EXPECT_EQ(game->entity_table[2].hp, 100);
  EXPECT_EQ(game->entity_table[3].kind, KIND_PROJECTILE);
  EXPECT_EQ(game->entity_table[4].kind, KIND_EFFECT);
  EXPECT_TRUE(effects_from(*game, 1008).empty());
}

// ---- destruction --------------------------------------------------------------------------

struct DeathCase {
  uint16_t drops_capsule;
  bool leaves_capsule;
};

void PrintTo(const DeathCase& c, std::ostream* os) { *os << "drops_capsule " << c.drops_capsule; }

class Destruction : public testing::TestWithParam<DeathCase> {};

TEST_P(Destruction, LeavesACapsuleOnlyForDropsCapsuleOne) {
  const DeathCase& c = GetParam();
  auto game = fresh_game();
  place(*game, 1, KIND_PROJECTILE, 300, FAR_Y, 4, 1, 1);
  Entity& enemy = place(*game, 2, KIND_STRIKER, 290, FAR_Y - 5, 10, 0, 0);
  enemy.drops_capsule = c.drops_capsule;
  enemy.vx = -25.0f;
  enemy.behaviour = 1;
  enemy.frame = 22;
  resolve_collisions(*game);

  EXPECT_EQ(game->sound_cue_flags[SOUND_LASER_SHOOT], 1);
  EXPECT_EQ(game->sound_cue_flags[SOUND_EXPLOSION4], c.leaves_capsule ? 1 : 0);
  EXPECT_EQ(game->sound_cue_flags[SOUND_EXPLOSION1], c.leaves_capsule ? 0 : 1);
  EXPECT_EQ(count_kind(*game, KIND_STRIKER), 0);

  const auto explosions = effects_from(*game, 162);
  ASSERT_EQ(explosions.size(), 1u);
  const Entity& boom = *explosions[0];
  EXPECT_EQ(boom.x, 290.0f);
  EXPECT_EQ(boom.y, FAR_Y - 5);
  EXPECT_EQ(boom.vx, -10.0f);
  EXPECT_EQ(boom.vy, -20.0f);
  EXPECT_EQ(boom.frame, 162);
  EXPECT_EQ(boom.frame_last, 166);
  EXPECT_EQ(boom.frame_delay, 3);
  EXPECT_EQ(boom.anim_mode, 5);
  EXPECT_EQ(boom.layer, 2);

  if (c.leaves_capsule) {
    const Entity& capsule = game->entity_table[2];
    EXPECT_EQ(capsule.kind, KIND_EFFECT);
    EXPECT_EQ(capsule.layer, 1);
    EXPECT_EQ(capsule.x, 290.0f);
    EXPECT_EQ(capsule.y, FAR_Y - 5);
    EXPECT_EQ(capsule.vx, -5.0f);
    EXPECT_EQ(capsule.vy, 0.0f);
    EXPECT_EQ(capsule.behaviour, CAPSULE_BEHAVIOUR);
    EXPECT_EQ(capsule.frame, 51);
    EXPECT_EQ(capsule.frame_first, 51);
    EXPECT_EQ(capsule.frame_last, 53);
    EXPECT_EQ(capsule.frame_delay, 5);
    EXPECT_EQ(capsule.anim_mode, 1);
    EXPECT_EQ(capsule.radius, 15);
    EXPECT_EQ(capsule.hp, -1);  // everything else as it was
    EXPECT_EQ(capsule.drops_capsule, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Destruction,
                         testing::Values(DeathCase{0, false}, DeathCase{1, true},
                                         DeathCase{2, false}));

TEST(Destruction, SeveralInOneFrameRaiseTheCueFlagOnce) {
  auto game = fresh_game();
  for (int k = 0; k < 3; ++k) {
    place(*game, 10 + k, KIND_TARGET, 300 + 100 * k, FAR_Y, 10, 0, 0);
    place(*game, 20 + k, KIND_PROJECTILE, 300 + 100 * k + ON_CENTRE, FAR_Y + ON_CENTRE, 4, 1, 1);
  }
  resolve_collisions(*game);
  EXPECT_EQ(effects_from(*game, 162).size(), 3u);
  EXPECT_EQ(game->sound_cue_flags[SOUND_EXPLOSION1], 1);
}

TEST(Destruction, VictimLeftBelowZeroFallsInTheFirstAttackerRowWithoutContact) {
  auto game = fresh_game();
  place(*game, 700, KIND_TARGET, 600, FAR_Y, 10, -3, 0);  // far from everything
  resolve_collisions(*game);                              // the ship's row reaches it
  EXPECT_EQ(game->entity_table[700].kind, KIND_FREE);
  EXPECT_EQ(effects_from(*game, 162).size(), 1u);
}

TEST(Destruction, NothingDiesWithoutAnAttackerRow) {
  auto game = fresh_game();
  game->entity_table[PLAYER_SLOT].kind = KIND_FREE;
  place(*game, 700, KIND_TARGET, 600, FAR_Y, 10, -3, 0);
  resolve_collisions(*game);
  EXPECT_EQ(game->entity_table[700].kind, KIND_TARGET);
}

TEST(Destruction, ShipIsFreedWithAnExplosion) {
  auto game = fresh_game();
  Entity& ship = game->entity_table[PLAYER_SLOT];
  ship.hp = 5;
  place(*game, 1, KIND_TARGET, ship.x, ship.y, 10, 100, 10);
  resolve_collisions(*game);
  EXPECT_EQ(ship.kind, KIND_FREE);
  EXPECT_EQ(ship.hp, -5);
  EXPECT_EQ(game->sound_cue_flags[SOUND_EXPLOSION1], 1);
  const auto explosions = effects_from(*game, 162);
  ASSERT_EQ(explosions.size(), 1u);
  EXPECT_EQ(explosions[0]->x, 100.0f);
  EXPECT_EQ(explosions[0]->y, 250.0f);
  EXPECT_EQ(game->entity_table[1].hp, 60);
}

// ---- rows whose attacker is gone ----------------------------------------------------------

// The shot is spent on the first of two targets stacked on one spot. Its row ends there,
// whether its slot stays free (shot in slot 5) or the spark takes it (shot in slot 1).
TEST(AttackerGone, SpentProjectileStrikesNothingMore) {
  for (int shot_slot : {1, 5}) {
    SCOPED_TRACE(shot_slot);
    auto game = fresh_game();
    place(*game, shot_slot, KIND_PROJECTILE, 300, FAR_Y, 4, 1, 2);
    place(*game, 6, KIND_TARGET, 290, FAR_Y - 10, 20, 50, 0);
    place(*game, 7, KIND_TARGET, 290, FAR_Y - 10, 20, 50, 0);
    resolve_collisions(*game);
    EXPECT_EQ(game->entity_table[6].hp, 48);
    EXPECT_EQ(game->entity_table[7].hp, 50);
    EXPECT_EQ(effects_from(*game, 1008).size(), 1u);
  }
}

// A striker already below 0 dies at j = i in its own row, freed or left as a capsule; the
// target after it in that row is not struck by what is left in the slot.
TEST(AttackerGone, StrikerDestroyedInItsOwnRowStrikesNothingMore) {
  for (uint16_t drops : {0, 1}) {
    SCOPED_TRACE(drops);
    auto game = fresh_game();
    place(*game, 3, KIND_STRIKER, 300, FAR_Y, 10, -1, 5).drops_capsule = drops;
    place(*game, 4, KIND_TARGET, 300, FAR_Y, 10, 50, 0);
    resolve_collisions(*game);
    EXPECT_EQ(game->entity_table[3].kind, drops == 1 ? KIND_EFFECT : KIND_FREE);
    EXPECT_EQ(game->entity_table[4].hp, 50);
    EXPECT_TRUE(effects_from(*game, 1008).empty());
    EXPECT_EQ(effects_from(*game, 162).size(), 1u);
  }
}

// Until j reaches i, a striker whose hp went below 0 on an earlier pair keeps striking.
TEST(AttackerGone, StrikerBelowZeroStrikesOnUntilItsOwnTurn) {
  auto game = fresh_game();
  place(*game, 1, KIND_TARGET, 300, FAR_Y, 10, 50, 20);
  place(*game, 2, KIND_TARGET, 300, FAR_Y, 10, 50, 0);
  place(*game, 3, KIND_STRIKER, 300, FAR_Y, 10, 10, 5);
  place(*game, 4, KIND_TARGET, 300, FAR_Y, 10, 50, 0);
  resolve_collisions(*game);
  EXPECT_EQ(game->entity_table[1].hp, 45);
  EXPECT_EQ(game->entity_table[2].hp, 45);  // struck after the return blow of slot 1
  EXPECT_EQ(count_kind(*game, KIND_STRIKER), 0);
  EXPECT_EQ(game->entity_table[4].hp, 50);
}

}  // namespace
