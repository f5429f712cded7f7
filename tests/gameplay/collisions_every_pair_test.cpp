// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The quick collision pass against the plain one that tries every pair: random crowds, with
// entities far outside the playfield, not finite, wide, already below 0, bombs and capsule
// carriers, on tables with room to spare and on full ones. Both must leave the same state.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

#include "gameplay/collisions.h"
#include "gameplay/fresh_game.h"
#include "gameplay/weapons.h"
#include "world/entity_fields.h"
#include "world/entity_table.h"

namespace {

using namespace world;

struct Crowd {
  const char* name;
  int live;            // slots filled from 1 upwards (skipping the power-up bar)
  float spread;        // positions drawn over this many pixels around the playfield
  float cluster;       // when not 0: every position inside a square of this side instead
  int far_in_100;      // chance of a position far away or not finite
  int wide_in_100;     // chance of a radius far beyond any sprite
  int wounded_in_100;  // chance of starting below 0 hit points
};

void PrintTo(const Crowd& c, std::ostream* os) { *os << c.name; }

float position(std::mt19937& rng, const Crowd& c, float size) {
  std::uniform_int_distribution<int> percent(0, 99);
  if (percent(rng) < c.far_in_100) {
    constexpr float FAR[] = {-1.0e9f,
                             -70000.0f,
                             -300.0f,
                             1200.0f,
                             70000.0f,
                             3.0e38f,
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    return FAR[std::uniform_int_distribution<int>(0, static_cast<int>(std::size(FAR)) - 1)(rng)];
  }
  if (c.cluster > 0.0f)
    return std::uniform_real_distribution<float>(300.0f, 300.0f + c.cluster)(rng);
  return std::uniform_real_distribution<float>(-c.spread, size + c.spread)(rng);
}

std::unique_ptr<Game> crowd(const Crowd& c, uint32_t seed) {
  auto game = fresh_game();
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> percent(0, 99);
  constexpr uint8_t KINDS[] = {KIND_PROJECTILE, KIND_PROJECTILE, KIND_STRIKER, KIND_TARGET,
                               KIND_EFFECT,     KIND_PLAYER,     KIND_FREE};
  int placed = 0;
  for (int slot = 1; slot < PLAYER_SLOT && placed < c.live; ++slot) {
    if (slot >= PLAYER_SLOT - POWERUP_SPEED && slot <= PLAYER_SLOT - POWERUP_BOMB) continue;
    Entity& e = game->entity_table[slot];
    e = Entity{};
    const int pick = std::uniform_int_distribution<int>(0, 99)(rng);
    e.kind = KINDS[pick < 96 ? pick % 5 : 5 + pick % 2];  // a stray second ship now and then
    e.x = position(rng, c, PLAYFIELD_WIDTH);
    e.y = position(rng, c, PLAYFIELD_HEIGHT);
    e.radius = static_cast<uint16_t>(percent(rng) < c.wide_in_100
                                         ? std::uniform_int_distribution<int>(65, 65535)(rng)
                                         : std::uniform_int_distribution<int>(0, 24)(rng));
    e.hp = static_cast<int16_t>(percent(rng) < c.wounded_in_100
                                    ? -std::uniform_int_distribution<int>(1, 50)(rng)
                                    : std::uniform_int_distribution<int>(0, 60)(rng));
    e.damage = static_cast<int16_t>(std::uniform_int_distribution<int>(-5, 40)(rng));
    e.power = static_cast<uint16_t>(std::uniform_int_distribution<int>(0, 10)(rng));
    e.drops_capsule = static_cast<uint16_t>(percent(rng) < 30);
    if (e.kind == KIND_PROJECTILE && percent(rng) < 15) e.frame = gameplay::BOMB_SPRITE;
    if (e.kind == KIND_EFFECT && percent(rng) < 30) e.behaviour = CAPSULE_BEHAVIOUR;
    ++placed;
  }
  return game;
}

// Field by field, floats by their bits, so that NaN positions compare too.
void expect_same_tables(const Game& quick, const Game& plain) {
  for (int slot = 0; slot < ENTITY_SLOTS; ++slot) {
    Entity a = quick.entity_table[slot];
    Entity b = plain.entity_table[slot];
    for_each_field(a, [&](const char* name, auto& field) {
      const auto offset = reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&a);
      ASSERT_EQ(std::memcmp(&field, reinterpret_cast<const char*>(&b) + offset, sizeof field), 0)
          << "slot " << slot << " " << name;
    });
  }
  EXPECT_EQ(quick.sound_cue_flags, plain.sound_cue_flags);
  EXPECT_EQ(quick.player_stats.powerup_selected, plain.player_stats.powerup_selected);
  EXPECT_EQ(quick.player_stats.bomb_count, plain.player_stats.bomb_count);
}

class EveryPair : public testing::TestWithParam<Crowd> {};

// Several passes in a row, so that wounds, capsules and fragments of one pass meet the next.
TEST_P(EveryPair, QuickPassLeavesTheSameStateAsTryingEveryPair) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    const auto start = crowd(GetParam(), seed);
    auto quick = std::make_unique<Game>(*start);
    auto plain = std::make_unique<Game>(*start);
    quick->charge_ready = plain->charge_ready = static_cast<uint8_t>(seed % 2);
    index_free_slots(*quick);  // the quick side also keeps the free-slot index, as a pass does
    for (int pass = 0; pass < 3; ++pass) {
      gameplay::resolve_collisions(*quick);
      gameplay::resolve_collisions_every_pair(*plain);
      expect_same_tables(*quick, *plain);
      EXPECT_TRUE(free_slot_index_agrees(*quick));
      if (HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Crowds, EveryPair,
                         testing::Values(Crowd{"SparseInsideThePlayfield", 60, 0.0f, 0.0f, 0, 0, 0},
                                         Crowd{"DenseInsideThePlayfield", 900, 0.0f, 0.0f, 0, 0, 0},
                                         Crowd{"FullTable", 1030, 0.0f, 0.0f, 0, 0, 0},
                                         Crowd{"PiledOnOneSpot", 300, 0.0f, 40.0f, 0, 0, 0},
                                         Crowd{"AroundTheEdges", 500, 300.0f, 0.0f, 0, 0, 5},
                                         Crowd{"FarAwayAndNotFinite", 500, 100.0f, 0.0f, 25, 0, 0},
                                         Crowd{"WideRadii", 400, 100.0f, 0.0f, 0, 10, 0},
                                         Crowd{"WoundedAlready", 400, 50.0f, 0.0f, 5, 3, 30}),
                         [](const testing::TestParamInfo<Crowd>& info) {
                           return std::string(info.param.name);
                         });

// A pass bounded below the ship's slot: rows and pairs stop at the bound alike.
TEST(EveryPair, LowerTableBoundMatches) {
  const auto start = crowd(Crowd{"Short", 300, 0.0f, 0.0f, 0, 0, 10}, 5);
  auto quick = std::make_unique<Game>(*start);
  auto plain = std::make_unique<Game>(*start);
  quick->last_slot = plain->last_slot = 200;
  gameplay::resolve_collisions(*quick);
  gameplay::resolve_collisions_every_pair(*plain);
  expect_same_tables(*quick, *plain);
}

}  // namespace
