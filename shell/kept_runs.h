// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The player's kept runs: per level the best distance with its date and that run's replay, and
// the replays of the last runs, in $XDG_DATA_HOME/torvane. Every kept file is an ordinary replay
// with one more comment line at its end ("# kept ..."), so each file tells its own distance and
// a damaged one costs only itself.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "world/game.h"

namespace shell {

constexpr size_t KEPT_RECENT_RUNS = 20;          // the replays of this many last runs are kept
constexpr char KEPT_BEST_FOLDER[] = "best";      // best/<level hash>.replay
constexpr char KEPT_RECENT_FOLDER[] = "recent";  // recent/<date>-<number>.replay
constexpr char KEPT_LINE[] = "# kept";  // "# kept distance D passes P date T taken-over 0|1"
constexpr char KEPT_SET_ASIDE_SUFFIX[] = ".set-aside";  // a damaged or foreign file, renamed

// How far a run went: map columns entered since its start, every loop of the map counted.
struct RunDistance {
  int64_t columns = 0;  // 0 before the first column enters
  uint64_t passes = 0;  // passes the ship survived (60 a second)
};

// The column of the map a distance reached (1..MAP_COLUMNS, 0 for none) and its loop (1 for the
// first time through the map).
int32_t distance_column(int64_t columns);
int64_t distance_loop(int64_t columns);
// The furthest column of the map a distance reached on its first time through: all of them once
// it went round.
int32_t furthest_column(int64_t columns);

// The distance a game has scrolled so far (the scroll stops once the ship is lost).
int64_t columns_scrolled(const world::Game& game);

struct KeptRun {
  uint64_t level_hash = 0;
  int64_t columns = 0;  // its distance
  uint64_t passes = 0;  // the time the ship survived, in passes
  int64_t date = 0;     // when it ended, seconds since 1970 (UTC)
  bool taken_over = false;
  std::string replay_path;  // the kept replay (--replay and --verify-replay take it)
};

// The folder of the kept runs: $XDG_DATA_HOME/torvane, or ~/.local/share/torvane when it is
// unset (or not absolute); empty when neither can be had.
std::string kept_runs_folder();

// "12 Dec" for a date (the local calendar), into `out` of `size` bytes.
void format_day(int64_t date, char* out, size_t size);
// "2:23" (or "1:02:03") for a number of passes.
void format_time(uint64_t passes, char* out, size_t size);

// The text of a kept run's file: the replay of one run and its "# kept" line.
std::string kept_file_text(const std::string& replay_text, const KeptRun& run);
// Seconds since 1970 (UTC), as a kept run is dated.
int64_t seconds_now();

class KeptRuns {
 public:
  // Reads the kept runs in `folder` (made when missing). A file there that is not a kept run
  // is renamed aside (KEPT_SET_ASIDE_SUFFIX) with one line on `errors`; the game goes on.
  KeptRuns(std::string folder, std::ostream& errors);

  const std::string& folder() const { return folder_; }
  // The best run kept on the level of this hash, if any.
  std::optional<KeptRun> best(uint64_t level_hash) const;
  // The kept last runs, the newest first.
  const std::vector<KeptRun>& recent() const { return recent_; }

  // Keeps a run that has ended: its replay (`replay_text`, one run of a recording) among the
  // last runs, the oldest dropped past KEPT_RECENT_RUNS, and as the level's best when it went
  // further than the best so far and was not taken over from another run. True when it became
  // the best. A file that cannot be written says so in one line; the game goes on.
  bool keep_run(uint64_t level_hash, const std::string& replay_text, int64_t columns,
                uint64_t passes, bool taken_over);
  // Keeps the text of a kept run's file made elsewhere (kept_file_text: a run the page kept aside
  // as it was closed mid-run) as keep_run keeps a run, with its own date. False, with one line on
  // `errors` naming `where`, when it is no kept run of one readable run.
  bool keep_text(const std::string& text, const std::string& where);
  // The same with the date given (tests).
  bool keep_run_at(uint64_t level_hash, const std::string& replay_text, int64_t columns,
                   uint64_t passes, bool taken_over, int64_t date);

 private:
  void read_bests();
  void read_recent();
  std::optional<KeptRun> read_kept(const std::string& path);
  void set_aside(const std::string& path, const std::string& why);
  bool write_file(const std::string& path, const std::string& text);

  std::string folder_;
  std::ostream& errors_;
  std::vector<KeptRun> bests_;
  std::vector<KeptRun> recent_;
  uint64_t next_number_ = 1;  // the number in the next recent run's file name
};

}  // namespace shell
