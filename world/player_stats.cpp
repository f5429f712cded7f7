// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Player stats start values. Nothing resets them during a run: upgrades and spent bombs last.
#include "world/player_stats.h"

namespace world {

void init_player_stats(Game& game) {
  PlayerStats& s = game.player_stats;
  s = PlayerStats{};
  s.powerup_shown = 0;
  s.ship_speed = 10;
  s.fire_delay = 50;
  s.shot_damage = 1;
  s.shot_count = 1;
  s.bomb_count = 3;
  game.fire_cooldown = 0;
}

}  // namespace world
