// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Where a picture goes on a drawable larger than itself: the largest whole factor that fits,
// so every game pixel stays a square block, and the corner that centres it.
#pragma once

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

}  // namespace runtime
