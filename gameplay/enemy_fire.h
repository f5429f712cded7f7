// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Enemy fire: aimed shots, homing courses and shots in eight fixed directions.
#pragma once

#include "runtime/runtime.h"
#include "world/game.h"

namespace gameplay {

// Ticks the fire timers of slots 1..1023 and runs their behaviours.
void update_enemy_fire(world::Game& game);

// Runs the behaviour of slot shooter_index.
void run_enemy_behaviour(world::Game& game);

}  // namespace gameplay
