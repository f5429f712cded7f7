// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The readable level source: an enemy catalogue with every field by name, keys that give
// enemies one-letter names, waves drawn as 18-row grids, and formation helpers. Compiled into
// the LevelMap that the level file holds.
#pragma once

#include <string>
#include <vector>

#include "tools/level/level_cells.h"

namespace tools::level {

struct SourceText {
  std::string name;  // shown in messages as name:line
  std::string text;
};

struct CompiledLevel {
  LevelPtr level;
  std::vector<std::string> errors;  // "file:line: what", in source order; empty = success
  std::vector<std::string> origin;  // per cell (column * 19 + row): "file:line" that placed it
  int enemy_types = 0;
  int cells_placed = 0;

  const std::string& origin_of(int column, int row) const {
    return origin[static_cast<size_t>(column * (world::MAP_ROWS + 1) + row)];
  }
};

// Compiles the sources in order; every name (enemy, key) is shared by all of them.
CompiledLevel compile_sources(const std::vector<SourceText>& sources);
// The same from files; an unreadable file is an error of its own.
CompiledLevel compile_files(const std::vector<std::string>& paths);

// Reads a whole file as text; false when it cannot be opened.
bool read_text_file(const std::string& path, std::string& text);

}  // namespace tools::level
