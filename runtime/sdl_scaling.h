// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Where a picture goes on a drawable larger than itself: the largest whole factor that fits,
// so every game pixel stays a square block, or the largest size of the picture's shape that
// fits ("fill"), its pixels crisp blocks with a blended pixel at most between them; centred.
#pragma once

#include <cstdint>
#include <string_view>

namespace runtime {

struct WholeScale {
  int factor;  // 1 or more
  int x;       // top-left corner of the scaled picture on the drawable
  int y;
};

// The placement of a w x h picture on an out_w x out_h drawable. A drawable smaller than the
// picture still shows it at 1x, centred, its edges cut off.
WholeScale fit_whole_scale(int out_w, int out_h, int w, int h);

// The largest whole scale at which a w x h picture's window fits a desktop of desk_w x desk_h
// (its usable part), never below 1.
int largest_window_scale(int desk_w, int desk_h, int w, int h);

// How the picture grows to the drawable. AUTO is FILL where the whole factor would leave more
// than a quarter of the drawable's height unused, WHOLE elsewhere.
enum class Scaling : uint8_t { AUTO, FILL, WHOLE };
constexpr std::string_view SCALING_NAMES[] = {"auto", "fill", "whole"};

// The picture's place on the drawable: its rectangle, and its whole factor when it has one
// (0 when it is filled at a fractional scale).
struct PicturePlace {
  int x = 0, y = 0, w = 0, h = 0;
  int factor = 1;
  bool operator==(const PicturePlace&) const = default;
};

// What AUTO comes to on an out_w x out_h drawable: FILL or WHOLE.
Scaling chosen_scaling(Scaling scaling, int out_w, int out_h, int w, int h);

// Where a w x h picture goes on an out_w x out_h drawable with `scaling`. Filling never goes
// below 1x (a smaller drawable shows the picture at 1x, centred, cut off), and a fill that
// comes to a whole factor is that factor.
PicturePlace place_picture(Scaling scaling, int out_w, int out_h, int w, int h);

}  // namespace runtime
