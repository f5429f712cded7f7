// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Engine exhaust, background stars, and culling of entities that left the playfield.
#pragma once

#include "runtime/runtime.h"
#include "world/game.h"

namespace gameplay {

// Every fifth frame with the ship present, a puff at its tail.
void exhaust_step(world::Game& game);
void spawn_exhaust(world::Game& game);

// About one frame in fifty, a star enters at the right edge.
void spawn_star(world::Game& game, runtime::Runtime& rt);

// Clears every entity beyond the playfield's margins: horizontal pass, then vertical pass.
void cull_offscreen(world::Game& game);

}  // namespace gameplay
