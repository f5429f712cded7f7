// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Reading a recording of many short runs (play again after a few passes, each run's end line a
// digest long), as the page and --verify-replay read one: the time should grow with the runs.
#include "shell/replay_read.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shell/replay_record.h"
#include "world/game.h"

namespace {

constexpr uint64_t PASSES_PER_RUN = 11;  // fly and fire, pause, play again

std::string recording(int64_t runs) {
  auto game = std::make_unique<world::Game>();
  std::ostringstream out;
  shell::ReplayRecorder recorder(out);
  recorder.write_header({.seed = 1, .display_mode = runtime::ANSWER_YES, .level_hash = 1});
  for (int64_t run = 1; run <= runs; ++run) {
    if (run > 1) recorder.begin_run(static_cast<uint64_t>(run), static_cast<uint32_t>(run));
    for (uint64_t pass = 1; pass <= PASSES_PER_RUN; ++pass) {
      runtime::KeySet keys;
      keys.set(runtime::SCAN_D);
      if (pass < 6) keys.set(runtime::SCAN_SPACE);
      recorder.record_keys(pass, keys);
      game->scroll_position = static_cast<float>(pass);
      recorder.record_completed_pass(pass, *game);
    }
    recorder.finish(PASSES_PER_RUN, *game);
  }
  return out.str();
}

void BM_ReadRecordingOfManyRuns(benchmark::State& state) {
  const std::string text = recording(state.range(0));
  for (auto _ : state) {
    std::vector<shell::Replay> runs;
    std::string error;
    if (!shell::parse_replay_runs(text, "bench.replay", runs, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(runs.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.counters["runs"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ReadRecordingOfManyRuns)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
