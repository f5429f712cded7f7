// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Taking over a run: the recording kept in memory beside the file, the headless follow up to the
// pass where the player takes over, and the words of --practice.
#include "shell/take_over.h"

#include <charconv>
#include <ostream>
#include <vector>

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
  const std::string line =
      std::string(TAKEN_OVER_WORDS) + " " + std::to_string(pass) + " from " + from;
  if (file_) file_->comment(line);
  memory_recorder_->comment(line);
  taken_over_ = true;
}

bool RunRecording::current_run(uint64_t completed, const world::Game& game, Replay& run,
                               std::string& error) const {
  std::ostringstream text;
  text << memory_.str();
  ReplayRecorder(text).finish(completed, game);
  std::vector<Replay> runs;
  if (!parse_replay_runs(text.str(), "the run being played", runs, error)) return false;
  run = std::move(runs.front());
  return true;
}

uint64_t follow_headless(world::Game& game, runtime::SoftwareRuntime& rt, const Replay& run,
                         const std::function<bool(const world::Game&, uint64_t)>& stop,
                         RunRecording& recording) {
  InputScript keys = run.keys;  // a copy: it keeps its place as it is read
  RunFollower events(run);
  rt.set_following(true);
  uint64_t completed = 0;
  while (completed < run.last_pass() && !stop(game, completed)) {
    const uint64_t pass = completed + 1;
    rt.set_scripted_keys(without_session_keys(keys.keys_for(pass)));
    if (!run_frame_pass(game, rt)) break;  // a stop signal: the loop after ends the game
    events.put_recorded_event(game, pass);
    recording.record_keys(pass, rt.keyboard_snapshot());
    recording.record_completed_pass(pass, game);
    completed = pass;
  }
  rt.set_following(false);
  return completed;
}

uint64_t rewind_pass(uint64_t completed) {
  return completed > REWIND_PASSES ? completed - REWIND_PASSES : 0;
}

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
