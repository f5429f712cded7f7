// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Taking a run over far into it: 20,000 passes (five and a half minutes of play) of a recorded
// run on the real level followed headless, each drawn into the back buffer, nothing presented,
// paced or heard, as a rewind, a take-over or practice follows them.
#include "shell/take_over.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/headless_runtime.h"
#include "shell/frame_loop.h"
#include "shell/play_session.h"
#include "shell/replay_read.h"
#include "shell/state_digest.h"
#include "world/game.h"

namespace {

constexpr uint64_t PASSES = 20000;
constexpr uint32_t SEED = 7;

// The ship weaves and fires in bursts, as a player would.
runtime::KeySet weaving_keys(uint64_t pass) {
  runtime::KeySet keys;
  keys.set(pass % 400 < 200 ? runtime::SCAN_W : runtime::SCAN_S);
  if (pass % 40 < 20) keys.set(runtime::SCAN_SPACE);
  return keys;
}

void BM_FollowHeadless(benchmark::State& state) {
  if (chdir(GAME_DIR) != 0) {
    state.SkipWithError("no run folder");
    return;
  }
  runtime::HeadlessRuntime rt;
  rt.set_seed(SEED);
  auto game = std::make_unique<world::Game>();
  shell::start_up(*game, rt, runtime::ANSWER_YES);
  const shell::ReplayHeader header{.seed = SEED,
                                   .display_mode = runtime::ANSWER_YES,
                                   .level_hash = shell::level_file_hash("data/mapa.px")};
  shell::RunRecording played(nullptr, header);
  for (uint64_t pass = 1; pass <= PASSES; ++pass) {
    rt.set_scripted_keys(weaving_keys(pass));
    shell::run_frame_pass(*game, rt);
    played.record_keys(pass, rt.keyboard_snapshot());
    played.record_completed_pass(pass, *game);
  }
  shell::Replay run;
  std::string error;
  if (!played.current_run(PASSES, *game, run, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    shell::begin_new_run(*game, rt, SEED);
    shell::RunRecording recording(nullptr, header);
    const uint64_t followed = shell::follow_headless(*game, rt, run, PASSES, recording);
    benchmark::DoNotOptimize(followed);
    if (followed != PASSES) state.SkipWithError("the run ended early");
  }
  state.counters["passes"] = static_cast<double>(PASSES);
}
BENCHMARK(BM_FollowHeadless)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
