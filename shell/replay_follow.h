// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Following a replay: the one way its runs are played back, pass for pass, by the verifier, the
// native watch and the page's, so that the three cannot disagree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "runtime/software_runtime.h"
#include "shell/replay_read.h"
#include "world/game.h"

namespace shell {

// One run of a replay followed as its passes complete: the window events the recording saw put
// back in place (none come when it is played back) and each check compared in every part when
// its pass is reached.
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

// What the follower asks of the loop before a pass.
enum class FollowStep {
  PASS,     // run the next pass with keys()
  NEW_RUN,  // begin the next run (begin_run), then ask again
  ENDED,    // the replay has ended: outcome() says how
};

enum class FollowEnd {
  FOLLOWING,  // not ended yet
  VERIFIED,   // every run shown to its end, every check reached and equal
  DESYNC,     // a check differs, or a run ended before its recording did
  FAULT,      // the file's own fault, which no pass shows: a check never reached, none at all
  STOPPED,    // the watcher stopped it (Escape, the close box, a stop signal)
};

struct FollowOutcome {
  FollowEnd end = FollowEnd::FOLLOWING;
  size_t run = 0;     // index of the run it ended in
  uint64_t pass = 0;  // the pass of the desync; the passes completed when stopped
  std::string what;   // the parts that differ, or the fault, in words
};

// A recording of one run or several, followed from its first pass to its last: each pass gets
// its recorded keys, the recorded window events are put back, each check line is compared when
// its pass is reached (a run's end line of pass 0 against the state it begins with), and the
// next run begins as play again begins one, with its own seed, once the run before has been
// shown to its end. The loop around it paces, pauses and draws as it likes: the follower counts
// passes, not iterations of a loop.
class ReplayFollower {
 public:
  // `runs` holds at least one run. `first_run_begun`: start-up has begun the first run with its
  // seed and display_answer() (the native game, the verifier); otherwise the first next() asks
  // for it (the page, whose start-up came before the replay).
  ReplayFollower(std::vector<Replay> runs, bool first_run_begun);

  // The answer to give start-up's display question: the one recorded.
  int display_answer() const;
  // The hash of the level it was recorded on.
  uint64_t level_hash() const { return runs_.front().header.level_hash; }
  // The seed of the run being followed, or of the one next() asked to begin.
  uint32_t seed() const { return runs_[run_].header.seed; }
  size_t run() const { return run_; }
  // The run being followed, or the one next() asked to begin.
  const Replay& current_run() const { return runs_[run_]; }
  size_t runs() const { return runs_.size(); }
  // Passes completed in the run being followed, and over all runs.
  uint64_t completed() const { return completed_; }
  uint64_t total() const { return total_; }

  // Before each pass; asking again without a pass between changes nothing.
  FollowStep next(const world::Game& game);
  // The keys of the pass next() asked for, the session's keys left out (the rules never read
  // them, and they would pause or begin a run in a watch).
  const runtime::KeySet& keys() const { return keys_; }
  // The run next() asked to begin, begun as play again begins one: the tables of a new game, its
  // seed, every sound from its start, and the display mode recorded.
  void begin_run(world::Game& game, runtime::SoftwareRuntime& rt);
  // After the pass next() asked for completed.
  void pass_completed(world::Game& game);
  // True when the recording itself ended the loop at this pass (its keys hold Escape, or its
  // events a close request that the pass kept); otherwise the watcher did.
  bool recording_quits(const world::Game& game) const;
  // After the pass ended the loop (or none could be played): stopped by the watcher, or the run
  // ended before its recording did.
  void pass_quit(const world::Game& game, bool by_watcher);
  // The watcher stopped it between passes (Escape or the close box while paused).
  void stopped();

  bool ended() const { return outcome_.end != FollowEnd::FOLLOWING; }
  const FollowOutcome& outcome() const { return outcome_; }

 private:
  void finish_run(const world::Game& game);
  void end(FollowEnd end, uint64_t pass, std::string what);

  std::vector<Replay> runs_;
  size_t run_ = 0;
  bool begun_ = false;
  std::optional<RunFollower> follower_;  // of the run being followed
  uint64_t completed_ = 0;
  uint64_t total_ = 0;
  uint64_t keys_pass_ = 0;  // the pass keys_ belong to
  runtime::KeySet keys_;
  FollowOutcome outcome_;
};

// How a followed replay named `name` ended, as the verifier says it: "NAME: desync in run R at
// pass P (what)", "NAME: run R: what", "NAME: R runs, N passes verified"; the run named only when
// the recording holds several.
std::string outcome_words(const std::string& name, const ReplayFollower& follower);

}  // namespace shell
