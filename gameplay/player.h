// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Steering, coasting, the charge of a held fire key, movement of every entity, key latches.
#pragma once

#include "runtime/runtime.h"
#include "world/game.h"

namespace gameplay {

constexpr uint8_t CHARGE_FRAMES = 20;

// Keys to the ship's velocity, the charge, movement of every live slot, the ship's clamp.
void update_player(world::Game& game, runtime::Runtime& rt);

// Latches the bomb key (E) and the fire key (Space): up, pressed, held.
void update_key_latches(world::Game& game, runtime::Runtime& rt);

}  // namespace gameplay
