// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Loading a full level file (512 columns x 18 rows x 26 lines) at start-up, in lines per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "runtime/headless_runtime.h"
#include "world/level_map.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t FULL_LEVEL_LINES =
    int64_t{world::MAP_COLUMNS} * world::MAP_ROWS * world::MAP_FIELDS;  // 239,616

// A full level of mixed line forms: decimals with signs, hexadecimal, binary, CRLF ends.
void write_full_level(const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  for (int64_t line = 0; line < FULL_LEVEL_LINES; ++line) {
    switch (line % 4) {
      case 0:
        out << (line % 997) << '\n';
        break;
      case 1:
        out << "  -" << (line % 53) << "\r\n";
        break;
      case 2:
        out << '$' << std::hex << (line % 4096) << std::dec << '\n';
        break;
      default:
        out << "%101\n";
        break;
    }
  }
}

void BM_LoadFullLevel(benchmark::State& state) {
  const fs::path previous = fs::current_path();
  std::string pattern = (fs::temp_directory_path() / "level_load_bench_XXXXXX").string();
  const fs::path folder = mkdtemp(pattern.data());
  fs::create_directory(folder / "data");
  write_full_level(folder / "data" / "mapa.px");
  fs::current_path(folder);  // the loader opens "data/mapa.px" relative to here

  auto game = std::make_unique<world::Game>();
  for (auto _ : state) {
    runtime::HeadlessRuntime rt;  // a fresh file number 0 for every load
    world::load_level_map(*game, rt);
    benchmark::DoNotOptimize(game->level_map);
  }
  // The last line of the file is "%101": a load that stopped early would leave it 0.
  if (game->level_map.at(world::MAP_COLUMNS, world::MAP_ROWS).drops_capsule != 5) {
    state.SkipWithError("the level was not read to its last line");
  }
  state.SetItemsProcessed(state.iterations() * FULL_LEVEL_LINES);
  state.counters["lines"] = static_cast<double>(FULL_LEVEL_LINES);

  fs::current_path(previous);
  fs::remove_all(folder);
}
BENCHMARK(BM_LoadFullLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

// The game's own level file, from the run folder.
void BM_LoadRealLevel(benchmark::State& state) {
  const fs::path previous = fs::current_path();
  if (chdir(GAME_DIR) != 0) return state.SkipWithError("no run folder");
  auto game = std::make_unique<world::Game>();
  for (auto _ : state) {
    runtime::HeadlessRuntime rt;
    world::load_level_map(*game, rt);
    benchmark::DoNotOptimize(game->level_map);
  }
  fs::current_path(previous);
}
BENCHMARK(BM_LoadRealLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
