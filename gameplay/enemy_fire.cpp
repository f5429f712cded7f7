// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Enemy fire: each enemy's fire timer, shots aimed at the ship, homing courses and shots in
// eight fixed directions. Enemy shots are ordinary projectiles; firing makes no sound.
#include "gameplay/enemy_fire.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "gameplay/collisions.h"
#include "runtime/numeric.h"
#include "world/entity_table.h"

namespace gameplay {

using world::Entity;
using world::Game;

namespace {

constexpr uint16_t BEHAVIOUR_AIMED = 1;            // an aimed shot on the timer
constexpr uint16_t BEHAVIOUR_HOMING = 2;           // re-aims its own course every frame
constexpr uint16_t BEHAVIOUR_FIRST_DIRECTION = 4;  // 4..11: a shot in a fixed direction
constexpr uint16_t BEHAVIOUR_LAST_DIRECTION = 11;

// Where an 8 x 8 shot starts beside a 32 x 32 shooter, per axis.
constexpr float SHOT_BEFORE = -8.0f;   // just before the left or top edge
constexpr float SHOT_AFTER = 32.0f;    // just after the right or bottom edge
constexpr float SHOT_CENTRED = 12.0f;  // centred on that side

constexpr uint16_t SHOT_RADIUS = 4;
constexpr int16_t SHOT_HP = 1;
constexpr int DIRECTIONAL_SPEED_SCALE = 10;  // directional shots move shot_speed whole pixels
constexpr int MAP_DRIFT = -5;                // the half-pixel leftward drift of map entities

// A fixed direction: the start offset beside the shooter and the sign of each velocity axis.
struct Direction {
  float ox;
  float oy;
  int sign_x;
  int sign_y;
};

// Behaviours 4..11 in order: up-left, up, up-right, right, down-right, down, down-left, left.
constexpr std::array<Direction, BEHAVIOUR_LAST_DIRECTION - BEHAVIOUR_FIRST_DIRECTION + 1>
    DIRECTIONS = {{
        {SHOT_BEFORE, SHOT_BEFORE, -1, -1},
        {SHOT_CENTRED, SHOT_BEFORE, 0, -1},
        {SHOT_AFTER, SHOT_BEFORE, 1, -1},
        {SHOT_AFTER, SHOT_CENTRED, 1, 0},
        {SHOT_AFTER, SHOT_AFTER, 1, 1},
        {SHOT_CENTRED, SHOT_AFTER, 0, 1},
        {SHOT_BEFORE, SHOT_AFTER, -1, 1},
        {SHOT_BEFORE, SHOT_CENTRED, -1, 0},
    }};

bool is_directional(uint16_t behaviour) {
  return behaviour >= BEHAVIOUR_FIRST_DIRECTION && behaviour <= BEHAVIOUR_LAST_DIRECTION;
}

// Fires when the timer has reached the interval, otherwise counts on (65535 wraps to 0).
void tick_fire_timer(Game& game, int slot) {
  Entity& e = game.entity_table[slot];
  if (e.fire_timer == e.fire_interval) {
    e.fire_timer = 0;
    game.shooter_index = slot;
    run_enemy_behaviour(game);
  } else {
    e.fire_timer = static_cast<uint16_t>(e.fire_timer + 1);
  }
}

// Spawns one shot of the shooter at (x, y) with velocity (vx, vy): its power becomes the
// shot's damage, its shot_frame the shot's sprite.
void spawn_shot(Game& game, const Entity& shooter, float x, float y, float vx, float vy) {
  world::reset_template(game);
  world::SpawnTemplate& t = game.spawn_template;
  t.kind = world::KIND_PROJECTILE;
  t.layer = world::LAYER_FRONT;
  t.x = x;
  t.y = y;
  t.vx = vx;
  t.vy = vy;
  t.radius = SHOT_RADIUS;
  t.hp = SHOT_HP;
  t.damage = static_cast<int16_t>(shooter.power);
  t.frame = shooter.shot_frame;
  world::spawn_entity(game);
}

// The angle from (from_x, from_y) to (to_x, to_y); y grows downwards, so positive is down.
// The differences are taken in 64 bits: a shooter flung far away can sit at INT_MIN.
float angle_between(int32_t from_x, int32_t from_y, int32_t to_x, int32_t to_y) {
  return runtime::atan2_xy(static_cast<double>(static_cast<int64_t>(to_x) - from_x),
                           static_cast<double>(static_cast<int64_t>(to_y) - from_y));
}

// The shot starts just outside the shooter's corner that faces the ship and flies at the
// ship's centre; the aim line runs from the shot's top-left corner.
void fire_aimed_shot(Game& game, const Entity& shooter, const Entity& ship) {
  const float ox = shooter.x > ship.x ? SHOT_BEFORE : SHOT_AFTER;
  const float oy = shooter.y > ship.y ? SHOT_BEFORE : SHOT_AFTER;
  const int32_t sx = runtime::round_half_even(shooter.x + ox);
  const int32_t sy = runtime::round_half_even(shooter.y + oy);
  const int32_t px = runtime::round_half_even(ship.x + SPRITE_CENTRE);
  const int32_t py = runtime::round_half_even(ship.y + SPRITE_CENTRE);
  const float angle = angle_between(sx, sy, px, py);
  const float speed = static_cast<float>(shooter.shot_speed);
  spawn_shot(game, shooter, static_cast<float>(sx), static_cast<float>(sy),
             runtime::cos_float(angle) * speed, runtime::sin_float(angle) * speed);
}

// The entity itself turns toward the ship's centre, at shot_speed tenths of a pixel a frame.
void steer_homing(Entity& homer, const Entity& ship) {
  const int32_t cx = runtime::round_half_even(homer.x + SPRITE_CENTRE);
  const int32_t cy = runtime::round_half_even(homer.y + SPRITE_CENTRE);
  const int32_t px = runtime::round_half_even(ship.x + SPRITE_CENTRE);
  const int32_t py = runtime::round_half_even(ship.y + SPRITE_CENTRE);
  const float angle = angle_between(cx, cy, px, py);
  const float speed = static_cast<float>(homer.shot_speed);
  homer.vx = runtime::cos_float(angle) * speed;
  homer.vy = runtime::sin_float(angle) * speed;
}

// Each axis moves shot_speed whole pixels a frame, plus the map's leftward drift on vx.
// Computed in integers so that a still axis is exactly 0.
void fire_directional_shot(Game& game, const Entity& shooter) {
  const Direction& d = DIRECTIONS[shooter.behaviour - BEHAVIOUR_FIRST_DIRECTION];
  const int speed = DIRECTIONAL_SPEED_SCALE * shooter.shot_speed;
  const int vx = d.sign_x * speed + MAP_DRIFT;
  const int vy = d.sign_y * speed;
  spawn_shot(game, shooter, shooter.x + d.ox, shooter.y + d.oy, static_cast<float>(vx),
             static_cast<float>(vy));
}

}  // namespace

void update_enemy_fire(Game& game) {
  for (int slot = 1; slot <= world::LAST_ENEMY_SLOT; ++slot) {
    const Entity& e = game.entity_table[slot];
    if (e.kind != world::KIND_FREE && e.behaviour == BEHAVIOUR_AIMED) tick_fire_timer(game, slot);
    if (e.kind != world::KIND_FREE && e.behaviour == BEHAVIOUR_HOMING) {
      game.shooter_index = slot;
      run_enemy_behaviour(game);
    }
    if (e.kind != world::KIND_FREE && is_directional(e.behaviour)) tick_fire_timer(game, slot);
  }
}

void run_enemy_behaviour(Game& game) {
  Entity& shooter = game.entity_table[game.shooter_index];
  const Entity& ship = game.entity_table[world::PLAYER_SLOT];
  if (shooter.behaviour == BEHAVIOUR_AIMED) {
    fire_aimed_shot(game, shooter, ship);
  } else if (shooter.behaviour == BEHAVIOUR_HOMING) {
    steer_homing(shooter, ship);
  } else if (is_directional(shooter.behaviour)) {
    fire_directional_shot(game, shooter);
  }
}

}  // namespace gameplay
