// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The level file "data/mapa.px" read into the LevelMap once at start-up.
#pragma once

#include "runtime/runtime.h"
#include "world/game.h"

namespace world {

constexpr char LEVEL_PATH[] = "data/mapa.px";  // relative to the working folder

// Reads the level file line by line into columns 1..512, rows 1..18; shows the "error" box
// and leaves the map empty when the file can be neither opened nor created.
void load_level_map(Game& game, runtime::Runtime& rt);

}  // namespace world
