// Contacts between attackers and victims, damage, projectiles spent, explosions.
#pragma once

#include "runtime/runtime.h"
#include "world/game.h"

namespace gameplay {

// One pass over every attacker/victim pair: strike, death and capsule pickup steps.
void resolve_collisions(world::Game& game);

}  // namespace gameplay
