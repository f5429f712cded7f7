// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Player stats: the upgradable values and the power-up selection, set once at start-up.
#pragma once

#include "world/game.h"

namespace world {

// Start values in their order; powerup_selected is set later by init_entity_table.
void init_player_stats(Game& game);

}  // namespace world
