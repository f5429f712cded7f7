// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The entity table's slots, the spawn template and freeing.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "world/entity_table.h"
#include "world/player_stats.h"

namespace {

using namespace world;

std::unique_ptr<Game> fresh_game() {
  auto game = std::make_unique<Game>();
  init_player_stats(*game);
  init_entity_table(*game);
  return game;
}

void fill_slots(Game& game, int first, int last) {
  for (int slot = first; slot <= last; ++slot) game.entity_table[slot].kind = KIND_EFFECT;
}

TEST(EntityTable, StartUpHoldsTheShipAndTheSixBarItems) {
  auto game = fresh_game();
  const Entity& ship = game->entity_table[PLAYER_SLOT];
  EXPECT_EQ(ship.kind, KIND_PLAYER);
  EXPECT_EQ(ship.layer, 2);
  EXPECT_EQ(ship.x, 100.0f);
  EXPECT_EQ(ship.y, 250.0f);
  EXPECT_EQ(ship.frame, 1);
  EXPECT_EQ(ship.radius, 14);
  EXPECT_EQ(ship.hp, 100);
  EXPECT_EQ(ship.damage, 40);
  EXPECT_EQ(game->player_stats.powerup_selected, 1);
  for (int item = 0; item < 6; ++item) {
    const Entity& e = game->entity_table[1014 + item];
    EXPECT_EQ(e.kind, KIND_EFFECT);
    EXPECT_EQ(e.x, 200.0f + 32.0f * item);
    EXPECT_EQ(e.y, 5.0f);
    EXPECT_EQ(e.frame, 180 + 3 * item);
    EXPECT_EQ(e.frame_first, 180 + 3 * item);
    EXPECT_EQ(e.frame_last, 182 + 3 * item);
    EXPECT_EQ(e.frame_delay, 10);
    EXPECT_EQ(e.anim_mode, 1);
  }
  int live = 0;
  for (const Entity& e : game->entity_table) live += e.kind != KIND_FREE;
  EXPECT_EQ(live, 7);
}

TEST(EntityTable, SpawnTakesTheLowestFreeSlotAndCopiesEveryField) {
  auto game = fresh_game();
  fill_slots(*game, 1, 4);
  game->entity_table[2].kind = KIND_FREE;  // freed by kind alone: stale fields left behind
  game->entity_table[2].hp = 77;
  reset_template(*game);
  game->spawn_template.kind = KIND_PROJECTILE;
  game->spawn_template.x = 12.5f;
  game->spawn_template.radius = 4;
  spawn_entity(*game);
  spawn_entity(*game);
  const Entity& first = game->entity_table[2];
  EXPECT_EQ(first.kind, KIND_PROJECTILE);
  EXPECT_EQ(first.x, 12.5f);
  EXPECT_EQ(first.radius, 4);
  EXPECT_EQ(first.hp, 0);
  EXPECT_EQ(game->entity_table[5].kind, KIND_PROJECTILE);  // the next free one, identical
  EXPECT_EQ(game->entity_table[5].x, 12.5f);
}

TEST(EntityTable, TemplatePowerAndShotFrameKeepTheirLow16Bits) {
  struct Case { int32_t value; uint16_t stored; };
  for (Case c : {Case{65536, 0}, Case{70000, 4464}, Case{-1, 65535}, Case{-65537, 65535}}) {
    auto game = fresh_game();
    reset_template(*game);
    game->spawn_template.kind = KIND_EFFECT;
    game->spawn_template.power = c.value;
    game->spawn_template.shot_frame = c.value;
    spawn_entity(*game);
    EXPECT_EQ(game->entity_table[1].power, c.stored) << c.value;
    EXPECT_EQ(game->entity_table[1].shot_frame, c.stored) << c.value;
  }
}

TEST(EntityTable, FullTableDropsTheRequestAndNeverTakesTheShipsSlot) {
  auto game = fresh_game();
  fill_slots(*game, 1, PLAYER_SLOT - 1);
  game->entity_table[PLAYER_SLOT].kind = KIND_FREE;  // the ship is gone
  reset_template(*game);
  game->spawn_template.kind = KIND_EFFECT;
  game->spawn_template.x = 800.0f;
  spawn_entity(*game);
  EXPECT_EQ(game->entity_table[PLAYER_SLOT].kind, KIND_FREE);
  EXPECT_EQ(game->spawn_template.x, 800.0f);  // the template keeps its values
}

TEST(EntityTable, ClearZeroesTheSlotAndResetsClearIndex) {
  auto game = fresh_game();
  game->clear_index = 1014;
  clear_entity(*game);
  EXPECT_EQ(game->clear_index, 0);
  EXPECT_EQ(game->entity_table[1014].kind, KIND_FREE);
  EXPECT_EQ(game->entity_table[1014].x, 0.0f);
  EXPECT_EQ(game->entity_table[1014].frame_last, 0);
}

TEST(PlayerStats, StartValues) {
  auto game = fresh_game();
  const PlayerStats& s = game->player_stats;
  EXPECT_EQ(s.powerup_shown, 0);
  EXPECT_EQ(s.ship_speed, 10);
  EXPECT_EQ(s.fire_delay, 50);
  EXPECT_EQ(s.shot_damage, 1);
  EXPECT_EQ(s.shot_count, 1);
  EXPECT_EQ(s.bomb_count, 3);
  EXPECT_EQ(game->fire_cooldown, 0);
}

}  // namespace

