// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Verifying a replay: the replay followed on the rules-only runtime, its keys and window events
// played and each check line compared as its pass completes, run after run.
#include "shell/replay_verify.h"

#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "runtime/rules_only_runtime.h"
#include "shell/frame_loop.h"
#include "shell/harness.h"
#include "shell/replay_follow.h"
#include "shell/replay_read.h"
#include "shell/state_digest.h"

namespace shell {

namespace {

// Follows every run to its end or its first failure, unpaced. A game whose start-up was
// cancelled plays no pass: only a run of none can then verify.
void follow_to_the_end(ReplayFollower& follower, world::Game& game, runtime::SoftwareRuntime& rt,
                       bool started) {
  for (;;) {
    const FollowStep step = follower.next(game);
    if (step == FollowStep::ENDED) return;
    if (step == FollowStep::NEW_RUN) {
      follower.begin_run(game, rt);
      continue;
    }
    rt.set_scripted_keys(follower.keys());
    if (!started || !run_frame_pass(game, rt)) {
      follower.pass_quit(game, false);  // nobody watches: the recording's own course ended it
      continue;
    }
    follower.pass_completed(game);
  }
}

}  // namespace

int verify_replay(const std::string& path, const std::string& level_path, std::ostream& out,
                  std::ostream& err) {
  std::vector<Replay> runs;
  std::string error;
  if (!load_replay_runs(path, runs, error)) {
    err << "torvane: " << error << "\n";
    return EXIT_USAGE;
  }
  return verify_loaded_runs(path, std::move(runs), level_path, out, err);
}

int verify_loaded_replay(const std::string& name, Replay replay, const std::string& level_path,
                         std::ostream& out, std::ostream& err) {
  std::vector<Replay> runs;
  runs.push_back(std::move(replay));
  return verify_loaded_runs(name, std::move(runs), level_path, out, err);
}

int verify_loaded_runs(const std::string& name, std::vector<Replay> runs,
                       const std::string& level_path, std::ostream& out, std::ostream& err) {
  if (runs.empty()) {
    err << name << ": nothing to compare\n";
    return EXIT_DESYNC;
  }
  const Replay& first = runs.front();
  if (level_file_hash(level_path) != first.header.level_hash) {
    err << name << ": recorded on another level\n";
    return EXIT_DESYNC;
  }
  runtime::RulesOnlyRuntime rt(level_path);
  rt.set_seed(first.header.seed);
  rt.init_runtime();
  auto game = std::make_unique<world::Game>();  // large: the level map alone is half a megabyte
  ReplayFollower follower(std::move(runs), true);
  const bool started = start_up(*game, rt, follower.display_answer());
  follow_to_the_end(follower, *game, rt, started);
  rt.shutdown_runtime();
  const bool verified = follower.outcome().end == FollowEnd::VERIFIED;
  (verified ? out : err) << outcome_words(name, follower) << '\n';
  return verified ? EXIT_OK : EXIT_DESYNC;
}

}  // namespace shell
