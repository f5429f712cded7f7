// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Verifying a replay headless, pass for pass, against its own check lines.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "shell/replay.h"
#include "shell/replay_read.h"
#include "world/game.h"

namespace shell {

// One run of a replay followed as its passes complete, as the verifier follows it: the window
// events the recording saw put back in place (none come when it is played back) and each check
// compared in every part when its pass is reached. The page's watcher follows a run with it too.
class RunFollower {
 public:
  explicit RunFollower(const Replay& replay) : replay_(&replay) {}
  // After pass `pass` completed: the window event recorded for it put in the game.
  void put_recorded_event(world::Game& game, uint64_t pass);
  // False when a check is due after `pass` and the state differs from it in any part; a check
  // that matched is passed over from then on.
  bool check_matches(const world::Game& game, uint64_t pass);
  // In words, how the state after `pass` differs from the check due (after check_matches
  // returned false).
  std::string difference(const world::Game& game, uint64_t pass) const;
  // The pass of the next check not yet reached, or nullopt when every check was.
  std::optional<uint64_t> next_check_pass() const;
  // How many checks were reached and matched.
  size_t checks_matched() const { return next_check_; }

 private:
  const Replay* replay_;
  size_t next_event_ = 0;
  size_t next_check_ = 0;  // every check before it was reached and matched
};

// Plays the replay headless, unpaced and silent, on the level at `level_path`, and compares
// every check of every run (a later run begins as play again begins it: the tables of a new
// game, the level kept, its own seed). Writes "FILE: N passes verified" ("FILE: R runs, N
// passes verified" for several runs) to `out` and returns EXIT_OK, or writes the desync (its
// run named when there are several) or the other level to `err` and returns EXIT_DESYNC, or
// EXIT_USAGE for a bad file.
int verify_replay(const std::string& path, const std::string& level_path, std::ostream& out,
                  std::ostream& err);

// The same for a replay already read (a copy: its key script keeps its place as it is read),
// named `name` in what it writes. "Verified" only when
// every check was reached and compared equal, and there was at least one: a check at a pass
// the run never completes, out of order or before the run fails.
int verify_loaded_replay(const std::string& name, Replay replay, const std::string& level_path,
                         std::ostream& out, std::ostream& err);

// The same for every run of a recording already read, in order.
int verify_loaded_runs(const std::string& name, std::vector<Replay> runs,
                       const std::string& level_path, std::ostream& out, std::ostream& err);

}  // namespace shell
