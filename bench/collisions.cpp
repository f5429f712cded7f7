// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The collision pass on a full table (500 projectiles against 500 strikers and targets) and
// on a typical frame of about 150 live slots. Each run starts from the same table.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "gameplay/collisions.h"
#include "world/entity_table.h"
#include "world/player_stats.h"

namespace {

using namespace world;

struct Mix {
  int projectiles;
  int strikers;
  int targets;
  int effects;  // stars, sparks, puffs: visited as victims, never struck
};

// Places the mix at seeded random spots over the playfield, around the fresh ship and bar.
std::unique_ptr<Game> scene(const Mix& mix) {
  auto game = std::make_unique<Game>();
  init_player_stats(*game);
  init_entity_table(*game);
  std::mt19937 rng(2022);
  std::uniform_real_distribution<float> across(0.0f, 768.0f);
  std::uniform_real_distribution<float> down(0.0f, 544.0f);
  int slot = 1;
  auto add = [&](int count, uint8_t kind, uint16_t radius, int16_t hp, int16_t damage) {
    for (int n = 0; n < count; ++n, ++slot) {
      if (slot >= PLAYER_SLOT - 10) slot = PLAYER_SLOT - 4;  // step over the bar items
      Entity& e = game->entity_table[slot];
      e.kind = kind;
      e.layer = LAYER_FRONT;
      e.x = across(rng);
      e.y = down(rng);
      e.vx = -5.0f;
      e.radius = radius;
      e.hp = hp;
      e.damage = damage;
    }
  };
  add(mix.projectiles, KIND_PROJECTILE, 4, 1, 1);
  add(mix.strikers, KIND_STRIKER, 14, 30000, 1);
  add(mix.targets, KIND_TARGET, 14, 30000, 1);
  add(mix.effects, KIND_EFFECT, 0, 0, 0);
  return game;
}

void run_pass(benchmark::State& state, const Mix& mix) {
  const auto start = scene(mix);
  auto game = std::make_unique<Game>(*start);
  for (auto _ : state) {
    state.PauseTiming();
    game->entity_table = start->entity_table;
    game->sound_cue_flags = start->sound_cue_flags;
    index_free_slots(*game);  // as a frame pass has it
    state.ResumeTiming();
    gameplay::resolve_collisions(*game);
    benchmark::DoNotOptimize(game->entity_table.data());
  }
}

void BM_ResolveCollisionsFullTable(benchmark::State& state) {
  run_pass(state, Mix{500, 250, 250, 0});
}

void BM_ResolveCollisionsTypicalFrame(benchmark::State& state) {
  run_pass(state, Mix{40, 20, 10, 80});
}

BENCHMARK(BM_ResolveCollisionsFullTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveCollisionsTypicalFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
