// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Where the back buffer has been drawn on since it was last cleared, in 8 x 8 tiles, so that
// the next clear to the same colour fills only those tiles. Most of a frame is empty space, so
// this is a small part of the buffer; the bytes come out the same as a clear of the whole.
// The same tiles tell presenting which parts of the picture changed since it was last shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/changed_rects.h"
#include "runtime/pixel_spans.h"
#include "runtime/runtime.h"

namespace runtime {

class DirtyTiles {
 public:
  // A new buffer of w x h: nothing is known of its colour, so the next clear fills it all.
  void resize(int width, int height);
  // Pixels [x_begin, x_end) x [y_begin, y_end) (inside the buffer, not empty) were written.
  void mark(int64_t x_begin, int64_t y_begin, int64_t x_end, int64_t y_end);
  // Makes every pixel of screen argb, filling only what was written since a clear to argb.
  void clear(Picture& screen, uint32_t argb, FillSpan fill);
  // The parts of the buffer written or cleared since the last call (all of it after a resize
  // or a clear of the whole), as rectangles.
  void take_changes(ChangedRects& out);

 private:
  static constexpr int TILE_SIDE = 8;  // pixels; one bit per tile
  static constexpr int WORD_BITS = 64;

  void fill_tile_run(Picture& screen, int tile_row, int first_column, int columns,
                     uint32_t argb, FillSpan fill) const;

  int width_ = 0, height_ = 0;
  int tile_rows_ = 0, words_per_row_ = 0;
  int tile_columns_ = 0;
  std::vector<uint64_t> dirty_;  // tile_rows_ x words_per_row_ bits, tile column order
  std::vector<uint64_t> cleared_;  // the same grid: tiles filled by a clear since take_changes
  std::vector<uint64_t> changed_;  // the same grid: what take_changes hands on
  bool all_changed_ = true;       // the whole buffer changed since take_changes
  bool colour_known_ = false;    // every clean tile holds colour_
  uint32_t colour_ = 0;
};

}  // namespace runtime
