// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Engine exhaust every fifth frame, background stars at the right edge on about one frame in
// fifty, and the clearing of every entity that has left the playfield beyond its margin.
#include "gameplay/ambient.h"

#include "world/entity_table.h"

namespace gameplay {

using world::Game;
using world::SpawnTemplate;

namespace {

// ---- exhaust ----
constexpr uint8_t EXHAUST_PERIOD = 5;  // frames with the ship present per puff
constexpr float EXHAUST_OFFSET_Y = 11.0f;
constexpr float EXHAUST_VX = -30.0f;
constexpr uint16_t EXHAUST_FIRST_SPRITE = 1012;  // six sprites fading out
constexpr uint16_t EXHAUST_LAST_SPRITE = 1017;
constexpr uint16_t EXHAUST_FRAME_DELAY = 5;
constexpr uint16_t EXHAUST_RADIUS = 4;

// ---- stars ----
constexpr int STAR_CHANCE = 50;  // one draw in fifty spawns a star
constexpr int STAR_SPAWN_DRAW = 1;
constexpr int STAR_CLASS_MIN = 5;
constexpr int STAR_CLASS_MAX = 10;
constexpr float STAR_VX = -10.0f;  // the still star keeps this and sprite 0

// An animated star class: speed, sprites and animation rate, slow and dim to fast and bright.
struct StarClass {
  float vx;
  uint16_t frame_first;
  uint16_t frame_last;
  uint16_t frame_delay;
};
constexpr StarClass SLOW_STAR = {-2.0f, 1020, 1023, 5};
constexpr StarClass MEDIUM_STAR = {-7.0f, 1024, 1027, 7};
constexpr StarClass FAST_STAR = {-14.0f, 1028, 1031, 10};
constexpr StarClass FASTEST_STAR = {-21.0f, 1032, 1035, 15};

// ---- culling ----
constexpr float CULL_MARGIN = -32.0f;  // a sprite wholly left of or above the playfield

void apply_star_class(SpawnTemplate& t, const StarClass& c) {
  t.vx = c.vx;
  t.frame = c.frame_first;
  t.frame_first = c.frame_first;
  t.frame_last = c.frame_last;
  t.frame_delay = c.frame_delay;
  t.anim_mode = world::ANIM_LOOP;
}

// r2 = 7 is no class of its own: the still sprite 0 at the template's first speed.
void choose_star_class(SpawnTemplate& t, int r2) {
  switch (r2) {
    case 5:
    case 6:
      apply_star_class(t, SLOW_STAR);
      break;
    case 8:
      apply_star_class(t, MEDIUM_STAR);
      break;
    case 9:
      apply_star_class(t, FAST_STAR);
      break;
    case 10:
      apply_star_class(t, FASTEST_STAR);
      break;
    default:
      break;
  }
}

void clear_slot(Game& game, int slot) {
  game.clear_index = static_cast<uint16_t>(slot);
  world::clear_entity(game);
}

}  // namespace

// Frames without the ship neither count nor emit: the frame loop calls this only with it.
void exhaust_step(Game& game) {
  game.exhaust_counter = game.exhaust_counter + 1;
  if (game.exhaust_counter == EXHAUST_PERIOD) {
    spawn_exhaust(game);
    game.exhaust_counter = 0;
  }
}

// Read after this frame's movement and clamp, so the puff leaves the ship where it is shown.
void spawn_exhaust(Game& game) {
  const world::Entity& ship = game.entity_table[world::PLAYER_SLOT];
  world::reset_template(game);
  SpawnTemplate& t = game.spawn_template;
  t.kind = world::KIND_EFFECT;
  t.layer = world::LAYER_BACK;
  t.x = ship.x;
  t.y = ship.y + EXHAUST_OFFSET_Y;
  t.vx = EXHAUST_VX;
  t.vy = 0.0f;
  t.frame = EXHAUST_FIRST_SPRITE;
  t.frame_first = EXHAUST_FIRST_SPRITE;
  t.frame_last = EXHAUST_LAST_SPRITE;
  t.frame_delay = EXHAUST_FRAME_DELAY;
  t.anim_mode = world::ANIM_ONCE;
  t.radius = EXHAUST_RADIUS;
  world::spawn_entity(game);
}

// Both draws are taken on every call, in this order, so the random sequence does not depend on
// whether a star appears or finds a free slot.
void spawn_star(Game& game, runtime::Runtime& rt) {
  const int r1 = rt.random_between(1, STAR_CHANCE);
  const int r2 = rt.random_between(STAR_CLASS_MIN, STAR_CLASS_MAX);
  if (r1 != STAR_SPAWN_DRAW) return;
  world::reset_template(game);
  SpawnTemplate& t = game.spawn_template;
  t.kind = world::KIND_EFFECT;
  t.layer = world::LAYER_BACK;
  t.x = static_cast<float>(game.playfield_width);
  t.y = static_cast<float>(rt.random_between(0, game.playfield_height));
  t.vx = STAR_VX;
  t.vy = 0.0f;
  choose_star_class(t, r2);
  world::spawn_entity(game);
}

// The bounds themselves are inside: x = 800, x = -32, y = 576 and y = -32 survive. No kind and
// no slot is exempt; the ship's clamp and the bar items' fixed places keep them in.
void cull_offscreen(Game& game) {
  const float right = static_cast<float>(game.playfield_width);
  const float bottom = static_cast<float>(game.playfield_height);
  for (int slot = 1; slot <= world::PLAYER_SLOT; ++slot) {
    const world::Entity& e = game.entity_table[slot];
    if (e.kind != world::KIND_FREE && (e.x > right || e.x < CULL_MARGIN)) clear_slot(game, slot);
  }
  for (int slot = 1; slot <= world::PLAYER_SLOT; ++slot) {
    const world::Entity& e = game.entity_table[slot];
    if (e.kind != world::KIND_FREE && (e.y > bottom || e.y < CULL_MARGIN)) clear_slot(game, slot);
  }
}

}  // namespace gameplay
