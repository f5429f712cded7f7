// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The fast paths of every frame give exactly what the plain ones give: the contact-centre
// rounding (nearbyint and a cast) and the clearing of the back buffer (every pixel set).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "runtime/headless_runtime.h"
#include "runtime/numeric.h"

namespace {

int32_t reference(float value) { return static_cast<int32_t>(std::nearbyint(value)); }

TEST(RoundHalfEvenFast, HalvesAndTheirNeighboursMatchNearbyint) {
  for (int n = -70000; n <= 70000; ++n) {
    const float half = static_cast<float>(n) + 0.5f;
    for (float v : {half, std::nextafter(half, -1e9f), std::nextafter(half, 1e9f),
                    static_cast<float>(n)}) {
      ASSERT_EQ(runtime::round_half_even(v), reference(v)) << v;
    }
  }
}

TEST(RoundHalfEvenFast, AnyFloatInRangeMatchesNearbyint) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> wide(-2.0e9f, 2.0e9f), near(-2000.0f, 2000.0f);
  for (int i = 0; i < 1'000'000; ++i) {
    const float a = wide(random), b = near(random);
    ASSERT_EQ(runtime::round_half_even(a), reference(a)) << a;
    ASSERT_EQ(runtime::round_half_even(b), reference(b)) << b;
  }
}

// Sizes whose pixel counts are and are not a power of two times the row, and one row alone.
TEST(ClearScreenFast, EveryPixelOfEverySizeTakesTheColour) {
  for (const auto& [w, h] : {std::pair{800, 576}, {800, 600}, {3, 7}, {5, 1}, {1, 9}, {640, 3}}) {
    runtime::HeadlessRuntime rt;
    ASSERT_EQ(rt.open_windowed_screen(1, 0, 0, w, h), 1);
    rt.start_drawing(rt.screen_target());
    rt.plot(w - 1, h - 1, runtime::rgb(1, 1, 1));
    rt.clear_screen(runtime::rgb(10, 20, 30));
    const auto& pixels = rt.back_buffer().pixels;
    ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i) {
      ASSERT_EQ(pixels[i], 0xFF0A141Eu) << w << " x " << h << " pixel " << i;
    }
  }
}

}  // namespace
