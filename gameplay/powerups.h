// Power-up capsules collected by the ship, and the power-up bar.
#pragma once

#include "runtime/runtime.h"
#include "world/game.h"

namespace gameplay {

// Pickup step of the pair (i, j): the ship i touching capsule j collects it.
void collect_capsule(world::Game& game, int i, int j);

// Wraps the selection below 5 back to speed and highlights the selected bar item.
void refresh_powerup_bar(world::Game& game);

}  // namespace gameplay
