// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The level file "data/mapa.px": one integer per line, 26 lines per cell, columns 1..512 by
// rows 1..18, read once at start-up into the LevelMap.
#include "world/level_map.h"

#include <algorithm>
#include <array>

#include "world/entity_fields.h"

namespace world {

namespace {

constexpr int LEVEL_FILE = 0;  // file number; stays open until the runtime shuts down
constexpr char LOAD_ERROR_TITLE[] = "error";
constexpr char LOAD_ERROR_TEXT[] = "biom file not load";

// An integer field keeps the low bits of the 64-bit value (two's complement, a modular
// conversion since C++20); a float field takes the nearest 32-bit float.
template <typename Field>
void store_field(Field& field, int64_t value) {
  field = static_cast<Field>(value);
}

}  // namespace

void load_level_map(Game& game, runtime::Runtime& rt) {
  if (!rt.open_data_file(LEVEL_FILE, LEVEL_PATH)) {
    rt.message_box(LOAD_ERROR_TITLE, LOAD_ERROR_TEXT, runtime::BOX_OK);
    return;  // the map stays all zero: no column ever spawns anything
  }
  // Past the end of the file every line reads as 0, so a short file leaves the rest empty:
  // those cells are emptied at once instead of being read line by empty line.
  std::array<int64_t, MAP_FIELDS> values;
  for (int column = 1; column <= MAP_COLUMNS; ++column) {
    for (int row = 1; row <= MAP_ROWS; ++row) {
      if (rt.data_file_ended(LEVEL_FILE)) {
        std::fill(&game.level_map.at(column, row), game.level_map.cells.end(), MapCell{});
        return;
      }
      rt.read_integer_lines(LEVEL_FILE, values.data(), values.size());
      size_t next = 0;
      for_each_field(game.level_map.at(column, row),
                     [&](const char*, auto& field) { store_field(field, values[next++]); });
    }
  }
}

}  // namespace world
