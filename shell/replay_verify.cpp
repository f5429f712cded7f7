// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Verifying a replay: its keys and window events played on the rules-only runtime, each check
// line compared as its pass completes, run after run.
#include "shell/replay_verify.h"

#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "runtime/rules_only_runtime.h"
#include "shell/frame_loop.h"
#include "shell/harness.h"
#include "shell/replay_read.h"
#include "shell/state_digest.h"

namespace shell {

namespace {

// What went wrong in one run: a check that differs (at `pass`), or a fault of the file itself
// that no pass shows (a check never reached, nothing to compare).
struct Failure {
  bool desync = true;
  uint64_t pass = 0;
  std::string what;
};

// Plays one run from the tables it starts with; its first failure, or nothing. Every part of
// every check is compared, each check must be reached in order, and a run in which nothing was
// compared fails.
std::optional<Failure> verify_run(Replay& replay, world::Game& game, runtime::Runtime& rt,
                                  bool started, uint64_t& completed) {
  completed = 0;
  RunFollower follower(replay);
  const auto difference = [&](uint64_t pass) {
    return Failure{true, pass, follower.difference(game, pass)};
  };
  if (started) {
    for (uint64_t pass = 1; pass <= replay.last_pass(); ++pass) {
      rt.set_scripted_keys(replay.keys.keys_for(pass));
      if (!run_frame_pass(game, rt)) break;
      completed = pass;
      follower.put_recorded_event(game, pass);
      if (!follower.check_matches(game, pass)) return difference(pass);
    }
  }
  const std::optional<uint64_t> unreached = follower.next_check_pass();
  if (completed != replay.last_pass() && unreached) {
    return Failure{true, *unreached, "the run ended after pass " + std::to_string(completed)};
  }
  // Nothing played: the end line of pass 0 holds the state after start-up.
  if (completed == 0 && !follower.check_matches(game, 0)) return difference(0);
  if (const auto check = follower.next_check_pass()) {  // a check out of order or before the run
    return Failure{false, 0, "the check of pass " + std::to_string(*check) + " was never reached"};
  }
  if (follower.checks_matched() == 0) return Failure{false, 0, "nothing to compare"};
  return std::nullopt;
}

// "NAME: desync in run R at pass P (what)", or "NAME: run R: what"; the run named only when
// the recording holds several.
void report(std::ostream& err, const std::string& name, size_t runs, size_t run,
            const Failure& failure) {
  const std::string run_name = "run " + std::to_string(run + 1);
  err << name << ": ";
  if (failure.desync) {
    err << "desync " << (runs > 1 ? "in " + run_name + " " : "") << "at pass " << failure.pass
        << " (" << failure.what << ")\n";
  } else {
    err << (runs > 1 ? run_name + ": " : "") << failure.what << "\n";
  }
}

}  // namespace

void RunFollower::put_recorded_event(world::Game& game, uint64_t pass) {
  int32_t event = next_event_ ? replay_->events[next_event_ - 1].second : 0;
  while (next_event_ < replay_->events.size() && replay_->events[next_event_].first <= pass)
    event = replay_->events[next_event_++].second;
  game.last_event = event;
}

bool RunFollower::check_matches(const world::Game& game, uint64_t pass) {
  const std::vector<ReplayCheck>& checks = replay_->checks;
  if (next_check_ >= checks.size() || checks[next_check_].pass != pass) return true;
  if (digest_state(game, pass) != checks[next_check_].digest) return false;
  ++next_check_;
  return true;
}

std::string RunFollower::difference(const world::Game& game, uint64_t pass) const {
  return describe_difference(replay_->checks[next_check_].digest, digest_state(game, pass));
}

std::optional<uint64_t> RunFollower::next_check_pass() const {
  if (next_check_ >= replay_->checks.size()) return std::nullopt;
  return replay_->checks[next_check_].pass;
}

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
  const bool started = start_up(*game, rt, replay_display_answer(first));
  uint64_t total = 0;
  for (size_t r = 0; r < runs.size(); ++r) {
    if (r > 0) {  // as play again begins a run
      build_new_game_tables(*game);
      rt.set_seed(runs[r].header.seed);
    }
    uint64_t completed = 0;
    if (const auto failure = verify_run(runs[r], *game, rt, started, completed)) {
      report(err, name, runs.size(), r, *failure);
      return EXIT_DESYNC;
    }
    total += completed;
  }
  rt.shutdown_runtime();
  out << name << ": ";
  if (runs.size() > 1) out << runs.size() << " runs, ";
  out << total << " passes verified\n";
  return EXIT_OK;
}

}  // namespace shell
