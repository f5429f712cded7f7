// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Scaling the whole 800 x 600 picture onto a window's surface, as presenting does when all of
// it changed: filled with crisp blocks (1.8x on 1920 x 1080, 1.28x on 1366 x 768), and at whole
// factors for comparison.
#include <benchmark/benchmark.h>

#include <vector>

#include "runtime/scaled_copy.h"
#include "runtime/sharp_scale.h"

namespace {

constexpr int W = 800;
constexpr int H = 600;

runtime::Picture busy_picture() {
  runtime::Picture picture;
  picture.width = W;
  picture.height = H;
  for (int i = 0; i < W * H; ++i) picture.pixels.push_back(0xFF000000u | (i * 2654435761u >> 8));
  return picture;
}

void BM_SharpScaleWholePicture(benchmark::State& state) {
  const int out_w = static_cast<int>(state.range(0));
  const int out_h = static_cast<int>(state.range(1));
  const runtime::Picture picture = busy_picture();
  std::vector<uint32_t> surface(static_cast<size_t>(out_w) * out_h);
  runtime::SharpScaler scaler;
  scaler.set_sizes(W, H, out_w, out_h);
  for (auto _ : state) {
    benchmark::DoNotOptimize(scaler.copy(picture, {0, 0, W, H}, {surface.data(), out_w, 0, 0, 0}));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SharpScaleWholePicture)->Args({1440, 1080})->Args({1024, 768})->Args({1920, 1440});

void BM_WholeFactorWholePicture(benchmark::State& state) {
  const int factor = static_cast<int>(state.range(0));
  const runtime::Picture picture = busy_picture();
  std::vector<uint32_t> surface(static_cast<size_t>(W * factor) * H * factor);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        runtime::copy_scaled(picture, {0, 0, W, H}, {surface.data(), W * factor, 0, 0, factor}));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WholeFactorWholePicture)->Arg(1)->Arg(2);

}  // namespace
