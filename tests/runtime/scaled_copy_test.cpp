// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// A part of the picture copied into a larger buffer with every pixel a block: each block holds
// its pixel, and nothing outside the part's blocks is touched.
#include "runtime/scaled_copy.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using runtime::PixelRect;

TEST(ScaledCopy, EveryPixelOfThePartBecomesABlockAndNothingElseIsTouched) {
  runtime::Picture picture;
  picture.width = 4;
  picture.height = 3;
  for (uint32_t i = 0; i < 12; ++i) picture.pixels.push_back(0xFF000000u | (i + 1));
  constexpr uint32_t UNTOUCHED = 0xDEADBEEFu;
  for (const int factor : {1, 2, 3}) {
    constexpr int PITCH = 20;
    std::vector<uint32_t> target(PITCH * 12, UNTOUCHED);
    const PixelRect part{1, 1, 2, 2};
    const PixelRect placed =
        runtime::copy_scaled(picture, part, {target.data(), PITCH, 3, 1, factor});
    EXPECT_EQ(placed, (PixelRect{3 + factor, 1 + factor, 2 * factor, 2 * factor}));
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < PITCH; ++x) {
        const bool inside = x >= placed.x && x < placed.x + placed.w && y >= placed.y &&
                            y < placed.y + placed.h;
        const uint32_t expected =
            inside ? picture.at((x - 3) / factor, (y - 1) / factor) : UNTOUCHED;
        ASSERT_EQ(target[static_cast<size_t>(y) * PITCH + x], expected)
            << "factor " << factor << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
