// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Replays: the record of a run that is also an input script, with the seed, the display mode,
// the level's hash and a hash of the whole state every few hundred passes. This file holds what
// the writer (replay_record.h), the reader (replay_read.h) and the verifier (replay_verify.h)
// agree on: the header and the words of the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/runtime.h"

namespace shell {

constexpr uint64_t REPLAY_CHECK_INTERVAL = 300;  // passes between two check lines
constexpr int EXIT_DESYNC = 1;                   // --verify-replay: desync or another level
constexpr char REPLAY_MAGIC[] = "# torvane replay 1";

struct ReplayHeader {
  uint32_t seed = 0;
  int display_mode = 0;  // the display question's answer: ANSWER_YES, ANSWER_NO, or 0 for none
  uint64_t level_hash = 0;
};

// The words of the "# display" line.
constexpr char DISPLAY_WINDOWED[] = "windowed";
constexpr char DISPLAY_FULLSCREEN[] = "fullscreen";
constexpr char DISPLAY_NONE[] = "none";

inline const char* display_word(int display_mode) {
  if (display_mode == runtime::ANSWER_YES) return DISPLAY_WINDOWED;
  if (display_mode == runtime::ANSWER_NO) return DISPLAY_FULLSCREEN;
  return DISPLAY_NONE;
}

// The display mode a "# display" word names, or nullopt.
inline std::optional<int> parse_display_word(const std::string& word) {
  if (word == DISPLAY_WINDOWED) return runtime::ANSWER_YES;
  if (word == DISPLAY_FULLSCREEN) return runtime::ANSWER_NO;
  if (word == DISPLAY_NONE) return 0;
  return std::nullopt;
}

}  // namespace shell
