// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Sharp scaling by tables: each screen column and row knows the one or two game pixels it
// covers; game rows are widened once and the screen rows between two of them mix the two.
#include "runtime/sharp_scale.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace runtime {

namespace {

// Screen pixel i of `dst` covers [i * src, (i + 1) * src) in units of 1/dst game pixel.
std::vector<SharpScaler::Tap> make_taps(int src, int dst) {
  std::vector<SharpScaler::Tap> taps(static_cast<size_t>(dst));
  for (int i = 0; i < dst; ++i) {
    const int64_t start = int64_t{i} * src;
    const int from = static_cast<int>(start / dst);
    const int64_t boundary = int64_t{from + 1} * dst;
    SharpScaler::Tap& tap = taps[static_cast<size_t>(i)];
    tap.from = from;
    if (start + src > boundary) {  // straddles two game pixels: covered in proportion
      tap.weight =
          static_cast<uint32_t>(((boundary - start) * SharpScaler::FULL_WEIGHT + src / 2) / src);
    }
  }
  return taps;
}

// The screen pixels [first, end) that show game pixels [from, from + count) of `src` on `dst`.
void screen_span(int from, int count, int src, int dst, int& first, int& end) {
  first = static_cast<int>(int64_t{from} * dst / src);
  end = static_cast<int>((int64_t{from + count} * dst + src - 1) / src);
}

}  // namespace

void SharpScaler::set_sizes(int src_w, int src_h, int dst_w, int dst_h) {
  if (src_w == src_w_ && src_h == src_h_ && static_cast<int>(columns_.size()) == dst_w &&
      static_cast<int>(rows_.size()) == dst_h) {
    return;
  }
  src_w_ = src_w;
  src_h_ = src_h;
  columns_ = make_taps(src_w, dst_w);
  rows_ = make_taps(src_h, dst_h);
  for (std::vector<uint32_t>& row : widened_) row.assign(static_cast<size_t>(dst_w), 0);
}

// Game row `row` widened for screen columns [first, end), kept while the next screen rows mix it.
const uint32_t* SharpScaler::scaled_row(const Picture& picture, int row, int first, int end) {
  for (int slot = 0; slot < 2; ++slot) {
    if (widened_row_[slot] == row) return widened_[slot].data() + first;
  }
  // Rows are asked for from the top down: the older one makes room.
  const int slot = widened_row_[0] < widened_row_[1] ? 0 : 1;
  widened_row_[slot] = row;
  const uint32_t* from = &picture.pixels[static_cast<size_t>(row) * picture.width];
  uint32_t* out = widened_[slot].data();
  for (int x = first; x < end; ++x) {
    const Tap& tap = columns_[static_cast<size_t>(x)];
    out[x] = tap.weight == FULL_WEIGHT
                 ? from[tap.from]
                 : blend_pixels(from[tap.from], from[tap.from + 1], tap.weight);
  }
  return out + first;
}

PixelRect SharpScaler::copy(const Picture& picture, const PixelRect& part,
                            const ScaledTarget& target) {
  const int dst_w = static_cast<int>(columns_.size());
  const int dst_h = static_cast<int>(rows_.size());
  int first_x = 0, end_x = 0, first_y = 0, end_y = 0;
  screen_span(part.x, part.w, src_w_, dst_w, first_x, end_x);
  screen_span(part.y, part.h, src_h_, dst_h, first_y, end_y);
  widened_row_[0] = widened_row_[1] = -1;  // a new picture, or other columns
  const size_t row_bytes = static_cast<size_t>(end_x - first_x) * sizeof(uint32_t);
  for (int y = first_y; y < end_y; ++y) {
    const Tap& tap = rows_[static_cast<size_t>(y)];
    uint32_t* out = target.pixels + static_cast<std::ptrdiff_t>(target.y + y) * target.pitch +
                    target.x + first_x;
    const uint32_t* upper = scaled_row(picture, tap.from, first_x, end_x);
    if (tap.weight == FULL_WEIGHT) {
      std::memcpy(out, upper, row_bytes);
      continue;
    }
    const uint32_t* lower = scaled_row(picture, tap.from + 1, first_x, end_x);
    for (int x = 0; x < end_x - first_x; ++x) out[x] = blend_pixels(upper[x], lower[x], tap.weight);
  }
  return PixelRect{target.x + first_x, target.y + first_y, end_x - first_x, end_y - first_y};
}

}  // namespace runtime
