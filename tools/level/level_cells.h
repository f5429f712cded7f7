// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// What the level tool knows about a map cell: its 26 fields by name and width, how a line of
// the level file is stored into a field, and the names a person may write for the codes.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "world/entity_fields.h"
#include "world/game.h"

namespace tools::level {

using world::MapCell;

constexpr int FIELD_COUNT = world::MAP_FIELDS;
constexpr long LEVEL_FILE_LINES = long{world::MAP_COLUMNS} * world::MAP_ROWS * FIELD_COUNT;

// The whole map on the heap (it is about half a megabyte), zero-filled.
using LevelPtr = std::unique_ptr<world::LevelMap>;
LevelPtr make_empty_level();

// Field names in table order ("kind" .. "drops_capsule").
const std::array<std::string_view, FIELD_COUNT>& field_names();
// Index 0..25 of a field name, or nothing.
std::optional<int> field_index(std::string_view name);

// A field stores a line's 64-bit value as the loader does: the low 8, 16 or 32 bits, or the
// nearest 32-bit float.
template <typename Field>
void store_value(Field& field, int64_t value) {
  if constexpr (std::is_same_v<Field, float>) {
    field = static_cast<float>(value);
  } else {
    field = static_cast<Field>(value);  // modulo 2^bits, well defined since C++20
  }
}

// The integer that, written on a line, stores exactly this field value again.
template <typename Field>
int64_t canonical_value(Field field) {
  if constexpr (std::is_same_v<Field, float>) {
    // Floats here come from integers, so they are whole; 2^63 itself reads back from the
    // largest 64-bit integer, which rounds up to it.
    constexpr float TWO_TO_63 = 9223372036854775808.0f;
    if (field >= TWO_TO_63) return std::numeric_limits<int64_t>::max();
    if (field <= -TWO_TO_63) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(field);
  } else {
    return static_cast<int64_t>(field);
  }
}

// The range a person may write for a field in the level source: exactly the values the field
// holds (an unsigned 16-bit field 0..65535); a float field takes any 64-bit value, rounded to
// the nearest float as the game does.
template <typename Field>
constexpr std::pair<int64_t, int64_t> source_range() {
  if constexpr (std::is_same_v<Field, float>) {
    return {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
  } else {
    return {std::numeric_limits<Field>::min(), std::numeric_limits<Field>::max()};
  }
}

// Sets field number index of a cell to value (stored as the loader would).
void set_field(MapCell& cell, int index, int64_t value);
// Field number index of a cell as its canonical integer.
int64_t get_field(const MapCell& cell, int index);
// The values the source accepts for field number index.
std::pair<int64_t, int64_t> field_range(int index);

bool is_empty(const MapCell& cell);
bool same_cell(const MapCell& a, const MapCell& b);

// Names a person may write instead of numbers for kind, layer, behaviour and anim_mode.
std::optional<int64_t> named_value(std::string_view field, std::string_view word);
// The name of a value of one of those fields, or nothing.
std::optional<std::string_view> value_name(std::string_view field, int64_t value);

// The readable name of a sprite id (for decompiled enemy names), or nothing.
std::optional<std::string_view> sprite_name(int64_t id);

}  // namespace tools::level
