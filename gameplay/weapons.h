// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The player's weapons: fanned volleys on the fire key, bombs on the bomb key.
#pragma once

#include "runtime/runtime.h"
#include "world/game.h"

namespace gameplay {

// The bomb's sprite: the collision pass knows a bomb by it and bursts it into fragments.
constexpr uint16_t BOMB_SPRITE = 1003;

// Counts the reload down; a pressed fire key with the reload run out fires a volley.
void fire_weapons(world::Game& game);

// A pressed bomb key drops a bomb while bombs are left.
void drop_bomb(world::Game& game);

}  // namespace gameplay
