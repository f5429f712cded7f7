// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Drawing speed of the software back buffer: 32 x 32 sprites with per-pixel alpha, and the
// clear that starts every frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "runtime/headless_runtime.h"
#include "runtime/png_codec.h"

namespace {

constexpr int SPRITE_SIDE = 32;
constexpr int DRAWS_PER_FRAME = 1025;  // every slot of the entity table

// A 32 x 32 sprite: a transparent border, a half-transparent ring and an opaque core, the mix
// of pixels a ship or an explosion has.
int load_alpha_sprite(runtime::HeadlessRuntime& rt, int id) {
  runtime::Picture p;
  p.width = p.height = SPRITE_SIDE;
  for (int y = 0; y < SPRITE_SIDE; ++y) {
    for (int x = 0; x < SPRITE_SIDE; ++x) {
      const int edge = std::min(std::min(x, y), std::min(SPRITE_SIDE - 1 - x, SPRITE_SIDE - 1 - y));
      const uint32_t alpha = edge < 4 ? 0x00 : edge < 8 ? 0x80 : 0xFF;
      p.pixels.push_back((alpha << 24) | 0x00C08040u);
    }
  }
  const std::string path = "/tmp/torvane_bench_sprite_" + std::to_string(id) + ".png";
  runtime::write_png(path, p);
  const int loaded = rt.load_sprite(id, path, runtime::SPRITE_ALPHA);
  std::remove(path.c_str());
  return loaded;
}

void BM_DrawSprite32Alpha(benchmark::State& state) {
  runtime::HeadlessRuntime rt;
  if (!load_alpha_sprite(rt, 1)) state.SkipWithError("sprite not loaded");
  for (auto _ : state) {
    for (int i = 0; i < DRAWS_PER_FRAME; ++i) {
      rt.draw_sprite(1, (i * 37) % 840 - 20, (i * 53) % 616 - 20);  // some clipped at the edges
    }
    benchmark::DoNotOptimize(rt.back_buffer().pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * DRAWS_PER_FRAME);
}
BENCHMARK(BM_DrawSprite32Alpha);

// Grabbed sheet cells: only fully transparent or fully opaque pixels, the fast paths.
void BM_DrawGrabbedSprite32(benchmark::State& state) {
  runtime::HeadlessRuntime rt;
  rt.clear_screen(runtime::rgb(0, 0, 0));
  rt.start_drawing(rt.screen_target());
  for (int y = 0; y < SPRITE_SIDE; ++y) {
    for (int x = (y % 2); x < SPRITE_SIDE; x += 2) rt.plot(x, y, runtime::rgb(200, 100, 50));
  }
  rt.stop_drawing();
  const int id = rt.grab_screen_sprite(-1, 0, 0, SPRITE_SIDE, SPRITE_SIDE, runtime::SPRITE_ALPHA);
  for (auto _ : state) {
    for (int i = 0; i < DRAWS_PER_FRAME; ++i) rt.draw_sprite(id, (i * 37) % 768, (i * 53) % 544);
    benchmark::DoNotOptimize(rt.back_buffer().pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * DRAWS_PER_FRAME);
}
BENCHMARK(BM_DrawGrabbedSprite32);

void BM_ClearScreen(benchmark::State& state) {
  runtime::HeadlessRuntime rt;
  for (auto _ : state) {
    rt.clear_screen(runtime::rgb(0, 0, 0));
    benchmark::DoNotOptimize(rt.back_buffer().pixels.data());
  }
}
BENCHMARK(BM_ClearScreen);

}  // namespace
