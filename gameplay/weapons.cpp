// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The player's weapons: a press of the fire key fires a fanned volley once the reload has run
// out; a press of the bomb key drops a bomb below the ship while bombs are left.
#include "gameplay/weapons.h"

#include "world/entity_table.h"

namespace gameplay {

using world::Game;
using world::SpawnTemplate;

namespace {

constexpr int MAX_SHOTS = 15;

// vy of the shot with position p in its volley: p = 2k gives +10k, p = 2k + 1 gives -10k.
constexpr float SPREAD_VY[MAX_SHOTS + 1] = {0.0f,  // no position 0
                                            0.0f,   10.0f,  -10.0f, 20.0f,  -20.0f,
                                            30.0f,  -30.0f, 40.0f,  -40.0f, 50.0f,
                                            -50.0f, 60.0f,  -60.0f, 70.0f,  -70.0f};

constexpr uint16_t SHOT_SPRITE = 1000;

constexpr float SHOT_OFFSET_X = 32.0f;  // from the ship's right edge
constexpr float SHOT_VX = 40.0f;        // 4 pixels per frame to the right
constexpr float BOMB_OFFSET_X = 10.0f;
constexpr float BOMB_OFFSET_Y = 35.0f;  // just below the ship
constexpr float BOMB_VY = 40.0f;
constexpr uint16_t PROJECTILE_RADIUS = 4;
constexpr int16_t PROJECTILE_HP = 1;
constexpr int16_t BOMB_DAMAGE = 1;
constexpr int32_t BOMB_POWER = 10000;

// A wreck fires nothing: a latch left at KEY_PRESSED when the ship was destroyed would
// otherwise keep firing volleys and bombs from the position still stored in its slot.
bool ship_alive(const Game& game) {
  return game.entity_table[world::PLAYER_SLOT].kind == world::KIND_PLAYER;
}

void spawn_shot(Game& game, int position) {
  const world::Entity& ship = game.entity_table[world::PLAYER_SLOT];
  world::reset_template(game);
  SpawnTemplate& t = game.spawn_template;
  t.kind = world::KIND_PROJECTILE;
  t.layer = world::LAYER_FRONT;
  t.x = ship.x + SHOT_OFFSET_X;
  t.y = ship.y;
  t.vx = SHOT_VX;
  t.vy = SPREAD_VY[position];
  t.radius = PROJECTILE_RADIUS;
  t.hp = PROJECTILE_HP;
  t.damage = static_cast<int16_t>(game.player_stats.shot_damage);  // its low 16 bits
  t.frame = SHOT_SPRITE;
  game.sound_cue_flags[world::SOUND_LASER_SHOOT19] = 1;
  world::spawn_entity(game);
}

void spawn_bomb(Game& game) {
  const world::Entity& ship = game.entity_table[world::PLAYER_SLOT];
  world::reset_template(game);
  SpawnTemplate& t = game.spawn_template;
  t.kind = world::KIND_PROJECTILE;
  t.layer = world::LAYER_FRONT;
  t.x = ship.x + BOMB_OFFSET_X;
  t.y = ship.y + BOMB_OFFSET_Y;
  t.vy = BOMB_VY;
  t.radius = PROJECTILE_RADIUS;
  t.hp = PROJECTILE_HP;
  t.damage = BOMB_DAMAGE;
  t.power = BOMB_POWER;
  t.frame = BOMB_SPRITE;
  game.player_stats.bomb_count = game.player_stats.bomb_count - 1;
  game.sound_cue_flags[world::SOUND_BOMB] = 1;
  world::spawn_entity(game);
}

}  // namespace

// The reload counts down every frame, with or without the ship. The shots are made from
// p = n down to 1, so the last of the fan (vy -70 with 15 shots) takes the lowest free slot.
void fire_weapons(Game& game) {
  if (game.fire_cooldown != 0) game.fire_cooldown = game.fire_cooldown - 1;
  if (game.key_latch[world::FIRE_LATCH] != world::KEY_PRESSED || game.fire_cooldown != 0) return;
  if (!ship_alive(game)) return;
  game.fire_cooldown = static_cast<uint8_t>(game.player_stats.fire_delay);  // its low 8 bits
  for (int position = game.player_stats.shot_count; position >= 1; --position) {
    spawn_shot(game, position);
  }
}

// No reload for bombs: each press drops one while any are left.
void drop_bomb(Game& game) {
  if (game.key_latch[world::BOMB_LATCH] != world::KEY_PRESSED) return;
  if (game.player_stats.bomb_count == 0 || !ship_alive(game)) return;
  spawn_bomb(game);
}

}  // namespace gameplay
