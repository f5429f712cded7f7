// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Reading a full level file through the runtime: 239,616 integer lines, as start-up does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "runtime/headless_runtime.h"

namespace {

constexpr int LEVEL_LINES = 512 * 18 * 26;

// A full-size level of typical values, CR LF line ends.
std::string write_level() {
  const std::string path = "/tmp/torvane_bench_level.px";
  std::ofstream out(path, std::ios::binary);
  for (int line = 0; line < LEVEL_LINES; ++line)
    out << (line % 7 == 0 ? -((line % 300)) : line % 300) << "\r\n";
  return path;
}

void BM_ReadLevelFile(benchmark::State& state) {
  const std::string path = write_level();
  int64_t sum = 0;
  for (auto _ : state) {
    runtime::HeadlessRuntime rt;
    rt.open_data_file(0, path);
    for (int line = 0; line < LEVEL_LINES; ++line) sum += rt.read_integer_line(0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * LEVEL_LINES);
  std::remove(path.c_str());
}
BENCHMARK(BM_ReadLevelFile)->Unit(benchmark::kMillisecond);

}  // namespace
