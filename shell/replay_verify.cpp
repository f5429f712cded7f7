// Verifying a replay: its keys and window events played on the rules-only runtime, each check
// line compared as its pass completes.
#include "shell/replay_verify.h"

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "runtime/rules_only_runtime.h"
#include "shell/frame_loop.h"
#include "shell/harness.h"
#include "shell/replay_read.h"
#include "shell/state_digest.h"

namespace shell {

namespace {

struct Desync {
  uint64_t pass = 0;
  std::string what;
};

// Plays one run from the tables it starts with; the first check that differs, or nothing.
std::optional<Desync> verify_run(Replay& replay, world::Game& game, runtime::Runtime& rt,
                                 bool started, uint64_t& completed) {
  completed = 0;
  size_t next_event = 0;
  size_t next_check = 0;
  if (started) {
    for (uint64_t pass = 1; pass <= replay.last_pass(); ++pass) {
      rt.set_scripted_keys(replay.keys.keys_for(pass));
      if (!run_frame_pass(game, rt)) break;
      completed = pass;
      // The window events the recording saw; none come headless.
      int32_t event = next_event ? replay.events[next_event - 1].second : 0;
      while (next_event < replay.events.size() && replay.events[next_event].first <= pass)
        event = replay.events[next_event++].second;
      game.last_event = event;
      if (replay.checks[next_check].pass != pass) continue;
      const StateDigest played = digest_state(game, pass);
      const StateDigest& recorded = replay.checks[next_check].digest;
      if (played.whole != recorded.whole)
        return Desync{pass, describe_difference(recorded, played)};
      ++next_check;
    }
  }
  if (completed != replay.last_pass()) {
    return Desync{replay.checks[next_check].pass,
                  "the run ended after pass " + std::to_string(completed)};
  }
  if (completed == 0) {  // nothing played: the end line holds the state after start-up
    const StateDigest played = digest_state(game, 0);
    if (played.whole != replay.checks.back().digest.whole)
      return Desync{0, describe_difference(replay.checks.back().digest, played)};
  }
  return std::nullopt;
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
  const Replay& first = runs.front();
  if (level_file_hash(level_path) != first.header.level_hash) {
    err << path << ": recorded on another level\n";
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
    if (const auto desync = verify_run(runs[r], *game, rt, started, completed)) {
      err << path << ": desync ";
      if (runs.size() > 1) err << "in run " << r + 1 << ' ';
      err << "at pass " << desync->pass << " (" << desync->what << ")\n";
      return EXIT_DESYNC;
    }
    total += completed;
  }
  rt.shutdown_runtime();
  out << path << ": ";
  if (runs.size() > 1) out << runs.size() << " runs, ";
  out << total << " passes verified\n";
  return EXIT_OK;
}

}  // namespace shell
