// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The level checker: finds cells whose values the game cannot show or use, each reported with
// its column and row.
#pragma once

#include <string>
#include <vector>

#include "tools/level/level_cells.h"

namespace tools::level {

struct Finding {
  int column;
  int row;
  std::string message;
};

// Every problem of every cell with something in it, column by column, row by row.
std::vector<Finding> check_level(const world::LevelMap& level);

// True when id names a sprite the atlas has: 0..593, 1000..1063, 1100, 1101.
bool is_sprite_id(int64_t id);

}  // namespace tools::level
