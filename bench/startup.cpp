// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The real binary, headless with every asset, from its start to the end of its first pass
// (the first presented frame, then shutdown); its peak resident memory as a counter.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace {

// One run of the binary with the given pass count; its peak resident set in KiB, or -1.
long run_binary(const char* frames) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {TORVANE_BINARY, "--headless", "--unpaced", "--mute", "--seed", "1",
                        "--frames", frames, nullptr};
  pid_t pid;
  const int failed = posix_spawn(&pid, TORVANE_BINARY, &actions, nullptr,
                                 const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return usage.ru_maxrss;
}

void run_and_report(benchmark::State& state, const char* frames) {
  if (chdir(GAME_DIR) != 0) return state.SkipWithError("no run folder");
  long peak = 0;
  for (auto _ : state) {
    const long rss = run_binary(frames);
    if (rss < 0) return state.SkipWithError("the game did not end with exit 0");
    peak = std::max(peak, rss);
  }
  state.counters["peak_rss_MiB"] = static_cast<double>(peak) / 1024.0;
}

void BM_StartupToFirstFrame(benchmark::State& state) { run_and_report(state, "1"); }
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten seconds of play: the peak resident memory of a run that has warmed up.
void BM_TenSecondsOfPlay(benchmark::State& state) { run_and_report(state, "600"); }
BENCHMARK(BM_TenSecondsOfPlay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
