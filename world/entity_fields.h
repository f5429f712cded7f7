// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The 26 entity fields by name, in table order, for code that handles every field alike:
// the level loader, the state dump and trace, the level tool.
#pragma once

namespace world {

// Calls visit(name, field) for each field of an Entity, SpawnTemplate or MapCell, in order.
template <typename Record, typename Visit>
void for_each_field(Record& r, Visit&& visit) {
  visit("kind", r.kind);
  visit("layer", r.layer);
  visit("x", r.x);
  visit("y", r.y);
  visit("vx", r.vx);
  visit("vy", r.vy);
  visit("frame", r.frame);
  visit("frame_first", r.frame_first);
  visit("frame_last", r.frame_last);
  visit("frame_delay", r.frame_delay);
  visit("frame_timer", r.frame_timer);
  visit("hold_delay", r.hold_delay);
  visit("hold_timer", r.hold_timer);
  visit("anim_mode", r.anim_mode);
  visit("anim_direction", r.anim_direction);
  visit("aux_byte", r.aux_byte);
  visit("radius", r.radius);
  visit("hp", r.hp);
  visit("damage", r.damage);
  visit("behaviour", r.behaviour);
  visit("fire_interval", r.fire_interval);
  visit("fire_timer", r.fire_timer);
  visit("shot_speed", r.shot_speed);
  visit("power", r.power);
  visit("shot_frame", r.shot_frame);
  visit("drops_capsule", r.drops_capsule);
}

}  // namespace world
