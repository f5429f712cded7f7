// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Whole-factor scaling of the picture onto the drawable.
#include "runtime/sdl_scaling.h"

#include <algorithm>

namespace runtime {

WholeScale fit_whole_scale(int out_w, int out_h, int w, int h) {
  const int factor = (w > 0 && h > 0) ? std::max(1, std::min(out_w / w, out_h / h)) : 1;
  // Halved as a difference, not as two halves: an odd leftover pixel goes right and below.
  return WholeScale{factor, (out_w - w * factor) / 2, (out_h - h * factor) / 2};
}

int largest_window_scale(int desk_w, int desk_h, int w, int h) {
  if (w <= 0 || h <= 0) return 1;
  return std::max(1, std::min(desk_w / w, desk_h / h));
}

}  // namespace runtime
