// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Whole-factor and filling scaling of the picture onto the drawable.
#include "runtime/sdl_scaling.h"

#include <algorithm>
#include <cstdint>

namespace runtime {

namespace {

// AUTO fills where the whole factor leaves more than this share of the height unused.
constexpr int UNUSED_HEIGHT_DENOMINATOR = 4;

}  // namespace

WholeScale fit_whole_scale(int out_w, int out_h, int w, int h) {
  const int factor = (w > 0 && h > 0) ? std::max(1, std::min(out_w / w, out_h / h)) : 1;
  // Halved as a difference, not as two halves: an odd leftover pixel goes right and below.
  return WholeScale{factor, (out_w - w * factor) / 2, (out_h - h * factor) / 2};
}

int largest_window_scale(int desk_w, int desk_h, int w, int h) {
  if (w <= 0 || h <= 0) return 1;
  return std::max(1, std::min(desk_w / w, desk_h / h));
}

Scaling chosen_scaling(Scaling scaling, int out_w, int out_h, int w, int h) {
  if (scaling != Scaling::AUTO) return scaling;
  if (w <= 0 || h <= 0 || out_h <= 0) return Scaling::WHOLE;
  const int unused = out_h - h * fit_whole_scale(out_w, out_h, w, h).factor;
  return unused * UNUSED_HEIGHT_DENOMINATOR > out_h ? Scaling::FILL : Scaling::WHOLE;
}

PicturePlace place_picture(Scaling scaling, int out_w, int out_h, int w, int h) {
  const WholeScale whole = fit_whole_scale(out_w, out_h, w, h);
  const PicturePlace at_whole{whole.x, whole.y, w * whole.factor, h * whole.factor, whole.factor};
  if (chosen_scaling(scaling, out_w, out_h, w, h) != Scaling::FILL || out_w < w || out_h < h) {
    return at_whole;
  }
  // The tighter side fills the drawable; the other keeps the picture's shape, rounded down.
  int fill_w = out_w;
  int fill_h = static_cast<int>(int64_t{h} * out_w / w);
  if (int64_t{out_w} * h > int64_t{out_h} * w) {
    fill_h = out_h;
    fill_w = static_cast<int>(int64_t{w} * out_h / h);
  }
  if (fill_w == at_whole.w && fill_h == at_whole.h) return at_whole;
  return PicturePlace{(out_w - fill_w) / 2, (out_h - fill_h) / 2, fill_w, fill_h, 0};
}

}  // namespace runtime
