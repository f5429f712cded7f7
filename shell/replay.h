// Replays: the record of a run that is also an input script, with the seed, the display mode,
// the level's hash and a hash of the whole state every few hundred passes; reading one back,
// and verifying one headless, pass for pass, against its own check lines.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "shell/harness.h"
#include "world/game.h"

namespace shell {

constexpr uint64_t REPLAY_CHECK_INTERVAL = 300;  // passes between two check lines
constexpr int EXIT_DESYNC = 1;                   // --verify-replay: desync or another level
constexpr char REPLAY_MAGIC[] = "# torvane replay 1";

// ---- hashing ----

// A hash of the whole state, as --dump-state shows it, and of each of its parts, so that a
// desync can say where the course left the recorded one. Slots get a one-byte digest each: a
// check line stays short, and a changed slot escapes it only once in 256.
struct StateDigest {
  uint64_t whole = 0;
  uint32_t globals = 0;
  uint32_t player_stats = 0;
  uint32_t key_latch = 0;
  uint32_t sound_cue_flags = 0;
  std::array<uint8_t, world::ENTITY_SLOTS> slots{};
};

StateDigest digest_state(const world::Game& game, uint64_t frame);

// The parts in which two digests differ, in words: "player stats, entity slots 3, 17".
std::string describe_difference(const StateDigest& recorded, const StateDigest& played);

// xxHash of the level file's bytes; a file that cannot be read hashes as an empty one, as the
// game then starts on an empty level.
uint64_t level_file_hash(const std::string& path);

// Seed for a run without --seed: drawn from the clock, as the game always has.
uint32_t clock_seed();

// ---- recording ----

struct ReplayHeader {
  uint32_t seed = 0;
  int display_mode = 0;  // the display question's answer: ANSWER_YES, ANSWER_NO, or 0 for none
  uint64_t level_hash = 0;
};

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
  // The end line after the last completed pass, flushed.
  void finish(uint64_t completed, const world::Game& game);
  // After a run's end line, when the player plays again: "# run N seed S", flushed; the new
  // run's keys, events and checks follow, its passes counted from 1 again.
  void begin_run(uint64_t run, uint32_t seed);

 private:
  std::ostream& out_;
  runtime::KeySet keys_;
  int32_t last_event_ = 0;
  bool keys_written_ = false;
};

// ---- reading ----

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
// replay or is malformed.
bool load_replay(const std::string& path, Replay& replay, std::string& error);

// Every run of a recording, in order (one for a recording of a single run). Each later run is
// read as a replay of its own: the first run's header with the seed of its "# run N seed S"
// line, then its own lines. A last run cut short before its first check line is left out.
// False with `error` = "FILE:LINE: what is wrong", as load_replay.
bool load_replay_runs(const std::string& path, std::vector<Replay>& runs, std::string& error);

// The display answer to give start-up for a recorded display mode.
int replay_display_answer(const Replay& replay);

// ---- verifying ----

// Plays the replay headless, unpaced and silent, on the level at `level_path`, and compares
// every check of every run (a later run begins as play again begins it: the tables of a new
// game, the level kept, its own seed). Writes "FILE: N passes verified" ("FILE: R runs, N
// passes verified" for several runs) to `out` and returns EXIT_OK, or writes the desync (its
// run named when there are several) or the other level to `err` and returns EXIT_DESYNC, or
// EXIT_USAGE for a bad file.
int verify_replay(const std::string& path, const std::string& level_path, std::ostream& out,
                  std::ostream& err);

}  // namespace shell
