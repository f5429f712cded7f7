// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Contacts between attackers and victims, damage, projectiles spent, explosions.
#pragma once

#include "runtime/runtime.h"
#include "world/game.h"

namespace gameplay {

// Centre offsets of the contact test: the middle of an 8 x 8 projectile, of a 32 x 32 sprite.
constexpr float PROJECTILE_CENTRE = 4.0f;
constexpr float SPRITE_CENTRE = 16.0f;

// The contact test: centres (x + offset, y + offset) rounded to integers, halves to even;
// a and b touch when the squared distance is strictly below the squared sum of the radii.
bool circles_touch(const world::Entity& a, float a_offset, const world::Entity& b, float b_offset);

// One pass over every attacker/victim pair: strike, death and capsule pickup steps.
void resolve_collisions(world::Game& game);

// The same pass trying every pair in turn, with the same effects in the same order: what the
// quick pass is checked against, and its fallback for a table bound it does not cover.
void resolve_collisions_every_pair(world::Game& game);

}  // namespace gameplay
