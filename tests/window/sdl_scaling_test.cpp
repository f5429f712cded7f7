// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The picture's whole-factor placement on a window's or desktop's drawable.
#include "runtime/sdl_scaling.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* what;
  int out_w, out_h, w, h;
  int factor, x, y;
};

// clang-format off
constexpr Case CASES[] = {
    {"the plain window",                     800,  576, 800, 576, 1,    0,   0},
    {"a window at --scale 2",               1600, 1152, 800, 576, 2,    0,   0},
    {"a window at --scale 8",               6400, 4608, 800, 576, 8,    0,   0},
    {"a scale 2 window on a 2x display",    3200, 2304, 800, 576, 4,    0,   0},
    {"an odd leftover pixel",               1601, 1153, 800, 576, 2,    0,   0},
    {"a 1920 x 1080 desktop",               1920, 1080, 800, 600, 1,  560, 240},
    {"a 2560 x 1440 desktop",               2560, 1440, 800, 600, 2,  480, 120},
    {"a 3840 x 2160 desktop",               3840, 2160, 800, 600, 3,  720, 180},
    {"height the tighter side",             3000, 1300, 800, 600, 2,  700,  50},
    {"a desktop smaller than the picture",   640,  480, 800, 600, 1,  -80, -60},
};
// clang-format on

TEST(FitWholeScale, LargestWholeFactorThatFitsCentred) {
  for (const Case& c : CASES) {
    const runtime::WholeScale got = runtime::fit_whole_scale(c.out_w, c.out_h, c.w, c.h);
    EXPECT_EQ(got.factor, c.factor) << c.what;
    EXPECT_EQ(got.x, c.x) << c.what;
    EXPECT_EQ(got.y, c.y) << c.what;
  }
}

// A window's scale lowered to what fits the desktop: --scale 2 on a 1280 x 800 screen opened a
// 1600 x 1152 window before.
TEST(LargestWindowScale, IsTheLargestThatFitsTheDesktop) {
  struct Fit {
    int desk_w, desk_h, scale;
  };
  constexpr Fit FITS[] = {{1280, 800, 1},  {1920, 1080, 1}, {1920, 1200, 2},
                          {2560, 1440, 2}, {3840, 2160, 3}, {640, 480, 1}};
  for (const Fit& f : FITS) {
    EXPECT_EQ(runtime::largest_window_scale(f.desk_w, f.desk_h, 800, 576), f.scale)
        << f.desk_w << " x " << f.desk_h;
  }
}

}  // namespace
