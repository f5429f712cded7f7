// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Arbitrary text as a replay file, read as one run and as a recording of several: when it reads,
// verified headless on an empty level (the hash the seed corpus carries is that of an empty
// file). Whatever the file says, the verdict is one of two: "verified" on stdout with exit 0, or
// a reason on stderr with a failing exit, never both and never neither; and the passes played are
// bounded by the file's size, as the reader promises.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "shell/harness.h"
#include "shell/replay_read.h"
#include "shell/replay_verify.h"
#include "shell/state_digest.h"

namespace {

constexpr char REPLAY_PATH[] = "fuzz.replay";
constexpr char LEVEL_PATH[] = "data/mapa.px";

// Every check or end line holds a digest's words and more: no file holds more checks than this.
size_t most_checks(size_t size) {
  static const size_t shortest_check = shell::digest_words(shell::StateDigest{}).size();
  return size / shortest_check;
}

// The reader's promise: no run goes on past its checks' reach, one interval each, so the passes
// played are at most an interval for each digest the file has room for.
void abort_beyond_checks(const std::vector<shell::Replay>& runs, size_t size) {
  size_t checks = 0;
  for (const shell::Replay& run : runs) {
    if (run.last_pass() > shell::REPLAY_CHECK_INTERVAL * run.checks.size()) std::abort();
    checks += run.checks.size();
  }
  if (checks > most_checks(size)) std::abort();
}

void abort_unless_one_verdict(int code, const std::ostringstream& out,
                              const std::ostringstream& err) {
  const bool verified = out.str().find(" passes verified\n") != std::string::npos;
  if ((code == shell::EXIT_OK) != verified || verified == !err.str().empty()) std::abort();
}

void abort_unless_named(const std::string& error) {
  if (error.rfind(std::string(REPLAY_PATH) + ":", 0) != 0) std::abort();
}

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
  if (shell::load_replay(REPLAY_PATH, replay, error)) {
    abort_beyond_checks({replay}, size);
    std::ostringstream out, err;
    const int code = shell::verify_loaded_replay(REPLAY_PATH, replay, LEVEL_PATH, out, err);
    abort_unless_one_verdict(code, out, err);
  } else {
    abort_unless_named(error);
  }

  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<shell::Replay> runs;
  if (!shell::parse_replay_runs(text, REPLAY_PATH, runs, error)) {
    abort_unless_named(error);
    return 0;
  }
  abort_beyond_checks(runs, size);
  std::ostringstream out, err;
  const int code = shell::verify_loaded_runs(REPLAY_PATH, runs, LEVEL_PATH, out, err);
  abort_unless_one_verdict(code, out, err);
  return 0;
}
