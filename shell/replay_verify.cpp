// Verifying a replay: its keys and window events played on the rules-only runtime, each check
// line compared as its pass completes.
#include "shell/replay_verify.h"

#include <memory>
#include <ostream>
#include <utility>

#include "runtime/rules_only_runtime.h"
#include "shell/frame_loop.h"
#include "shell/harness.h"
#include "shell/replay_read.h"
#include "shell/state_digest.h"

namespace shell {

int verify_replay(const std::string& path, const std::string& level_path, std::ostream& out,
                  std::ostream& err) {
  Replay replay;
  std::string error;
  if (!load_replay(path, replay, error)) {
    err << "torvane: " << error << "\n";
    return EXIT_USAGE;
  }
  return verify_loaded_replay(path, std::move(replay), level_path, out, err);
}

int verify_loaded_replay(const std::string& name, Replay replay, const std::string& level_path,
                         std::ostream& out, std::ostream& err) {
  if (level_file_hash(level_path) != replay.header.level_hash) {
    err << name << ": recorded on another level\n";
    return EXIT_DESYNC;
  }
  runtime::RulesOnlyRuntime rt(level_path);
  rt.set_seed(replay.header.seed);
  rt.init_runtime();
  auto game = std::make_unique<world::Game>();  // large: the level map alone is half a megabyte
  uint64_t completed = 0;
  const bool started = start_up(*game, rt, replay_display_answer(replay));
  size_t next_event = 0;
  size_t next_check = 0;  // every check before it was reached and matched
  const auto desync = [&](uint64_t pass, const std::string& what) {
    err << name << ": desync at pass " << pass << " (" << what << ")\n";
    return EXIT_DESYNC;
  };
  // The check due after `pass`, if any, compared in every part; false on a difference.
  const auto check_matches = [&](uint64_t pass) {
    if (next_check >= replay.checks.size() || replay.checks[next_check].pass != pass) return true;
    if (digest_state(*game, pass) != replay.checks[next_check].digest) return false;
    ++next_check;
    return true;
  };
  const auto difference = [&](uint64_t pass) {
    return desync(pass,
                  describe_difference(replay.checks[next_check].digest, digest_state(*game, pass)));
  };
  if (started) {
    for (uint64_t pass = 1; pass <= replay.last_pass(); ++pass) {
      rt.set_scripted_keys(replay.keys.keys_for(pass));
      if (!run_frame_pass(*game, rt)) break;
      completed = pass;
      // The window events the recording saw; none come headless.
      int32_t event = next_event ? replay.events[next_event - 1].second : 0;
      while (next_event < replay.events.size() && replay.events[next_event].first <= pass)
        event = replay.events[next_event++].second;
      game->last_event = event;
      if (!check_matches(pass)) return difference(pass);
    }
  }
  if (completed != replay.last_pass() && next_check < replay.checks.size()) {
    return desync(replay.checks[next_check].pass,
                  "the run ended after pass " + std::to_string(completed));
  }
  // Nothing played: the end line of pass 0 holds the state after start-up.
  if (completed == 0 && !check_matches(0)) return difference(0);
  if (next_check < replay.checks.size()) {  // a check out of order or before the run
    err << name << ": the check of pass " << replay.checks[next_check].pass
        << " was never reached\n";
    return EXIT_DESYNC;
  }
  if (next_check == 0) {
    err << name << ": nothing to compare\n";
    return EXIT_DESYNC;
  }
  rt.shutdown_runtime();
  out << name << ": " << completed << " passes verified\n";
  return EXIT_OK;
}

}  // namespace shell
