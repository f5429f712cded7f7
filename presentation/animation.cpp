// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Sprite animation: every live entity steps its frame through frame_first..frame_last by its
// mode, slowed by frame_timer and lengthened on the turning frames by hold_timer.
#include "presentation/animation.h"

#include "world/entity_table.h"

namespace presentation {

using world::ANIM_BOUNCE;
using world::ANIM_BOUNCE_FIRST;
using world::ANIM_BOUNCE_LAST;
using world::ANIM_LOOP;
using world::ANIM_ONCE;
using world::Entity;
using world::Game;

namespace {

// The frames on which a mode lingers for hold_delay extra counts.
bool on_hold_frame(const Entity& e) {
  switch (e.anim_mode) {
    case ANIM_LOOP:
    case ANIM_BOUNCE_LAST:
    case ANIM_ONCE:
      return e.frame == e.frame_last;
    case ANIM_BOUNCE_FIRST:
      return e.frame == e.frame_first;
    case ANIM_BOUNCE:
      return e.frame == e.frame_last || e.frame == e.frame_first;
    default:
      return false;
  }
}

// Two sub-steps, the second seeing the first: arriving on frame_last turns and steps back at
// once, while arriving on frame_first only turns, so frame_first shows for two periods.
void step_back_and_forth(Entity& e) {
  if (e.frame != e.frame_last && e.anim_direction == 0) {
    ++e.frame;
  } else {
    e.anim_direction = 1;
  }
  if (e.frame != e.frame_first && e.anim_direction == 1) {
    --e.frame;
  } else {
    e.anim_direction = 0;
  }
}

// One step of the range; a play-once entity on its last frame is freed instead.
void take_step(Game& game, int slot) {
  Entity& e = game.entity_table[slot];
  switch (e.anim_mode) {
    case ANIM_LOOP:
      e.frame = e.frame != e.frame_last ? static_cast<uint16_t>(e.frame + 1) : e.frame_first;
      break;
    case ANIM_ONCE:
      if (e.frame != e.frame_last) {
        ++e.frame;
      } else {
        game.clear_index = static_cast<uint16_t>(slot);
        world::clear_entity(game);
      }
      break;
    default:
      step_back_and_forth(e);
      break;
  }
}

// The hold is served again before every count of frame_timer, so a hold frame lasts
// (frame_delay + 1) x (hold_delay + 1) updates. Counters are 16-bit and wrap, and every test
// is an equality, so a timer that starts past its delay counts round through 65535 and 0.
void animate_slot(Game& game, int slot) {
  Entity& e = game.entity_table[slot];
  if (on_hold_frame(e) && e.hold_timer != e.hold_delay) {
    ++e.hold_timer;
    return;
  }
  e.hold_timer = 0;
  if (e.frame_timer != e.frame_delay) {
    ++e.frame_timer;
    return;
  }
  e.frame_timer = 0;
  take_step(game, slot);
}

bool is_animated(const Entity& e) { return e.anim_mode >= ANIM_LOOP && e.anim_mode <= ANIM_ONCE; }

}  // namespace

void update_animation(Game& game) {
  for (int slot = 0; slot <= world::PLAYER_SLOT; ++slot) {
    const Entity& e = game.entity_table[slot];
    if (e.kind == world::KIND_FREE || !is_animated(e)) continue;
    animate_slot(game, slot);
  }
}

}  // namespace presentation
