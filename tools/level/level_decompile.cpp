// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Decompiling a level: distinct cells become named enemies, the most frequent ones get grid
// keys, and the rest (a level with very many distinct cells) is placed one by one.
#include "tools/level/level_decompile.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

namespace tools::level {

namespace {

constexpr int GRID_WIDTH = 32;  // columns per decompiled wave
// Grid keys in the order they are handed out; '.', ' ', '|', '#' and '=' mean something else.
constexpr std::string_view KEY_CHARACTERS =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!$%&*+-/:;<>?@^_~";

struct Distinct {
  MapCell cell;
  std::string name;
  int uses = 0;
  char key = 0;  // 0 = placed one by one
};

// The fields of a cell as a key for finding equal cells.
std::vector<int64_t> cell_values(const MapCell& cell) {
  std::vector<int64_t> values(FIELD_COUNT);
  for (int i = 0; i < FIELD_COUNT; ++i) values[i] = get_field(cell, i);
  return values;
}

std::string value_text(int field, int64_t value) {
  if (auto name = value_name(field_names()[field], value)) return std::string(*name);
  return std::to_string(value);
}

class Decompiler {
 public:
  explicit Decompiler(const world::LevelMap& level) : level_(level) {}

  std::string run(const std::string& from) {
    collect();
    hand_out_keys();
    out_ << "# Level decompiled from " << from << ": " << distinct_.size() << " distinct cells, "
         << placed_ << " placed.\n\n";
    catalogue();
    keys();
    grids();
    single_placements();
    return out_.str();
  }

 private:
  void collect() {
    std::map<std::vector<int64_t>, size_t> index;
    std::map<std::string, int> names_used;
    for (int column = 1; column <= world::MAP_COLUMNS; ++column) {
      for (int row = 1; row <= world::MAP_ROWS; ++row) {
        const MapCell& cell = level_.at(column, row);
        if (is_empty(cell)) continue;
        ++placed_;
        auto [it, added] = index.try_emplace(cell_values(cell), distinct_.size());
        if (added) {
          const std::string base(sprite_name(cell.frame).value_or("cell"));
          distinct_.push_back({cell, base + "_" + std::to_string(++names_used[base])});
        }
        ++distinct_[it->second].uses;
        cell_index_[column * (world::MAP_ROWS + 1) + row] = it->second;
      }
    }
  }

  // The most used cells get keys, ties in order of first appearance.
  void hand_out_keys() {
    std::vector<size_t> order(distinct_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return distinct_[a].uses > distinct_[b].uses; });
    for (size_t i = 0; i < order.size() && i < KEY_CHARACTERS.size(); ++i) {
      distinct_[order[i]].key = KEY_CHARACTERS[i];
    }
  }

  void catalogue() {
    for (const auto& d : distinct_) {
      out_ << "enemy " << d.name << "\n";
      for (int field = 0; field < FIELD_COUNT; ++field) {
        const int64_t value = get_field(d.cell, field);
        if (value == 0 && field != 0) continue;  // kind always, the rest when set
        out_ << "  " << field_names()[field] << " " << value_text(field, value) << "\n";
      }
      out_ << "\n";
    }
  }

  void keys() {
    for (const auto& d : distinct_) {
      if (d.key) out_ << "key " << d.key << " " << d.name << "\n";
    }
    if (!distinct_.empty()) out_ << "\n";
  }

  const Distinct* at(int column, int row) const {
    auto it = cell_index_.find(column * (world::MAP_ROWS + 1) + row);
    return it == cell_index_.end() ? nullptr : &distinct_[it->second];
  }

  void grids() {
    for (int first = 1; first <= world::MAP_COLUMNS; first += GRID_WIDTH) {
      const int last = std::min(first + GRID_WIDTH - 1, world::MAP_COLUMNS);
      int width = 0;  // up to the last keyed cell of the block
      for (int column = first; column <= last; ++column) {
        for (int row = 1; row <= world::MAP_ROWS; ++row) {
          const Distinct* d = at(column, row);
          if (d && d->key) width = column - first + 1;
        }
      }
      if (width == 0) continue;
      out_ << "wave columns_" << first << "_" << last << " at " << first << "\n";
      for (int row = 1; row <= world::MAP_ROWS; ++row) {
        out_ << "|";
        for (int column = first; column < first + width; ++column) {
          const Distinct* d = at(column, row);
          out_ << (d && d->key ? d->key : '.');
        }
        out_ << "\n";
      }
      out_ << "\n";
    }
  }

  void single_placements() {
    for (int column = 1; column <= world::MAP_COLUMNS; ++column) {
      for (int row = 1; row <= world::MAP_ROWS; ++row) {
        const Distinct* d = at(column, row);
        if (d && !d->key) out_ << "place " << d->name << " " << column << " " << row << "\n";
      }
    }
  }

  const world::LevelMap& level_;
  std::vector<Distinct> distinct_;
  std::map<int, size_t> cell_index_;
  int placed_ = 0;
  std::ostringstream out_;
};

}  // namespace

std::string decompile_level(const world::LevelMap& level, const std::string& from) {
  return Decompiler(level).run(from);
}

}  // namespace tools::level
