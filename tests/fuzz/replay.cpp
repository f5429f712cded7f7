// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Arbitrary text as a replay file: read, and when it reads, verified headless on an empty level
// (the hash the seed corpus carries is that of an empty file), for at most a few checks' worth
// of passes. Whatever the file says, the verdict is one of two: "verified" on stdout with exit
// 0, or a reason on stderr with a failing exit, never both and never neither.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz_files.h"
#include "shell/harness.h"
#include "shell/replay_read.h"
#include "shell/replay_verify.h"

namespace {

constexpr char REPLAY_PATH[] = "fuzz.replay";
constexpr char LEVEL_PATH[] = "data/mapa.px";
// Longer runs cost more passes than they find paths: three checks are enough to reach every
// branch of the verifier.
constexpr uint64_t MOST_PASSES = 3 * shell::REPLAY_CHECK_INTERVAL;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool level_written = [] {
    fuzz::write_input(LEVEL_PATH, nullptr, 0);
    return true;
  }();
  (void)level_written;
  fuzz::write_input(REPLAY_PATH, data, size);

  shell::Replay replay;
  std::string error;
  if (!shell::load_replay(REPLAY_PATH, replay, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (replay.last_pass() > MOST_PASSES) return 0;
  std::ostringstream out, err;
  const int code = shell::verify_loaded_replay(REPLAY_PATH, replay, LEVEL_PATH, out, err);
  const bool verified = out.str().find(" passes verified\n") != std::string::npos;
  if ((code == shell::EXIT_OK) != verified || verified == !err.str().empty()) std::abort();
  return 0;
}
