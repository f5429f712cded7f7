// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Whole passes of the frame loop on the headless runtime with the real assets: a worst case
// with every slot of the table live, and a typical moment of the real level.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <random>

#include "runtime/headless_runtime.h"
#include "shell/frame_loop.h"
#include "world/game.h"

namespace {

using world::Entity;
using world::Game;

constexpr int PROJECTILES = 500;
constexpr int ENEMIES = 400;  // strikers and targets, half each
constexpr uint16_t ENEMY_FRAMES[] = {18, 22, 26, 36, 40, 44, 54, 58, 72, 76};
constexpr uint16_t EXPLOSION_FIRST = 162, EXPLOSION_LAST = 166;
constexpr size_t TYPICAL_LIVE = 150;    // a busy moment of the real level
constexpr int MAX_LEAD_IN = 60 * 60 * 10;  // ten minutes of play at most to get there

// The run folder holds the real level, sheets, sounds and music.
std::unique_ptr<Game> started_game(runtime::HeadlessRuntime& rt) {
  if (chdir(GAME_DIR) != 0) return nullptr;
  rt.set_seed(1);
  auto game = std::make_unique<Game>();
  shell::start_up(*game, rt, runtime::ANSWER_YES);
  return game;
}

Entity projectile(std::mt19937& random, int i) {
  std::uniform_real_distribution<float> x(0.0f, 790.0f), y(0.0f, 568.0f);
  Entity e{};
  e.kind = world::KIND_PROJECTILE;
  e.layer = world::LAYER_MIDDLE;
  e.x = x(random);
  e.y = y(random);
  e.vx = (i % 2) ? 40.0f : -30.0f;  // the ship's shots and the enemies' shots
  e.vy = static_cast<float>(i % 7 - 3);
  e.frame = e.frame_first = e.frame_last = (i % 2) ? 1000 : 1001;
  e.radius = 4;
  e.hp = 1;
  e.damage = 1;
  return e;
}

Entity enemy(std::mt19937& random, int i) {
  std::uniform_real_distribution<float> x(0.0f, 768.0f), y(0.0f, 544.0f);
  Entity e{};
  e.kind = (i % 2) ? world::KIND_STRIKER : world::KIND_TARGET;
  e.layer = world::LAYER_MIDDLE;
  e.x = x(random);
  e.y = y(random);
  e.vx = -10.0f;
  e.frame_first = ENEMY_FRAMES[i % std::size(ENEMY_FRAMES)];
  e.frame = e.frame_first;
  e.frame_last = static_cast<uint16_t>(e.frame_first + 3);
  e.frame_delay = 4;
  e.anim_mode = 1;
  e.radius = 14;
  e.hp = 30000;  // nothing dies: every pass of the benchmark sees the same crowd
  e.damage = 1;
  e.behaviour = static_cast<uint16_t>(1 + i % 11);
  e.fire_interval = 30;
  e.fire_timer = static_cast<uint16_t>(i % 30);
  e.shot_speed = 3;
  e.power = 1;
  e.shot_frame = 1002;
  return e;
}

Entity effect(std::mt19937& random) {
  std::uniform_real_distribution<float> x(0.0f, 768.0f), y(0.0f, 544.0f);
  Entity e{};
  e.kind = world::KIND_EFFECT;
  e.layer = world::LAYER_FRONT;
  e.x = x(random);
  e.y = y(random);
  e.vx = -5.0f;
  e.frame = e.frame_first = EXPLOSION_FIRST;
  e.frame_last = EXPLOSION_LAST;
  e.frame_delay = 4;
  return e;
}

// The first live - 1 slots hold projectiles, then strikers and targets, then effects, in the
// full table's proportions; the ship makes live. Every other slot is free.
void fill_table(Game& game, int live = world::PLAYER_SLOT) {
  std::mt19937 random(2022);
  const int projectiles = PROJECTILES * live / world::PLAYER_SLOT;
  const int enemies = ENEMIES * live / world::PLAYER_SLOT;
  for (int slot = 1; slot < world::PLAYER_SLOT; ++slot) {
    Entity& e = game.entity_table[slot];
    if (slot >= live) {
      e = Entity{};
    } else if (slot <= projectiles) {
      e = projectile(random, slot);
    } else if (slot <= projectiles + enemies) {
      e = enemy(random, slot);
    } else {
      e = effect(random);
    }
  }
  game.entity_table[world::PLAYER_SLOT].hp = 30000;
}

size_t live_slots(const Game& game) {
  size_t live = 0;
  for (const Entity& e : game.entity_table) live += (e.kind != world::KIND_FREE);
  return live;
}

// Runs passes from a saved state, restoring it (untimed) before each one.
void run_passes_from(benchmark::State& state, runtime::HeadlessRuntime& rt, const Game& saved,
                     Game& game) {
  const size_t live = live_slots(saved);
  for (auto _ : state) {
    state.PauseTiming();
    game = saved;
    rt.pass_log.clear();
    state.ResumeTiming();
    benchmark::DoNotOptimize(shell::run_frame_pass(game, rt));
  }
  state.counters["live_slots"] = static_cast<double>(live);
}

void BM_FullTableFrame(benchmark::State& state) {
  runtime::HeadlessRuntime rt;
  auto game = started_game(rt);
  if (!game) return state.SkipWithError("no run folder");
  fill_table(*game);
  const auto saved = std::make_unique<Game>(*game);
  run_passes_from(state, rt, *saved, *game);
}
BENCHMARK(BM_FullTableFrame)->Unit(benchmark::kMicrosecond);

// The same mix with 100, 250, 500 and 1000 live slots: the cost should grow with the count.
void BM_FrameByLiveSlots(benchmark::State& state) {
  runtime::HeadlessRuntime rt;
  auto game = started_game(rt);
  if (!game) return state.SkipWithError("no run folder");
  fill_table(*game, static_cast<int>(state.range(0)));
  const auto saved = std::make_unique<Game>(*game);
  run_passes_from(state, rt, *saved, *game);
}
BENCHMARK(BM_FrameByLiveSlots)->Arg(100)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The real level at its first moment with about 150 live slots, the ship flying up and down
// and firing.
void BM_TypicalFrame(benchmark::State& state) {
  runtime::HeadlessRuntime rt;
  auto game = started_game(rt);
  if (!game) return state.SkipWithError("no run folder");
  for (int pass = 1; pass <= MAX_LEAD_IN && live_slots(*game) < TYPICAL_LIVE; ++pass) {
    runtime::KeySet keys;
    keys.set(runtime::SCAN_SPACE);
    keys.set((pass / 120) % 2 ? runtime::SCAN_W : runtime::SCAN_S);
    if (pass % 600 == 0) keys.set(runtime::SCAN_E);
    rt.set_scripted_keys(keys);
    rt.pass_log.clear();
    shell::run_frame_pass(*game, rt);
  }
  const auto saved = std::make_unique<Game>(*game);
  run_passes_from(state, rt, *saved, *game);
}
BENCHMARK(BM_TypicalFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
