// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The picture scaled by a fractional factor of 1 or more with every game pixel a crisp block:
// each screen pixel takes the game pixels it covers in proportion ("sharp bilinear"), so a
// block's inside is its pixel exactly and at most one blended pixel lies between two blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/changed_rects.h"
#include "runtime/runtime.h"
#include "runtime/scaled_copy.h"

namespace runtime {

class SharpScaler {
 public:
  static constexpr uint32_t FULL_WEIGHT = 256;  // a screen pixel wholly inside one game pixel

  // A src_w x src_h picture shown on a dst_w x dst_h rectangle, each side at least as large.
  // The tables are made again only when a size changes.
  void set_sizes(int src_w, int src_h, int dst_w, int dst_h);

  // Copies the screen pixels that show `part` of `picture` (inside it) to the target, whose
  // (x, y) is the scaled picture's corner (its factor is not read); the rectangle they cover on
  // the target, a little larger than `part` scaled where its edges blend with its neighbours.
  PixelRect copy(const Picture& picture, const PixelRect& part, const ScaledTarget& target);

  // One screen column's or row's share of the picture: `weight` of game pixel `from`, the rest
  // of `from + 1`.
  struct Tap {
    int from = 0;
    uint32_t weight = FULL_WEIGHT;
  };
  const std::vector<Tap>& column_taps() const { return columns_; }
  const std::vector<Tap>& row_taps() const { return rows_; }

 private:
  const uint32_t* scaled_row(const Picture& picture, int row, int first, int end);

  int src_w_ = 0, src_h_ = 0;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  // Two game rows widened for the screen, the ones a blended screen row mixes.
  std::vector<uint32_t> widened_[2];
  int widened_row_[2] = {-1, -1};
};

// The mix of two pixels, `weight` of 256 of the first: every channel between the two.
inline uint32_t blend_pixels(uint32_t a, uint32_t b, uint32_t weight) {
  constexpr uint32_t RED_BLUE = 0x00FF00FFu;
  constexpr uint32_t GREEN = 0x0000FF00u;
  const uint32_t rest = SharpScaler::FULL_WEIGHT - weight;
  const uint32_t rb = (((a & RED_BLUE) * weight + (b & RED_BLUE) * rest) >> 8) & RED_BLUE;
  const uint32_t g = (((a & GREEN) * weight + (b & GREEN) * rest) >> 8) & GREEN;
  return (a & 0xFF000000u) | rb | g;
}

}  // namespace runtime
