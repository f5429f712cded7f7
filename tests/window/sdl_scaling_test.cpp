// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The picture's whole-factor placement on a window's or desktop's drawable.
#include "runtime/sdl_scaling.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: an output size and a picture size in, the expected factor and top-left
// corner out. The factor is the smaller of the two whole quotients: 3000 x 1300 holds 800 x 600
// three times across but twice down, so 2.
struct Case {
  const char* what;
  int out_w, out_h, w, h;
  // Each offset is half of what the scaled picture leaves over: (2560 - 1600) / 2 = 480 across and
  // (1440 - 1200) / 2 = 120 down. One odd pixel left over rounds to offset 0. The factor stays at
  // least 1, so a picture larger than the output gets negative offsets and is cropped evenly: (640
  // - 800) / 2 = -80.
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
  // The height decides between the two 1920-wide desktops: scale 2 needs 2 x 576 = 1152 rows, more
  // than 1080 but within 1200. The last row keeps scale 1 although 800 x 576 does not fit.
  constexpr Fit FITS[] = {{1280, 800, 1},  {1920, 1080, 1}, {1920, 1200, 2},
                          {2560, 1440, 2}, {3840, 2160, 3}, {640, 480, 1}};
  for (const Fit& f : FITS) {
    EXPECT_EQ(runtime::largest_window_scale(f.desk_w, f.desk_h, 800, 576), f.scale)
        << f.desk_w << " x " << f.desk_h;
  }
}

// Which scaling a screen gets by default, and the rectangle the 800 x 600 picture takes with
// each: filling where whole factors would leave over a quarter of the height black.
TEST(PlacePicture, FillsWhereWholeFactorsLeaveMuchOfTheScreenBlack) {
  using runtime::Scaling;
  struct Place {
    const char* what;
    int out_w, out_h, w, h;
    // The scaling asked for; only AUTO leaves the choice to the sizes. Exactly a quarter of the
    // height left over, 200 of 800 rows, still gives WHOLE.
    Scaling scaling;
    Scaling chosen;
    // Expected x, y, width, height and factor, where factor 0 marks a scale that is not whole.
    // Filling 1280 x 800 gives a width of 800 * 800 / 600 = 1066, rounded down, and x = (1280 -
    // 1066) / 2 = 107.
    runtime::PicturePlace place;
  };
  // clang-format off
  const Place PLACES[] = {
      {"1920 x 1080, 1x leaves 44% of the height", 1920, 1080, 800, 600, Scaling::AUTO,  Scaling::FILL,  {240,   0, 1440, 1080, 0}},
      {"1920 x 1080, whole factors only",          1920, 1080, 800, 600, Scaling::WHOLE, Scaling::WHOLE, {560, 240,  800,  600, 1}},
      {"1366 x 768, 1x leaves 22%",                1366,  768, 800, 600, Scaling::AUTO,  Scaling::WHOLE, {283,  84,  800,  600, 1}},
      {"1366 x 768, filled",                       1366,  768, 800, 600, Scaling::FILL,  Scaling::FILL,  {171,   0, 1024,  768, 0}},
      {"2560 x 1440, 2x leaves 17%",               2560, 1440, 800, 600, Scaling::AUTO,  Scaling::WHOLE, {480, 120, 1600, 1200, 2}},
      {"2560 x 1440, filled",                      2560, 1440, 800, 600, Scaling::FILL,  Scaling::FILL,  {320,   0, 1920, 1440, 0}},
      {"1280 x 800, 1x leaves a quarter exactly",  1280,  800, 800, 600, Scaling::AUTO,  Scaling::WHOLE, {240, 100,  800,  600, 1}},
      {"1280 x 800, filled, rounded down",         1280,  800, 800, 600, Scaling::FILL,  Scaling::FILL,  {107,   0, 1066,  800, 0}},
      {"a window at its own size",                  800,  576, 800, 576, Scaling::AUTO,  Scaling::WHOLE, {  0,   0,  800,  576, 1}},
      {"a window resized wider, width the tighter",1200,  900, 800, 576, Scaling::AUTO,  Scaling::FILL,  {  0,  18, 1200,  864, 0}},
      {"a fill that comes to a whole factor",      1600, 1200, 800, 600, Scaling::FILL,  Scaling::FILL,  {  0,   0, 1600, 1200, 2}},
      {"never filled below 1x",                     640,  480, 800, 600, Scaling::FILL,  Scaling::FILL,  {-80, -60,  800,  600, 1}},
  };
  // clang-format on
  for (const Place& p : PLACES) {
    // Checked apart from the rectangle, which cannot always tell the two scalings apart: 800 x 600
    // on 1600 x 1200 lands on the same place with factor 2 either way.
    EXPECT_EQ(runtime::chosen_scaling(p.scaling, p.out_w, p.out_h, p.w, p.h), p.chosen) << p.what;
    const runtime::PicturePlace got = runtime::place_picture(p.scaling, p.out_w, p.out_h, p.w, p.h);
    EXPECT_EQ(got, p.place) << p.what << ": " << got.x << "," << got.y << " " << got.w << "x"
                            << got.h << " factor " << got.factor;
  }
}

}  // namespace
