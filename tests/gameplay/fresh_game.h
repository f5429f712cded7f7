// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The state right after start-up, before the first pass: what every rule test starts from.
#pragma once

#include <memory>

#include "gameplay/scrolling.h"
#include "world/entity_table.h"
#include "world/player_stats.h"

inline std::unique_ptr<world::Game> fresh_game() {
  auto game = std::make_unique<world::Game>();  // zero-filled, as start-up creates it
  world::init_player_stats(*game);
  gameplay::init_scroll_counters(*game);
  game->playfield_width = world::PLAYFIELD_WIDTH;
  game->playfield_height = world::PLAYFIELD_HEIGHT;
  world::init_entity_table(*game);
  return game;
}