// ---- the free-slot index ------------------------------------------------------------------

// Random spawns, clears and frees with the index kept: each spawn lands where a search of the
// table would put it, on a twin game that has no index, and the index agrees with the table.
TEST(FreeSlotIndex, SpawnsLandWhereTheSearchPutsThem) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    auto indexed = fresh_game();
    auto searched = fresh_game();
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> any_slot(0, PLAYER_SLOT);
    index_free_slots(*indexed);
    EXPECT_TRUE(free_slot_index_agrees(*indexed));
    for (int step = 0; step < 6000; ++step) {
      const int action = std::uniform_int_distribution<int>(0, 9)(rng);
      const int slot = any_slot(rng);
      for (Game* game : {indexed.get(), searched.get()}) {
        if (action < 6) {  // more spawns than frees, so the table also fills up
          reset_template(*game);
          game->spawn_template.kind = static_cast<uint8_t>(action % 6);  // kind 0 too
          game->spawn_template.hp = static_cast<int16_t>(step);
          spawn_entity(*game);
        } else if (action < 8) {
          game->clear_index = static_cast<uint16_t>(slot);
          clear_entity(*game);
        } else {
          free_slot(*game, game->entity_table[slot]);
        }
      }
      ASSERT_TRUE(free_slot_index_agrees(*indexed)) << "step " << step;
      for (int s = 0; s < ENTITY_SLOTS; ++s) {
        ASSERT_EQ(indexed->entity_table[s].kind, searched->entity_table[s].kind) << s;
        ASSERT_EQ(indexed->entity_table[s].hp, searched->entity_table[s].hp) << s;
      }
    }
  }
}

// Outside a pass (no index) a slot freed by hand is found by the search; once the index has
// lapsed, writes by hand cannot mislead a spawn.
TEST(FreeSlotIndex, LapsedIndexLeavesSpawningToTheSearch) {
  auto game = fresh_game();
  index_free_slots(*game);
  fill_slots(*game, 1, 5);  // by hand: the index does not know
  drop_free_slot_index(*game);
  reset_template(*game);
  game->spawn_template.kind = KIND_EFFECT;
  spawn_entity(*game);
  EXPECT_EQ(game->entity_table[6].kind, KIND_EFFECT);
  EXPECT_FALSE(free_slot_index_agrees(*game));  // the stale bits are never read again
  index_free_slots(*game);
  EXPECT_TRUE(free_slot_index_agrees(*game));
}

TEST(FreeSlotIndex, FullTableDropsTheSpawnAndNeverTakesTheShipsSlot) {
  auto game = fresh_game();
  fill_slots(*game, 1, PLAYER_SLOT - 1);
  game->entity_table[PLAYER_SLOT].kind = KIND_FREE;
  index_free_slots(*game);
  reset_template(*game);
  game->spawn_template.kind = KIND_EFFECT;
  spawn_entity(*game);
  EXPECT_EQ(game->entity_table[PLAYER_SLOT].kind, KIND_FREE);
  EXPECT_EQ(game->entity_table[0].kind, KIND_FREE);
  game->clear_index = 700;
  clear_entity(*game);
  spawn_entity(*game);
  EXPECT_EQ(game->entity_table[700].kind, KIND_EFFECT);
  EXPECT_TRUE(free_slot_index_agrees(*game));
}
