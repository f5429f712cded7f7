// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Frame rendering on the headless back buffer: a full entity table of 32 x 32 sprites and a
// typical frame of about a hundred, with the whole HUD.
#include "presentation/render.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "runtime/headless_runtime.h"

namespace {

constexpr int SPRITE_SIZE = 32;
constexpr int SPRITE_KINDS = 24;
constexpr int BOMB_ICON = 1018;

// Sprites with a transparent (pure black) border and checker, like the sheets' cells.
void make_sprites(runtime::Runtime& rt) {
  rt.start_drawing(rt.screen_target());
  for (int id = 0; id < SPRITE_KINDS; ++id) {
    for (int y = 0; y < SPRITE_SIZE; ++y) {
      for (int x = 0; x < SPRITE_SIZE; ++x) {
        const bool hole = x < 3 || y < 3 || x > 28 || y > 28 || ((x ^ y) & 7) == 0;
        rt.plot(x, y, hole ? 0 : runtime::rgb(40 + 8 * id, 200 - 4 * x, 100 + 3 * y));
      }
    }
    rt.grab_screen_sprite(id, 0, 0, SPRITE_SIZE, SPRITE_SIZE, runtime::SPRITE_ALPHA);
  }
  rt.stop_drawing();
  rt.copy_sprite(5, BOMB_ICON, runtime::SPRITE_ALPHA);
}

std::unique_ptr<world::Game> game_with(int live) {
  auto game = std::make_unique<world::Game>();
  std::mt19937 random(7);
  std::uniform_real_distribution<float> x(-16.0f, 790.0f), y(-16.0f, 570.0f);
  for (int i = 0; i < live; ++i) {
    world::Entity& e = game->entity_table[world::PLAYER_SLOT - i];
    e.kind = world::KIND_STRIKER;
    e.layer = static_cast<uint8_t>(i % 3);
    e.x = x(random);
    e.y = y(random);
    e.frame = static_cast<uint16_t>(i % SPRITE_KINDS);
  }
  game->entity_table[world::PLAYER_SLOT].hp = 100;
  game->player_stats.fire_delay = 20;
  game->fire_cooldown = 12;
  game->player_stats.bomb_count = 3;
  return game;
}

void render_with(benchmark::State& state, int live) {
  runtime::HeadlessRuntime rt;
  make_sprites(rt);
  const auto game = game_with(live);
  for (auto _ : state) {
    presentation::render_frame(*game, rt);
    benchmark::DoNotOptimize(rt.back_buffer().pixels.data());
  }
}

void BM_RenderFullTable(benchmark::State& state) { render_with(state, world::PLAYER_SLOT); }
void BM_RenderTypicalFrame(benchmark::State& state) { render_with(state, 100); }

BENCHMARK(BM_RenderFullTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderTypicalFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
