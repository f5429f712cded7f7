// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The level scrolls half a pixel per frame; every 32 pixels the next map column enters at the
// right edge, one entity per non-empty cell. After column 512 the map starts again at column 1.
#include "gameplay/scrolling.h"

#include "world/entity_table.h"

namespace gameplay {

using world::Game;

namespace {

constexpr float SCROLL_SPEED = 0.5f;    // pixels per frame
constexpr int32_t COLUMN_WIDTH = 32;    // pixels of scroll per map column
constexpr float SPAWN_EDGE_X = 800.0f;  // every map entity enters here, whatever its cell says
constexpr float ROW_HEIGHT = 32.0f;
// The scroll speed in tenths of a pixel per frame: a cell's vx is relative to the level.
constexpr float SCROLL_VX = 5.0f;

}  // namespace

void init_scroll_counters(Game& game) {
  game.next_column_at = COLUMN_WIDTH;
  game.scroll_position = 0.0f;
  game.map_column = 0;
}

// A float holds every multiple of 0.5 exactly up to 2^23 pixels, so the equality test meets
// each multiple of 32 once in that range.
void scroll_step(Game& game) {
  if (game.map_column == world::MAP_COLUMNS) game.map_column = 0;
  game.scroll_position = game.scroll_position + SCROLL_SPEED;
  if (game.scroll_position == static_cast<float>(game.next_column_at)) {
    game.map_column = game.map_column + 1;
    game.next_column_at = game.next_column_at + COLUMN_WIDTH;
    spawn_map_column(game);
  }
}

// The one spawner that skips reset_template: the cell sets every field of the template, so
// after the call the template holds row 18 of the column.
void spawn_map_column(Game& game) {
  for (int row = 1; row <= world::MAP_ROWS; ++row) {
    const world::MapCell& cell = game.level_map.at(game.map_column, row);
    world::SpawnTemplate& t = game.spawn_template;
    t = cell;
    t.x = SPAWN_EDGE_X;
    t.y = static_cast<float>(row - 1) * ROW_HEIGHT;
    t.vx = cell.vx - SCROLL_VX;
    if (cell.kind != world::KIND_FREE) world::spawn_entity(game);
  }
}

}  // namespace gameplay
