// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Turning any level back into the readable source: one catalogue entry per distinct cell,
// one-character keys, and grids of 32 columns; compiling the result gives the same level.
#pragma once

#include <string>

#include "tools/level/level_cells.h"

namespace tools::level {

// The level source text of a level; from names the file it came from in the header comment.
std::string decompile_level(const world::LevelMap& level, const std::string& from);

}  // namespace tools::level
