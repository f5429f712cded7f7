// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Power-up capsules collected by the ship, and the power-up bar.
#pragma once

#include "runtime/runtime.h"
#include "world/game.h"

namespace gameplay {

// A power-up capsule: an effect that moves as a capsule (what a carrier leaves when destroyed).
bool is_capsule(const world::Entity& e);

// Pickup step of the pair (i, j): the ship i touching capsule j collects it.
void collect_capsule(world::Game& game, int i, int j);

// Wraps the selection below 5 back to speed and highlights the selected bar item.
void refresh_powerup_bar(world::Game& game);

}  // namespace gameplay
