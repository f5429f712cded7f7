// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Frame pacing of the SDL backend in a real window (run it under Xvfb; without a display it
// falls back to SDL's "dummy" driver): the processor time of a paced pass against an unpaced
// one, and how even the paced frames are over 1,200 passes (median, 99th percentile, worst).
// An unpaced pass still waits for the retrace where the display has one.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "runtime/sdl_pacing.h"
#include "runtime/sdl_runtime.h"
#include "shell/frame_loop.h"
#include "world/game.h"

namespace {

constexpr int CPU_PASSES = 600;
constexpr int INTERVAL_PASSES = 1200;
constexpr int WARM_UP_PASSES = 30;  // the window appears and the first frames settle
constexpr double NS_PER_MS = 1e6;

// The real level and assets in a window; the audio device left out, it runs on its own thread.
struct WindowedGame {
  std::unique_ptr<runtime::SdlRuntime> rt;
  std::unique_ptr<world::Game> game;

  explicit WindowedGame(bool paced) {
    if (getenv("DISPLAY") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (chdir(GAME_DIR) != 0) return;
    rt = std::make_unique<runtime::SdlRuntime>(paced, true);
    rt->set_seed(1);
    game = std::make_unique<world::Game>();
    if (!shell::start_up(*game, *rt, runtime::ANSWER_YES)) game.reset();
    for (int i = 0; game && i < WARM_UP_PASSES; ++i) shell::run_frame_pass(*game, *rt);
  }
  ~WindowedGame() {
    if (rt) rt->shutdown_runtime();
  }
};

void pass_cpu_time(benchmark::State& state, bool paced) {
  WindowedGame run(paced);
  if (!run.game) {
    state.SkipWithError("no window could be opened");
    return;
  }
  for (auto _ : state) shell::run_frame_pass(*run.game, *run.rt);
}

void BM_PassUnpaced(benchmark::State& state) { pass_cpu_time(state, false); }
void BM_PassPaced(benchmark::State& state) { pass_cpu_time(state, true); }
// The whole process's time: the display library draws and presents on threads of its own.
BENCHMARK(BM_PassUnpaced)
    ->Iterations(CPU_PASSES)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassPaced)
    ->Iterations(CPU_PASSES)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

double percentile_ms(const std::vector<uint64_t>& sorted, double fraction) {
  const size_t index = static_cast<size_t>(fraction * static_cast<double>(sorted.size() - 1));
  return static_cast<double>(sorted[index]) / NS_PER_MS;
}

void BM_PacedFrameIntervals(benchmark::State& state) {
  WindowedGame run(true);
  if (!run.game) {
    state.SkipWithError("no window could be opened");
    return;
  }
  std::vector<uint64_t> intervals;
  intervals.reserve(INTERVAL_PASSES);
  uint64_t last = runtime::monotonic_ns();
  for (auto _ : state) {
    shell::run_frame_pass(*run.game, *run.rt);
    const uint64_t now = runtime::monotonic_ns();
    intervals.push_back(now - last);
    last = now;
  }
  std::sort(intervals.begin(), intervals.end());
  state.counters["median_ms"] = percentile_ms(intervals, 0.5);
  state.counters["p99_ms"] = percentile_ms(intervals, 0.99);
  state.counters["worst_ms"] = static_cast<double>(intervals.back()) / NS_PER_MS;
  state.counters["best_ms"] = static_cast<double>(intervals.front()) / NS_PER_MS;
}
BENCHMARK(BM_PacedFrameIntervals)
    ->Iterations(INTERVAL_PASSES)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
