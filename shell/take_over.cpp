// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Taking over a run: the recording kept in memory beside the file, the headless follow up to the
// pass where the player takes over, and the words of --practice.
#include "shell/take_over.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <ostream>
#include <vector>

#include "runtime/rules_only_runtime.h"
#include "shell/play_session.h"
#include "shell/replay_follow.h"
#include "shell/state_digest.h"

namespace shell {

RunRecording::RunRecording(std::ostream* file, const ReplayHeader& header) : header_(header) {
  if (file != nullptr) {
    file_.emplace(*file);
    file_->write_header(header_);
  }
  memory_recorder_.emplace(memory_);
  memory_recorder_->write_header(header_);
}

void RunRecording::record_keys(uint64_t pass, const runtime::KeySet& keys) {
  if (file_) file_->record_keys(pass, keys);
  memory_recorder_->record_keys(pass, keys);
}

void RunRecording::record_completed_pass(uint64_t pass, const world::Game& game) {
  if (file_) file_->record_completed_pass(pass, game);
  memory_recorder_->record_completed_pass(pass, game);
}

void RunRecording::finish(uint64_t completed, const world::Game& game) {
  if (file_) file_->finish(completed, game);
  memory_recorder_->finish(completed, game);
}

// The file goes on with the next run; the memory holds the new run alone, with its own seed.
void RunRecording::begin_run(uint64_t run, uint32_t seed) {
  if (file_) file_->begin_run(run, seed);
  header_.seed = seed;
  memory_.str("");
  memory_recorder_.emplace(memory_);
  memory_recorder_->write_header(header_);
  taken_over_ = false;
}

void RunRecording::taken_over(uint64_t pass, const std::string& from) {
  const std::string line = taken_over_line(pass, from);
  if (file_) file_->comment(line);
  memory_recorder_->comment(line);
  taken_over_ = true;
}

std::string RunRecording::ended_text(uint64_t completed, const world::Game& game) const {
  return memory_.str() + memory_recorder_->end_line(completed, game) + '\n';
}

bool RunRecording::current_run(uint64_t completed, const world::Game& game, Replay& run,
                               std::string& error) const {
  std::vector<Replay> runs;
  if (!parse_replay_runs(ended_text(completed, game), "the run being played", runs, error))
    return false;
  run = std::move(runs.front());
  return true;
}

namespace {

// Pass after pass of `run` from the state the game is in, while `go_on(completed)`; each
// completed pass handed to `completed_pass`.
template <typename GoOn, typename Completed>
uint64_t follow_passes(world::Game& game, runtime::SoftwareRuntime& rt, const Replay& run,
                       GoOn go_on, Completed completed_pass) {
  InputScript keys = run.keys;  // a copy: it keeps its place as it is read
  RunFollower events(run);
  uint64_t completed = 0;
  while (completed < run.last_pass() && go_on(completed)) {
    const uint64_t pass = completed + 1;
    rt.set_scripted_keys(without_session_keys(keys.keys_for(pass)));
    if (!run_frame_pass(game, rt)) break;  // a stop signal: the loop after ends the game
    events.put_recorded_event(game, pass);
    completed_pass(pass);
    completed = pass;
  }
  return completed;
}

// Follows while `go_on(completed)` (which also says whether the next pass is drawn), each pass
// handed to `recorded` with the keys it read.
template <typename GoOn>
uint64_t follow_recorded(
    world::Game& game, runtime::SoftwareRuntime& rt, const Replay& run, GoOn go_on,
    const std::function<void(uint64_t, const runtime::KeySet&, const world::Game&)>& recorded) {
  // The run's own keys, not the player's last ones through the bindings: the session binds them
  // again at its next step.
  rt.clear_bound_keys();
  rt.set_following(true);
  const uint64_t completed = follow_passes(
      game, rt, run, go_on, [&](uint64_t pass) { recorded(pass, rt.keyboard_snapshot(), game); });
  rt.set_drawn(true);
  rt.set_following(false);
  rt.use_real_keys();  // the player's from here (a script sets its own before each pass)
  return completed;
}

// Each pass followed goes into `recorder` (the run's recording, or a recorder of its own) as a
// pass played would.
template <typename GoOn, typename Recorder>
uint64_t follow_into(world::Game& game, runtime::SoftwareRuntime& rt, const Replay& run, GoOn go_on,
                     Recorder& recorder) {
  return follow_recorded(
      game, rt, run, go_on,
      [&recorder](uint64_t pass, const runtime::KeySet& keys, const world::Game& state) {
        recorder.record_keys(pass, keys);
        recorder.record_completed_pass(pass, state);
      });
}

// Up to `to_pass` (or the run's end), only the last pass drawn.
auto up_to(runtime::SoftwareRuntime& rt, const Replay& run, uint64_t to_pass) {
  const uint64_t last = std::min(to_pass, run.last_pass());
  return [&rt, last](uint64_t done) {
    rt.set_drawn(done + 1 == last);
    return done < last;
  };
}

}  // namespace

uint64_t follow_headless(world::Game& game, runtime::SoftwareRuntime& rt, const Replay& run,
                         uint64_t to_pass, RunRecording& recording) {
  return follow_into(game, rt, run, up_to(rt, run, to_pass), recording);
}

uint64_t follow_headless(world::Game& game, runtime::SoftwareRuntime& rt, const Replay& run,
                         uint64_t to_pass, ReplayRecorder& recorder) {
  return follow_into(game, rt, run, up_to(rt, run, to_pass), recorder);
}

uint64_t follow_headless_to_column(world::Game& game, runtime::SoftwareRuntime& rt,
                                   const Replay& run, int column, RunRecording& recording) {
  // The pass that enters the column cannot be told beforehand: every pass from the column
  // before it on is drawn (a column's worth), so the last one drawn is the last followed.
  const auto before_column = [&game, &rt, column](uint64_t) {
    rt.set_drawn(game.map_column >= column - 1);
    return game.map_column < column;
  };
  return follow_into(game, rt, run, before_column, recording);
}

std::string taken_over_line(uint64_t pass, const std::string& from) {
  return std::string(TAKEN_OVER_WORDS) + " " + std::to_string(pass) + " from " + from;
}

std::optional<uint64_t> pass_reaching_column(const Replay& run, const std::string& level_path,
                                             int column, int& furthest) {
  furthest = 0;
  runtime::RulesOnlyRuntime rt(level_path);
  rt.set_seed(run.header.seed);
  auto game = std::make_unique<world::Game>();  // large: the level map alone is half a megabyte
  if (!start_up(*game, rt, replay_display_answer(run))) return std::nullopt;
  const world::Game& state = *game;
  bool wrapped = false;  // the first time through the map is over
  const uint64_t completed = follow_passes(
      *game, rt, run, [&state, column](uint64_t) { return state.map_column < column; },
      [&](uint64_t) {
        wrapped = wrapped || (furthest > 0 && state.map_column < furthest);
        if (!wrapped) furthest = std::max(furthest, static_cast<int>(state.map_column));
      });
  rt.shutdown_runtime();
  if (state.map_column < column) return std::nullopt;
  return completed;
}

std::string practice_stretches(int furthest) {
  std::string columns;
  for (int column = 1; column <= furthest; column += PRACTICE_STRETCH_COLUMNS)
    columns += (columns.empty() ? "" : ", ") + std::to_string(column);
  return columns;
}

uint64_t rewind_pass(uint64_t from) { return from > REWIND_PASSES ? from - REWIND_PASSES : 0; }

bool parse_practice(const std::string& text, std::string& file, int& column, std::string& error) {
  const size_t colon = text.rfind(':');
  file = colon == std::string::npos ? "" : text.substr(0, colon);
  const std::string number = colon == std::string::npos ? text : text.substr(colon + 1);
  const char* end = number.data() + number.size();
  const auto [last, fault] = std::from_chars(number.data(), end, column);
  if (fault != std::errc{} || last != end || column < 1 || column > world::MAP_COLUMNS ||
      (colon != std::string::npos && file.empty())) {
    error = "--practice " + text + ": not [FILE:]COLUMN with a column of 1 to " +
            std::to_string(world::MAP_COLUMNS);
    return false;
  }
  return true;
}

}  // namespace shell
