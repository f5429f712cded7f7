// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Recording a replay beside the run.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "runtime/runtime.h"
#include "shell/replay.h"
#include "world/game.h"

namespace shell {

// Writes a replay while the game runs: keys when they change, the window event when it
// changes, a check line every REPLAY_CHECK_INTERVAL passes (flushed, so a killed game keeps
// all but its last few seconds) and the end line.
class ReplayRecorder {
 public:
  explicit ReplayRecorder(std::ostream& out) : out_(out) {}
  void write_header(const ReplayHeader& header);
  // The keys the pass saw, whether or not it completed (the pass that saw Escape is recorded).
  void record_keys(uint64_t pass, const runtime::KeySet& keys);
  // After a completed pass: its window event and, on every interval, the check line.
  void record_completed_pass(uint64_t pass, const world::Game& game);
  // The end line after the last completed pass, flushed: the state that pass left, whatever
  // window event a pass that quit took after it.
  void finish(uint64_t completed, const world::Game& game);
  // The end line finish() would write now, without its line end.
  std::string end_line(uint64_t completed, const world::Game& game) const;
  // After a run's end line, when the player plays again: "# run N seed S", flushed; the new
  // run's keys, events and checks follow, its passes counted from 1 again.
  void begin_run(uint64_t run, uint32_t seed);
  // A comment line ("# taken over at pass P from NAME"), flushed; the reader passes over it.
  void comment(const std::string& line);

 private:
  std::ostream& out_;
  runtime::KeySet keys_;
  int32_t last_event_ = 0;
  bool keys_written_ = false;
  std::string dump_;  // the state's text for a check line, its storage kept from one to the next
};

}  // namespace shell
