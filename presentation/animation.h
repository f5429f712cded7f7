// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Sprite animation: a loop, three back-and-forth modes and play-once.
#pragma once

#include "runtime/runtime.h"
#include "world/game.h"

namespace presentation {

// One animation update of every live slot 0..1024.
void update_animation(world::Game& game);

}  // namespace presentation
