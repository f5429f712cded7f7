// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Reading a replay back: its header, keys, window events and check lines.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/frame_loop.h"
#include "shell/harness.h"
#include "shell/replay.h"
#include "shell/state_digest.h"

namespace shell {

// No pass of a replay lies beyond this much play: a file that says otherwise is refused before
// the verifier plays a pass of it.
constexpr uint64_t MOST_REPLAY_HOURS = 100;
constexpr uint64_t MOST_REPLAY_PASSES = MOST_REPLAY_HOURS * 3600 * FRAME_RATE;

struct ReplayCheck {
  uint64_t pass = 0;
  StateDigest digest;
};

struct Replay {
  ReplayHeader header;
  std::string version;
  InputScript keys;
  std::vector<std::pair<uint64_t, int32_t>> events;  // (pass, window event after it)
  std::vector<ReplayCheck> checks;                   // in pass order, the end's last
  bool has_end = false;
  // The pass the replay ends after: its end line's, or its last check's when the recording
  // was cut short.
  uint64_t last_pass() const { return checks.empty() ? 0 : checks.back().pass; }
};

// Reads a replay; false with `error` = "FILE:LINE: what is wrong" for a file that is not a
// replay, is malformed, or holds what the recorder never writes: a check line off its interval
// (REPLAY_CHECK_INTERVAL passes after the last), an end line an interval or more past the last
// check, keys or an event past the next check due or the end, a play key (P, Enter, the sound
// and display keys) in a key line, or a pass beyond MOST_REPLAY_PASSES. The file is read once,
// line by line, and refused at its first bad line; a run read ends at most an interval of passes
// for each of its check lines, so the verifier's work is bounded by the file's size. It reads one
// run: a "# run" line is a comment to it.
bool load_replay(const std::string& path, Replay& replay, std::string& error);

// Every run of a recording, in order (one for a recording of a single run). Each later run is
// read as a replay of its own: the first run's header with the seed of its "# run N seed S"
// line, then its own lines. A last run cut short before its first check line is left out.
// False with `error` = "FILE:LINE: what is wrong", as load_replay.
bool load_replay_runs(const std::string& path, std::vector<Replay>& runs, std::string& error);

// The same for a recording's text already in memory (a file the page was given), errors
// naming it `name`.
bool parse_replay_runs(const std::string& text, const std::string& name, std::vector<Replay>& runs,
                       std::string& error);

// The display answer to give start-up for a recorded display mode.
int replay_display_answer(const Replay& replay);

}  // namespace shell
