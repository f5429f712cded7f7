// Verifying a replay: its keys and window events played on the rules-only runtime, each check
// line compared as its pass completes.
#include "shell/replay_verify.h"

#include <memory>
#include <ostream>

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
  if (level_file_hash(level_path) != replay.header.level_hash) {
    err << path << ": recorded on another level\n";
    return EXIT_DESYNC;
  }
  runtime::RulesOnlyRuntime rt(level_path);
  rt.set_seed(replay.header.seed);
  rt.init_runtime();
  auto game = std::make_unique<world::Game>();  // large: the level map alone is half a megabyte
  uint64_t completed = 0;
  const bool started = start_up(*game, rt, replay_display_answer(replay));
  size_t next_event = 0;
  size_t next_check = 0;
  const auto desync = [&](uint64_t pass, const std::string& what) {
    err << path << ": desync at pass " << pass << " (" << what << ")\n";
    return EXIT_DESYNC;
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
      if (replay.checks[next_check].pass != pass) continue;
      const StateDigest played = digest_state(*game, pass);
      const StateDigest& recorded = replay.checks[next_check].digest;
      if (played.whole != recorded.whole)
        return desync(pass, describe_difference(recorded, played));
      ++next_check;
    }
  }
  if (completed != replay.last_pass()) {
    return desync(replay.checks[next_check].pass,
                  "the run ended after pass " + std::to_string(completed));
  }
  if (completed == 0) {  // nothing played: the end line holds the state after start-up
    const StateDigest played = digest_state(*game, 0);
    if (played.whole != replay.checks.back().digest.whole)
      return desync(0, describe_difference(replay.checks.back().digest, played));
  }
  rt.shutdown_runtime();
  out << path << ": " << completed << " passes verified\n";
  return EXIT_OK;
}

}  // namespace shell
