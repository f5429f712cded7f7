// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The level scrolls half a pixel per frame and spawns a map column every 32 pixels.
#pragma once

#include "runtime/runtime.h"
#include "world/game.h"

namespace gameplay {

// Start-up: next_column_at = 32, scroll_position = 0, map_column = 0.
void init_scroll_counters(world::Game& game);

// Advances the scroll; on reaching next_column_at spawns the next column.
void scroll_step(world::Game& game);

// Spawns one entity per non-empty cell of column map_column, rows 1..18, at x = 800.
void spawn_map_column(world::Game& game);

}  // namespace gameplay
