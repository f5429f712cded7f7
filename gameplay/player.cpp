// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The ship steered by W, A, S, D and coasting to a stop, the charge of a held fire key, the
// movement of every live entity by its velocity, and the latches of the fire and bomb keys.
#include "gameplay/player.h"


namespace gameplay {

using world::ANIM_LOOP;
using world::ANIM_NONE;
using world::Entity;
using world::Game;

namespace {

constexpr float SHIP_SIZE = 32.0f;  // the ship's picture is square
constexpr float COAST_STEP = 1.0f;  // tenths of a pixel per frame lost each frame without a key

// The ship's charge animation loops over its three frames; at rest it shows frame 1.
constexpr uint16_t SHIP_REST_FRAME = 1;
constexpr uint16_t SHIP_CHARGE_LAST_FRAME = 3;
constexpr uint16_t SHIP_CHARGE_FRAME_DELAY = 2;

// One axis of steering: the first key wins over the second; with neither the ship slows by one
// step toward 0. Its velocities are whole numbers, so coasting always ends at exactly 0.
void steer_axis(float& velocity, bool toward_negative, bool toward_positive, int32_t speed) {
  if (toward_negative) {
    velocity = -static_cast<float>(speed);
  } else if (toward_positive) {
    velocity = static_cast<float>(speed);
  } else {
    if (velocity > 0.0f) velocity = velocity - COAST_STEP;
    if (velocity < 0.0f) velocity = velocity + COAST_STEP;
  }
}

// Reads FIRE_LATCH as the previous pass left it: the latches are refreshed after this step.
void charge_step(Game& game, Entity& ship) {
  const bool held = game.key_latch[world::FIRE_LATCH] == world::KEY_HELD;
  if (held && game.charge_timer == CHARGE_FRAMES && game.charge_ready == 0) {
    ship.frame = SHIP_REST_FRAME;
    ship.frame_first = SHIP_REST_FRAME;
    ship.frame_last = SHIP_CHARGE_LAST_FRAME;
    ship.frame_delay = SHIP_CHARGE_FRAME_DELAY;
    ship.anim_mode = ANIM_LOOP;
    game.charge_ready = 1;
  }
  if (held && game.charge_timer != CHARGE_FRAMES) game.charge_timer = game.charge_timer + 1;
  if (!held) {  // every frame without the key held, not only the frame of the release
    game.charge_timer = 0;
    ship.anim_mode = ANIM_NONE;
    ship.frame = SHIP_REST_FRAME;
    game.charge_ready = 0;
  }
}

// Every live slot moves here and nowhere else, slot 0 never.
void move_entities(Game& game) {
  for (int slot = 1; slot <= world::PLAYER_SLOT; ++slot) {
    Entity& e = game.entity_table[slot];
    if (e.kind == world::KIND_FREE) continue;
    e.x = e.x + e.vx / 10.0f;
    e.y = e.y + e.vy / 10.0f;
  }
}

// Holds the ship's top-left corner inside the playfield; its velocity is left as it is.
void clamp_ship(const Game& game, Entity& ship) {
  const float right = static_cast<float>(game.playfield_width) - SHIP_SIZE;
  const float bottom = static_cast<float>(game.playfield_height) - SHIP_SIZE;
  if (ship.x < 0.0f) ship.x = 0.0f;
  if (ship.x > right) ship.x = right;
  if (ship.y < 0.0f) ship.y = 0.0f;
  if (ship.y > bottom) ship.y = bottom;
}

// Three tests in this order, so one update moves a latch by at most one step.
void advance_latch(int8_t& latch, int8_t key_state) {
  if (key_state == 1 && latch == world::KEY_PRESSED) latch = world::KEY_HELD;
  if (key_state == 1 && latch == world::KEY_UP) latch = world::KEY_PRESSED;
  if (key_state == 0) latch = world::KEY_UP;
}

}  // namespace

void update_player(Game& game, runtime::Runtime& rt) {
  Entity& ship = game.entity_table[world::PLAYER_SLOT];
  const int32_t speed = game.player_stats.ship_speed;
  steer_axis(ship.vx, rt.key_down(runtime::SCAN_A), rt.key_down(runtime::SCAN_D), speed);
  steer_axis(ship.vy, rt.key_down(runtime::SCAN_W), rt.key_down(runtime::SCAN_S), speed);
  charge_step(game, ship);
  move_entities(game);
  clamp_ship(game, ship);
}

void update_key_latches(Game& game, runtime::Runtime& rt) {
  world::KeyLatch& keys = game.key_latch;
  keys[world::BOMB_KEY_STATE] = rt.key_down(runtime::SCAN_E) ? 1 : 0;
  keys[world::FIRE_KEY_STATE] = rt.key_down(runtime::SCAN_SPACE) ? 1 : 0;
  advance_latch(keys[world::BOMB_LATCH], keys[world::BOMB_KEY_STATE]);
  advance_latch(keys[world::FIRE_LATCH], keys[world::FIRE_KEY_STATE]);
}

}  // namespace gameplay
