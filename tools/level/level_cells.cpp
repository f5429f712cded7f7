// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// A map cell's fields by name and number, and the names of the codes the level source uses.
#include "tools/level/level_cells.h"

#include <array>
#include <cstring>

namespace tools::level {

namespace {

// Gives access to the fields of a map cell by number and by name, on top of the visitor
// world::for_each_field. A field's number is its position in that visitor's order, so field_names,
// set_field, get_field and field_range agree because they walk the same visitor and count the same
// way. Two constant tables pair codes with words; the one for field values is scanned by
// named_value from word to number and by value_name from number to word. Cells are tested and
// compared through get_field, on canonical integers and not on raw bytes.
struct NamedValue {
  std::string_view field;
  std::string_view name;
  int64_t value;
};

// Kinds, layers, behaviours and animation modes under readable names.
constexpr std::array NAMED_VALUES{
    NamedValue{"kind", "free", world::KIND_FREE},
    NamedValue{"kind", "player", world::KIND_PLAYER},
    NamedValue{"kind", "striker", world::KIND_STRIKER},
    NamedValue{"kind", "projectile", world::KIND_PROJECTILE},
    NamedValue{"kind", "target", world::KIND_TARGET},
    NamedValue{"kind", "effect", world::KIND_EFFECT},
    NamedValue{"layer", "back", world::LAYER_BACK},
    NamedValue{"layer", "middle", world::LAYER_MIDDLE},
    NamedValue{"layer", "front", world::LAYER_FRONT},
    NamedValue{"behaviour", "none", 0},
    NamedValue{"behaviour", "aimed", 1},
    NamedValue{"behaviour", "homing", 2},
    NamedValue{"behaviour", "capsule", world::CAPSULE_BEHAVIOUR},
    NamedValue{"behaviour", "shoot_up_left", 4},
    NamedValue{"behaviour", "shoot_up", 5},
    NamedValue{"behaviour", "shoot_up_right", 6},
    NamedValue{"behaviour", "shoot_right", 7},
    NamedValue{"behaviour", "shoot_down_right", 8},
    NamedValue{"behaviour", "shoot_down", 9},
    NamedValue{"behaviour", "shoot_down_left", 10},
    NamedValue{"behaviour", "shoot_left", 11},
    NamedValue{"anim_mode", "still", 0},
    NamedValue{"anim_mode", "loop", 1},
    NamedValue{"anim_mode", "bounce", 2},
    NamedValue{"anim_mode", "bounce_hold_last", 3},
    NamedValue{"anim_mode", "bounce_hold_first", 4},
    NamedValue{"anim_mode", "once", 5},
};

struct SpriteName {
  int first;
  int last;
  std::string_view name;
};

// The sprites the level uses, as the art names them.
constexpr std::array SPRITE_NAMES{
    SpriteName{0, 0, "star"},
    SpriteName{1, 3, "ship"},
    SpriteName{18, 21, "scout"},
    SpriteName{22, 25, "wave_fighter"},
    SpriteName{26, 29, "dart"},
    SpriteName{36, 39, "turret"},
    SpriteName{40, 43, "drone"},
    SpriteName{44, 47, "mine"},
    SpriteName{51, 53, "capsule"},
    SpriteName{54, 57, "heavy_carrier"},
    SpriteName{58, 61, "capsule_carrier"},
    SpriteName{72, 75, "cruiser"},
    SpriteName{76, 79, "sentinel"},
    SpriteName{162, 166, "explosion"},
};

}  // namespace

LevelPtr make_empty_level() {
  auto level = std::make_unique<world::LevelMap>();
  // Overwrites the whole object, padding included, so a field that no file or source sets later
  // reads as 0.
  std::memset(static_cast<void*>(level.get()), 0, sizeof(world::LevelMap));
  return level;
}

const std::array<std::string_view, FIELD_COUNT>& field_names() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. The views point at the visitor's own name strings.
  static const std::array<std::string_view, FIELD_COUNT> names = [] {
    std::array<std::string_view, FIELD_COUNT> result{};
    MapCell cell{};
    int i = 0;
    world::for_each_field(cell, [&](const char* name, auto&) { result[i++] = name; });
    return result;
  }();
  return names;
}

std::optional<int> field_index(std::string_view name) {
  const auto& names = field_names();
  // The match is exact, including letter case.
  for (int i = 0; i < FIELD_COUNT; ++i) {
    if (names[i] == name) return i;
  }
  return std::nullopt;
}

void set_field(MapCell& cell, int index, int64_t value) {
  // The visitor passes each field with its own type, and the counter picks the one wanted. An
  // index outside the table matches nothing and leaves the cell as it was. In an unsigned 8-bit
  // field, 300 is stored as 44 (300 - 256).
  int i = 0;
  world::for_each_field(cell, [&](const char*, auto& field) {
    if (i++ == index) store_value(field, value);
  });
}

int64_t get_field(const MapCell& cell, int index) {
  int64_t result = 0;
  int i = 0;
  world::for_each_field(cell, [&](const char*, const auto& field) {
    if (i++ == index) result = canonical_value(field);
  });
  return result;
}

std::pair<int64_t, int64_t> field_range(int index) {
  // Only the type of the field matters here, so a blank cell serves to walk the table. An unknown
  // index gives 0..0.
  MapCell cell{};
  std::pair<int64_t, int64_t> result{0, 0};
  int i = 0;
  world::for_each_field(cell, [&](const char*, auto& field) {
    if (i++ == index) result = source_range<std::remove_cvref_t<decltype(field)>>();
  });
  return result;
}

// Looks at the whole table and not just at kind: a cell of kind 0 with another field set is not
// empty, which lets the checker report it.
bool is_empty(const MapCell& cell) {
  for (int i = 0; i < FIELD_COUNT; ++i) {
    if (get_field(cell, i) != 0) return false;
  }
  return true;
}

bool same_cell(const MapCell& a, const MapCell& b) {
  for (int i = 0; i < FIELD_COUNT; ++i) {
    if (get_field(a, i) != get_field(b, i)) return false;
  }
  return true;
}

std::optional<int64_t> named_value(std::string_view field, std::string_view word) {
  // The field is part of the match because the same number has different names: 1 is "player" as a
  // kind and "aimed" as a behaviour.
  for (const auto& v : NAMED_VALUES) {
    if (v.field == field && v.name == word) return v.value;
  }
  return std::nullopt;
}

std::optional<std::string_view> value_name(std::string_view field, int64_t value) {
  for (const auto& v : NAMED_VALUES) {
    if (v.field == field && v.value == value) return v.name;
  }
  return std::nullopt;
}

std::optional<std::string_view> sprite_name(int64_t id) {
  // Both ends of a range belong to it, so 18 and 21 are both "scout"; 4 to 17 fall between two
  // rows and have no name.
  for (const auto& s : SPRITE_NAMES) {
    if (id >= s.first && id <= s.last) return s.name;
  }
  return std::nullopt;
}

}  // namespace tools::level
