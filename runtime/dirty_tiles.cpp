// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Dirty tiles of the back buffer: a bit per 8 x 8 tile, set by every write, cleared by a fill.
#include "runtime/dirty_tiles.h"

#include <algorithm>
#include <bit>

namespace runtime {

// Sizes round up, so a partly covered tile at the right or bottom edge still has its bit: a width
// of 642 gives 81 columns, and these take 2 words. Each row of tiles starts on a fresh word.
void DirtyTiles::resize(int width, int height) {
  width_ = width;
  height_ = height;
  tile_rows_ = (height + TILE_SIDE - 1) / TILE_SIDE;
  tile_columns_ = (width + TILE_SIDE - 1) / TILE_SIDE;
  words_per_row_ = (tile_columns_ + WORD_BITS - 1) / WORD_BITS;
  dirty_.assign(static_cast<size_t>(tile_rows_) * words_per_row_, 0);
  cleared_.assign(dirty_.size(), 0);
  changed_.assign(dirty_.size(), 0);
  colour_known_ = false;
  all_changed_ = true;
}

// The ends are exclusive, so the last tile comes from the pixel before them: x from 6 to 17 marks
// columns 0 to 2.
void DirtyTiles::mark(int64_t x_begin, int64_t y_begin, int64_t x_end, int64_t y_end) {
  const int first_column = static_cast<int>(x_begin / TILE_SIDE);
  const int last_column = static_cast<int>((x_end - 1) / TILE_SIDE);
  const int first_row = static_cast<int>(y_begin / TILE_SIDE);
  const int last_row = static_cast<int>((y_end - 1) / TILE_SIDE);
  for (int row = first_row; row <= last_row; ++row) {
    uint64_t* words = &dirty_[static_cast<size_t>(row) * words_per_row_];
    for (int column = first_column; column <= last_column;) {
      const int bit = column % WORD_BITS;
      const int bits = std::min(WORD_BITS - bit, last_column - column + 1);
      // Shifting a 64-bit value by 64 is undefined, so a full word gets its mask directly. Columns
      // 60 to 70 take two passes: 4 bits at bit 60, then 7 bits at bit 0 of the next word.
      const uint64_t run = bits == WORD_BITS ? ~uint64_t{0} : ((uint64_t{1} << bits) - 1);
      words[column / WORD_BITS] |= run << bit;
      column += bits;
    }
  }
}

void DirtyTiles::fill_tile_run(Picture& screen, int tile_row, int first_column, int columns,
                               uint32_t argb, FillSpan fill) const {
  const int x_begin = first_column * TILE_SIDE;
  const int x_end = std::min(width_, (first_column + columns) * TILE_SIDE);
  const int y_begin = tile_row * TILE_SIDE;
  const int y_end = std::min(height_, y_begin + TILE_SIDE);
  if (x_begin == 0 && x_end == width_) {  // whole rows lie next to each other: one span
    fill(&screen.pixels[static_cast<size_t>(y_begin) * width_], argb,
         static_cast<size_t>(y_end - y_begin) * width_);
    return;
  }
  for (int y = y_begin; y < y_end; ++y) {
    fill(&screen.pixels[static_cast<size_t>(y) * width_ + x_begin], argb,
         static_cast<size_t>(x_end - x_begin));
  }
}

void DirtyTiles::clear(Picture& screen, uint32_t argb, FillSpan fill) {
  // Filling only dirty tiles is right only while every clean tile already holds argb and the grid
  // matches the picture's size; otherwise everything is filled.
  if (!colour_known_ || argb != colour_ || screen.width != width_ || screen.height != height_) {
    fill(screen.pixels.data(), argb, screen.pixels.size());
    std::fill(dirty_.begin(), dirty_.end(), 0);
    colour_known_ = screen.width == width_ && screen.height == height_;
    colour_ = argb;
    all_changed_ = true;
    return;
  }
  for (int row = 0; row < tile_rows_; ++row) {
    uint64_t* words = &dirty_[static_cast<size_t>(row) * words_per_row_];
    for (int w = 0; w < words_per_row_; ++w) {
      uint64_t bits = words[w];
      while (bits != 0) {  // each run of set bits is one span of tiles
        const int first = std::countr_zero(bits);
        const int length = std::countr_one(bits >> first);
        fill_tile_run(screen, row, w * WORD_BITS + first, length, argb, fill);
        // Drops the run just filled; one that reaches bit 63 would need a shift by 64, so it ends
        // the word instead. With bits 1 to 3 set, first is 1, length is 3 and bits 0 to 3 are
        // masked off.
        bits = length + first == WORD_BITS ? 0 : bits & (~uint64_t{0} << (first + length));
      }
      // A refilled tile differs from what was last shown, so it is remembered here before its
      // dirty bit goes.
      cleared_[static_cast<size_t>(row) * words_per_row_ + w] |= words[w];
      words[w] = 0;
    }
  }
}

void DirtyTiles::take_changes(ChangedRects& out) {
  if (all_changed_) {
    out.set_whole();
  } else {
    // dirty_ stays as it is, because the next clear still has to fill those tiles; until then they
    // are reported again by each call.
    for (size_t i = 0; i < changed_.size(); ++i) changed_[i] = dirty_[i] | cleared_[i];
    out.collect(TileGrid{changed_.data(), words_per_row_, tile_rows_, tile_columns_, TILE_SIDE,
                         width_, height_});
  }
  std::fill(cleared_.begin(), cleared_.end(), 0);
  all_changed_ = false;
}

}  // namespace runtime
