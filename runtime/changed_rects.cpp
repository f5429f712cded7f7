// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Changed tiles merged into rectangles: runs along each row of tiles, then runs of the same
// span on rows below each other.
#include "runtime/changed_rects.h"

#include <algorithm>
#include <bit>

namespace runtime {

namespace {

constexpr int WORD_BITS = 64;
// Tiles of unchanged picture between two runs of a row that are sent with them rather than
// apart: a call costs more than a few hundred pixels copied.
constexpr int MERGE_GAP_TILES = 4;
// From this share of the picture on, one upload of the whole costs less than the pieces.
constexpr int WHOLE_PERCENT = 75;

// The first column from `from` on whose bit is `set`, or the number of columns.
int next_column(const TileGrid& grid, int row, int from, bool set) {
  const uint64_t* words = grid.words + static_cast<size_t>(row) * grid.words_per_row;
  for (int w = from / WORD_BITS; w < grid.words_per_row; ++w) {
    uint64_t bits = set ? words[w] : ~words[w];
    if (w == from / WORD_BITS) bits &= ~uint64_t{0} << (from % WORD_BITS);
    if (bits != 0) return std::min(grid.tile_columns, w * WORD_BITS + std::countr_zero(bits));
  }
  return grid.tile_columns;
}

}  // namespace

void ChangedRects::collect(const TileGrid& grid) {
  whole_ = false;
  // Precise runs first; where they are too many, one span a row of tiles; then the whole.
  if (!collect_runs(grid, MERGE_GAP_TILES) && !collect_runs(grid, grid.tile_columns)) {
    set_whole();
    return;
  }
  int64_t area = 0;
  for (int i = 0; i < count_; ++i) area += int64_t{rects_[i].w} * rects_[i].h;
  if (area * 100 >= int64_t{grid.width} * grid.height * WHOLE_PERCENT) set_whole();
}

// False when the runs take more than MAX_RECTS rectangles.
bool ChangedRects::collect_runs(const TileGrid& grid, int merge_gap) {
  count_ = 0;
  for (int row = 0; row < grid.tile_rows; ++row) {
    int first = next_column(grid, row, 0, true);
    while (first < grid.tile_columns) {
      int end = next_column(grid, row, first, false);
      for (int next = next_column(grid, row, end, true);
           next < grid.tile_columns && next - end <= merge_gap;
           next = next_column(grid, row, end, true)) {
        end = next_column(grid, row, next, false);
      }
      if (!add_run(grid, row, first, end)) return false;
      first = next_column(grid, row, end, true);
    }
  }
  return true;
}

// The run [first, end) of tiles on `row` grows a rectangle of the same span that ends on the
// row above, or starts a new one.
bool ChangedRects::add_run(const TileGrid& grid, int row, int first, int end) {
  const int side = grid.tile_side;
  const int x = first * side;
  const int w = std::min(grid.width, end * side) - x;
  const int y = row * side;
  const int h = std::min(grid.height, y + side) - y;
  for (int i = 0; i < count_; ++i) {
    PixelRect& above = rects_[i];
    if (above.x == x && above.w == w && above.y + above.h == y) {
      above.h += h;
      return true;
    }
  }
  if (count_ == MAX_RECTS) return false;
  rects_[count_++] = PixelRect{x, y, w, h};
  return true;
}

}  // namespace runtime
