// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The parts of the picture that changed since it was last shown, as a few rectangles made from
// a grid of changed 8 x 8 tiles: what presenting has to send to the screen. Each rectangle costs
// a call into the display library, so near neighbours on a row of tiles are sent as one, rows
// of the same span become one taller rectangle, and a picture that changed almost everywhere is
// sent whole.
#pragma once

#include <array>
#include <cstdint>

namespace runtime {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
};

// One bit per tile, a row of tiles after another, the first column in the lowest bit of the
// row's first word; the picture's size in pixels clips the last row and column of tiles.
struct TileGrid {
  const uint64_t* words = nullptr;
  int words_per_row = 0;
  int tile_rows = 0;
  int tile_columns = 0;
  int tile_side = 0;
  int width = 0, height = 0;  // pixels
};

class ChangedRects {
 public:
  static constexpr int MAX_RECTS = 96;  // more than the rows of tiles of the game's picture

  // Sets the rectangles from the grid's changed tiles (whole() when merging them would take too
  // many rectangles or cover most of the picture anyway).
  void collect(const TileGrid& grid);
  void set_whole() { whole_ = true, count_ = 0; }

  bool whole() const { return whole_; }
  bool none() const { return !whole_ && count_ == 0; }
  int count() const { return count_; }
  const PixelRect& operator[](int i) const { return rects_[i]; }

 private:
  bool collect_runs(const TileGrid& grid, int merge_gap);
  bool add_run(const TileGrid& grid, int row, int first, int end);

  bool whole_ = false;
  int count_ = 0;
  std::array<PixelRect, MAX_RECTS> rects_{};
};

}  // namespace runtime
