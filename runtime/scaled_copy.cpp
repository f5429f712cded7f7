// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Whole-factor scaling by rows: a row is widened once, then copied for the block's other rows.
#include "runtime/scaled_copy.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace runtime {

PixelRect copy_scaled(const Picture& picture, const PixelRect& part, const ScaledTarget& target) {
  const int f = target.factor;
  const PixelRect placed{target.x + part.x * f, target.y + part.y * f, part.w * f, part.h * f};
  const size_t row_bytes = static_cast<size_t>(placed.w) * sizeof(uint32_t);
  for (int y = 0; y < part.h; ++y) {
    const uint32_t* from = &picture.pixels[static_cast<size_t>(part.y + y) * picture.width + part.x];
    uint32_t* first = target.pixels + static_cast<std::ptrdiff_t>(placed.y + y * f) * target.pitch + placed.x;
    if (f == 1) {
      std::memcpy(first, from, row_bytes);
      continue;
    }
    for (int x = 0; x < part.w; ++x) std::fill_n(first + static_cast<std::ptrdiff_t>(x) * f, f, from[x]);
    for (int copy = 1; copy < f; ++copy) {
      std::memcpy(first + static_cast<std::ptrdiff_t>(copy) * target.pitch, first, row_bytes);
    }
  }
  return placed;
}

}  // namespace runtime
