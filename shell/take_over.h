// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Taking over a run: a recorded run's keys followed headless up to a pass, then the player's
// keys drive the ship. A watch taken over (T), a rewind after the ship is lost (R) and practice
// of a stretch of the level all end in an ordinary recording that verifies like any other.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <sstream>
#include <string>

#include "runtime/software_runtime.h"
#include "shell/frame_loop.h"
#include "shell/replay.h"
#include "shell/replay_read.h"
#include "shell/replay_record.h"
#include "world/game.h"

namespace shell {

constexpr int TAKE_OVER_KEY = runtime::SCAN_T;                // while a replay is watched
constexpr int TAKE_OVER_PAD_BUTTON = runtime::SCAN_PAD_BACK;  // the same on the watcher's pad
constexpr int REWIND_KEY = runtime::SCAN_R;                   // once the ship is lost
constexpr uint64_t REWIND_PASSES = 10 * FRAME_RATE;
// After a rewind, R goes back ten seconds more for this long, the ship flying again.
constexpr uint64_t REWIND_AGAIN_PASSES = 2 * FRAME_RATE;
constexpr int PRACTICE_STRETCH_COLUMNS = 64;  // the level's stretches begin every 64 columns
constexpr char TAKEN_OVER_WORDS[] = "# taken over at pass";

// Whether the watcher's keyboard and pad (`real`, the pad's buttons) hold a key that takes the
// watch over: T, or the pad's Back.
inline bool take_over_held(const runtime::KeySet& real) {
  return real[TAKE_OVER_KEY] || real[TAKE_OVER_PAD_BUTTON];
}

// The replay of the runs being played: written to the --record file when there is one, and the
// run being played kept in memory beside it, for a rewind and the kept runs.
class RunRecording {
 public:
  // `file` may be none; the header is written at once.
  RunRecording(std::ostream* file, const ReplayHeader& header);
  void record_keys(uint64_t pass, const runtime::KeySet& keys);
  void record_completed_pass(uint64_t pass, const world::Game& game);
  void finish(uint64_t completed, const world::Game& game);
  void begin_run(uint64_t run, uint32_t seed);
  // "# taken over at pass P from NAME": a comment the reader passes over.
  void taken_over(uint64_t pass, const std::string& from);
  // The run being played as a replay of its own, ended after `completed` passes in the state
  // `game` holds now; false with `error` if its text cannot be read back (it always can).
  bool current_run(uint64_t completed, const world::Game& game, Replay& run,
                   std::string& error) const;
  // The run being played as a replay file's text, ended after `completed` passes in the state
  // `game` holds now: what the kept runs keep of it.
  std::string ended_text(uint64_t completed, const world::Game& game) const;
  // Whether the run being played was taken over (a watch, a rewind or practice).
  bool current_taken_over() const { return taken_over_; }

 private:
  std::optional<ReplayRecorder> file_;
  ReplayHeader header_;
  std::ostringstream memory_;
  std::optional<ReplayRecorder> memory_recorder_;
  bool taken_over_ = false;
};

// Follows `run`'s keys and recorded window events headless, from the state the game is in
// (the run's start) to pass `to_pass` or the end of its recording: no picture presented, no
// pacing, nothing heard, and only the last pass drawn (a pass draws its picture afresh from the
// state), so that the state and the picture there are the run's own. Each pass is recorded in
// `recording`. Returns the passes completed.
uint64_t follow_headless(world::Game& game, runtime::SoftwareRuntime& rt, const Replay& run,
                         uint64_t to_pass, RunRecording& recording);
// The same, each followed pass recorded by `recorder` (the page's own).
uint64_t follow_headless(world::Game& game, runtime::SoftwareRuntime& rt, const Replay& run,
                         uint64_t to_pass, ReplayRecorder& recorder);

// The same up to the first pass after which the map has reached `column` (1..MAP_COLUMNS) on
// its first time through, or the end of the run's recording, in one follow: the pass and the
// state are those pass_reaching_column finds, and the picture the run's own there.
uint64_t follow_headless_to_column(world::Game& game, runtime::SoftwareRuntime& rt,
                                   const Replay& run, int column, RunRecording& recording);

// The words of the comment line of a run taken over at `pass` from `from`.
std::string taken_over_line(uint64_t pass, const std::string& from);

// The first pass after which `run` has reached `column` of the map, followed on the rules alone
// on the level at `level_path`; nullopt when it never does. `furthest`: the furthest column it
// reached on its first time through the map, up to `column`.
std::optional<uint64_t> pass_reaching_column(const Replay& run, const std::string& level_path,
                                             int column, int& furthest);

// "1, 65, 129": the columns where the stretches of the level a run reached up to `furthest`
// begin, the ones practice can begin at.
std::string practice_stretches(int furthest);

// The pass a rewind from pass `from` goes back to: ten seconds earlier, or the run's start.
uint64_t rewind_pass(uint64_t from);

// The passes of a run that the ship began alive: up to its loss (`lost_at`, 0 while it flies),
// or all `completed` passes.
constexpr uint64_t passes_lived(uint64_t lost_at, uint64_t completed) {
  return lost_at != 0 ? lost_at : completed;
}

// "FILE:COLUMN" or "COLUMN" of --practice: the column (1..MAP_COLUMNS) and the file, if named.
// False with `error` for anything else.
bool parse_practice(const std::string& text, std::string& file, int& column, std::string& error);

}  // namespace shell
