// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The scroll counters, one map column every 64 steps, the wrap after column 512.
#include "gameplay/scrolling.h"

#include <gtest/gtest.h>

#include "gameplay/fresh_game.h"

#include <memory>

#include "world/entity_table.h"
#include "world/player_stats.h"

namespace {

using namespace world;
using gameplay::scroll_step;
using gameplay::spawn_map_column;

// A cell whose every field differs from the others, so a field copied into the wrong place shows.
MapCell striker_cell() {
  MapCell c{};
  c.kind = KIND_STRIKER;
  c.layer = 1;
  c.x = 123.0f;  // ignored: every map entity enters at x = 800
  c.y = 456.0f;  // ignored: y comes from the row
  c.vx = 7.0f;
  c.vy = -3.0f;
  c.frame = 18;
  c.frame_first = 19;
  c.frame_last = 21;
  c.frame_delay = 4;
  c.frame_timer = 2;
  c.hold_delay = 6;
  c.hold_timer = 1;
  c.anim_mode = 1;
  c.anim_direction = 1;
  c.aux_byte = 200;
  c.radius = 13;
  c.hp = -5;
  c.damage = 30;
  c.behaviour = 2;
  c.fire_interval = 90;
  c.fire_timer = 11;
  c.shot_speed = 12;
  // Both values are too wide on purpose: 70000 - 65536 = 4464 and -64535 + 65536 = 1001, so the
  // first-column test sees that the entity keeps just the low 16 bits.
  c.power = 70000;        // low 16 bits: 4464
  c.shot_frame = -64535;  // low 16 bits: 1001
  c.drops_capsule = 1;
  return c;
}

// Counts the taken slots from 1 to PLAYER_SLOT - 11. Slot 0, the player's slot and the ten slots
// under it are left out, so what a fresh game holds there cannot disturb the counts.
int live_below_bar(const Game& game) {
  int live = 0;
  for (int slot = 1; slot < PLAYER_SLOT - 10; ++slot) live += game.entity_table[slot].kind != 0;
  return live;
}

TEST(ScrollStep, StartsAtZeroWithTheFirstColumnDueAt32) {
  auto game = fresh_game();
  EXPECT_EQ(game->scroll_position, 0.0f);
  EXPECT_EQ(game->next_column_at, 32);
  EXPECT_EQ(game->map_column, 0);
}

// A step moves the position by 0.5, so 63 steps reach 31.5 and the 64th lands on 32.0, where the
// column is due. Halves are exact in a float, which is why plain equality works on the position.
TEST(ScrollStep, FirstColumnEntersOnThe64thStepAtTheRightEdge) {
  auto game = fresh_game();
  game->level_map.at(1, 3) = striker_cell();
  for (int step = 1; step <= 63; ++step) scroll_step(*game);
  EXPECT_EQ(game->map_column, 0);
  EXPECT_EQ(live_below_bar(*game), 0);
  scroll_step(*game);
  EXPECT_EQ(game->scroll_position, 32.0f);
  EXPECT_EQ(game->map_column, 1);
  EXPECT_EQ(game->next_column_at, 64);
  const Entity& e = game->entity_table[1];
  EXPECT_EQ(e.kind, KIND_STRIKER);
  EXPECT_EQ(e.layer, 1);
  EXPECT_EQ(e.x, 800.0f);
  EXPECT_EQ(e.y, 64.0f);  // row 3
  EXPECT_EQ(e.vx, 2.0f);  // the cell's 7 less the scroll speed
  EXPECT_EQ(e.vy, -3.0f);
  EXPECT_EQ(e.frame, 18);
  EXPECT_EQ(e.frame_first, 19);
  EXPECT_EQ(e.frame_last, 21);
  EXPECT_EQ(e.frame_delay, 4);
  EXPECT_EQ(e.frame_timer, 2);
  EXPECT_EQ(e.hold_delay, 6);
  EXPECT_EQ(e.hold_timer, 1);
  EXPECT_EQ(e.anim_mode, 1);
  EXPECT_EQ(e.anim_direction, 1);
  EXPECT_EQ(e.aux_byte, 200);
  EXPECT_EQ(e.radius, 13);
  EXPECT_EQ(e.hp, -5);
  EXPECT_EQ(e.damage, 30);
  EXPECT_EQ(e.behaviour, 2);
  EXPECT_EQ(e.fire_interval, 90);
  EXPECT_EQ(e.fire_timer, 11);
  EXPECT_EQ(e.shot_speed, 12);
  EXPECT_EQ(e.power, 4464);
  EXPECT_EQ(e.shot_frame, 1001);
  EXPECT_EQ(e.drops_capsule, 1);
  EXPECT_EQ(live_below_bar(*game), 1);
}

TEST(ScrollStep, OneColumnPer64StepsEvenWhenEmpty) {
  auto game = fresh_game();
  game->level_map.at(3, 18) = striker_cell();  // columns 1 and 2 are empty
  for (int column = 1; column <= 3; ++column) {
    for (int step = 1; step <= 64; ++step) {
      scroll_step(*game);
      // Checked after each step, not just at the end, so a column entering early, such as on step
      // 63, fails here too.
      EXPECT_EQ(game->map_column, step == 64 ? column : column - 1);
    }
    EXPECT_EQ(game->next_column_at, 32 * (column + 1));
    EXPECT_EQ(live_below_bar(*game), column == 3 ? 1 : 0);
  }
  // Rows count from 1 and are 32 high: (18 - 1) * 32 = 544.
  EXPECT_EQ(game->entity_table[1].y, 544.0f);  // row 18
}

TEST(ScrollStep, AfterColumn512TheMapStartsAgainAtColumn1) {
  auto game = fresh_game();
  game->level_map.at(1, 1) = striker_cell();
  game->level_map.at(0, 1) = striker_cell();  // column 0 is never spawned
  // One step before column 512: the last column entered is 511, the next is due at 512 * 32 =
  // 16384 and the position is 16383.5. The three have to agree, or the next step would not bring
  // the column in.
  game->map_column = 511;
  game->next_column_at = 512 * 32;
  game->scroll_position = 512 * 32 - 0.5f;
  scroll_step(*game);
  EXPECT_EQ(game->map_column, 512);
  EXPECT_EQ(live_below_bar(*game), 0);
  scroll_step(*game);  // the wrap comes in the step after column 512
  EXPECT_EQ(game->map_column, 0);
  // The wrapping step was already the first of the 64, so 63 more take the position from 16384.5
  // to 16416, which is 513 * 32. A striker from column 0 would make the live count 2.
  for (int step = 2; step <= 64; ++step) scroll_step(*game);
  EXPECT_EQ(game->map_column, 1);
  EXPECT_EQ(game->next_column_at, 514 * 32);  // keeps growing across the wrap
  EXPECT_EQ(game->scroll_position, 513.0f * 32.0f);
  EXPECT_EQ(live_below_bar(*game), 1);
  EXPECT_EQ(game->entity_table[1].y, 0.0f);
}

TEST(SpawnMapColumn, FullColumnTakesTheLowestFreeSlotsAndATableRunningOutLosesTheRest) {
  struct Case {
    int free_slots;  // free slots from 1 up; the rest below the bar are taken
    int spawned;
  };
  // Room for a whole column, for part of it and for none. With 5 free slots, rows 1 to 5 land in
  // slots 1 to 5 and rows 6 to 18 are dropped.
  for (Case c : {Case{1013, 18}, Case{5, 5}, Case{0, 0}}) {
    auto game = fresh_game();
    for (int slot = 1 + c.free_slots; slot < PLAYER_SLOT - 10; ++slot) {
      game->entity_table[slot].kind = KIND_EFFECT;
    }
    for (int row = 1; row <= MAP_ROWS; ++row) {
      game->level_map.at(7, row) = striker_cell();
      // The hp carries the row number, so a slot tells which row filled it.
      game->level_map.at(7, row).hp = static_cast<int16_t>(row);
    }
    game->map_column = 7;
    spawn_map_column(*game);
    for (int slot = 1; slot <= c.spawned; ++slot) {
      EXPECT_EQ(game->entity_table[slot].hp, slot) << "rows in order";
      EXPECT_EQ(game->entity_table[slot].y, (slot - 1) * 32.0f);
    }
    // The slot after the last spawn shows that nothing ran over: slot 19 is still free in the
    // first case, while slots 6 and 1 keep their filler in the other two.
    EXPECT_EQ(game->entity_table[c.spawned + 1].kind, c.spawned == 18 ? 0 : KIND_EFFECT);
    EXPECT_EQ(game->spawn_template.hp, 18);  // the template holds row 18 afterwards
  }
}

TEST(SpawnMapColumn, EmptyCellsSpawnNothingButStillFillTheTemplate) {
  auto game = fresh_game();
  game->level_map.at(2, 5) = striker_cell();
  // Row 18 is handled last, so its data is what the template shows when the call returns. Setting
  // fields in a free cell tells a refilled template from one left over from the striker in row 5.
  MapCell& empty_with_data = game->level_map.at(2, 18);
  empty_with_data.kind = KIND_FREE;
  empty_with_data.vx = 3.0f;
  empty_with_data.radius = 9;
  game->map_column = 2;
  spawn_map_column(*game);
  EXPECT_EQ(live_below_bar(*game), 1);
  EXPECT_EQ(game->entity_table[1].y, 128.0f);
  EXPECT_EQ(game->spawn_template.kind, KIND_FREE);
  EXPECT_EQ(game->spawn_template.x, 800.0f);
  EXPECT_EQ(game->spawn_template.y, 544.0f);
  EXPECT_EQ(game->spawn_template.vx, -2.0f);
  EXPECT_EQ(game->spawn_template.radius, 9);
}

}  // namespace
