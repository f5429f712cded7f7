// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Power-up capsules collected by the ship and the power-up bar: a charged pickup applies the
// highlighted upgrade, an uncharged one moves the selection one item along the bar.
#include "gameplay/powerups.h"

#include <algorithm>

#include "gameplay/collisions.h"
#include "world/entity_table.h"

namespace gameplay {

using world::Entity;
using world::Game;
using world::PlayerStats;

namespace {

constexpr int32_t MAX_SHIP_SPEED = 20;
constexpr int32_t MIN_FIRE_DELAY = 1;
constexpr int32_t MAX_SHOT_COUNT = 15;
constexpr int16_t REPAIRED_HP = 100;

// The upgrade whose code is selected, with its bound; the cue plays even when the bound
// leaves the value as it was.
void apply_upgrade(Game& game) {
  PlayerStats& stats = game.player_stats;
  const int32_t selected = stats.powerup_selected;
  bool applied = true;
  if (selected == world::POWERUP_SPEED) {
    stats.ship_speed = std::min(stats.ship_speed + 1, MAX_SHIP_SPEED);
  } else if (selected == world::POWERUP_FIRE_RATE) {
    stats.fire_delay = std::max(stats.fire_delay - 1, MIN_FIRE_DELAY);
  } else if (selected == world::POWERUP_DAMAGE) {
    stats.shot_damage += 1;
  } else if (selected == world::POWERUP_SHOTS) {
    stats.shot_count = std::min(stats.shot_count + 1, MAX_SHOT_COUNT);
  } else if (selected == world::POWERUP_REPAIR) {
    game.entity_table[world::PLAYER_SLOT].hp = REPAIRED_HP;
  } else if (selected == world::POWERUP_BOMB) {
    stats.bomb_count += 1;
  } else {
    applied = false;  // a selection below 5 waits for the bar refresh; nothing to apply
  }
  if (applied) game.sound_cue_flags[world::SOUND_BONUS_UP] = 1;
}

}  // namespace

bool is_capsule(const Entity& e) {
  return e.kind == world::KIND_EFFECT && e.behaviour == world::CAPSULE_BEHAVIOUR;
}

void collect_capsule(Game& game, int i, int j) {
  const Entity& ship = game.entity_table[i];
  Entity& capsule = game.entity_table[j];
  if (ship.kind != world::KIND_PLAYER || !is_capsule(capsule) || i == j) return;
  if (!circles_touch(ship, SPRITE_CENTRE, capsule, SPRITE_CENTRE)) return;

  world::free_slot(game, capsule);
  if (game.charge_ready == 1) {
    apply_upgrade(game);
    game.player_stats.powerup_selected = world::POWERUP_SPEED;  // the charge itself stays
  } else {
    game.player_stats.powerup_selected -= 1;  // no bound here: the refresh wraps it
    game.sound_cue_flags[world::SOUND_BONUS] = 1;
  }
}

void refresh_powerup_bar(Game& game) {
  PlayerStats& stats = game.player_stats;
  if (stats.powerup_selected < world::POWERUP_BOMB) stats.powerup_selected = world::POWERUP_SPEED;
  if (stats.powerup_shown == stats.powerup_selected) return;

  stats.powerup_shown = stats.powerup_selected;
  for (int32_t code = world::POWERUP_SPEED; code >= world::POWERUP_BOMB; --code) {
    Entity& item = game.entity_table[world::PLAYER_SLOT - code];
    if (code == stats.powerup_shown) {
      item.anim_mode = world::ANIM_LOOP;  // carries on from the frame it shows
    } else {
      item.anim_mode = world::ANIM_NONE;
      item.frame = item.frame_first;
    }
  }
}

}  // namespace gameplay
