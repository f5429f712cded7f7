// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Program entry: the command line, start-up, the frame loop with its harness, shutdown.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/clock_seed.h"
#include "runtime/png_codec.h"
#include "runtime/working_memory.h"
#include "shell/data_dir.h"
#include "shell/frame_loop.h"
#include "shell/harness.h"
#include "shell/kept_runs.h"
#include "shell/play_session.h"
#include "shell/replay_follow.h"
#include "shell/replay_read.h"
#include "shell/replay_record.h"
#include "shell/replay_verify.h"
#include "shell/runtime_choice.h"
#include "shell/state_digest.h"
#include "world/level_map.h"

namespace {

using shell::Options;

// Files the harness writes while the game runs; opened before any window, so that a path
// that cannot be written is a usage error and not a surprise at the end.
struct HarnessFiles {
  std::ofstream record;
  std::ofstream trace;
};

bool open_output(std::ofstream& stream, const std::string& path, const char* option) {
  if (path.empty()) return true;
  stream.open(path, std::ios::binary | std::ios::trunc);
  if (stream) return true;
  std::cerr << "torvane: " << option << " " << path << ": cannot be written\n";
  return false;
}

// Files written only at exit: tried now, without truncating what is there, so that a path
// that cannot be written fails before the game starts; a file made only for the try goes.
bool can_write_at_exit(const std::string& path, const char* option) {
  if (path.empty()) return true;
  std::error_code ignored;
  const bool existed = std::filesystem::exists(path, ignored);
  const bool writable = std::ofstream(path, std::ios::binary | std::ios::app).good();
  if (writable && !existed) std::filesystem::remove(path, ignored);
  if (!writable) std::cerr << "torvane: " << option << " " << path << ": cannot be written\n";
  return writable;
}

// Every run played, recorded in memory beside --record, and kept among the player's runs when
// it ends: each run its own replay (its own header, its seed). The text grows in one buffer,
// amortised; a recorder's lines are written into it without allocating.
class KeptRecording {
 public:
  KeptRecording(shell::KeptRuns& store, uint64_t level_hash, int display_mode)
      : store_(store), level_hash_(level_hash), display_mode_(display_mode) {}
  void begin(uint32_t seed) {
    text_.str("");
    recorder_.emplace(text_);
    recorder_->write_header(
        {.seed = seed, .display_mode = display_mode_, .level_hash = level_hash_});
  }
  shell::ReplayRecorder& recorder() { return *recorder_; }
  // The run has ended after `completed` passes: its replay kept (a run of no pass is none).
  void end(uint64_t completed, const world::Game& game, shell::PlaySession& session) {
    if (completed == 0) return;
    recorder_->finish(completed, game);
    const shell::RunDistance run = session.run_distance(game);
    store_.keep_run(level_hash_, text_.str(), run.columns, run.passes, false);
    session.set_best(store_.best(level_hash_));
  }

 private:
  shell::KeptRuns& store_;
  uint64_t level_hash_;
  int display_mode_;
  std::ostringstream text_;
  std::optional<shell::ReplayRecorder> recorder_;
};

// --recent-runs: the kept runs, the newest first, a line each: date, distance, time, file.
int list_recent_runs() {
  const std::string folder = shell::kept_runs_folder();
  if (folder.empty()) {
    std::cerr << "torvane: no folder for kept runs (neither XDG_DATA_HOME nor HOME is set)\n";
    return shell::EXIT_USAGE;
  }
  const shell::KeptRuns kept(folder, std::cerr);
  if (kept.recent().empty()) std::cout << "No runs kept yet in " << folder << "\n";
  for (const shell::KeptRun& run : kept.recent()) {
    runtime::LineText words{};
    shell::distance_words(words, {.columns = run.columns, .passes = run.passes}, {}, false);
    char day[16];
    shell::format_day(run.date, day, sizeof day);
    std::cout << day << " \u00b7 " << words.data() << (run.taken_over ? " (taken over)" : "")
              << "  " << run.replay_path << "\n";
  }
  return shell::EXIT_OK;
}

// --watch-best: the best kept on the level becomes the replay to watch. False, after one
// line, when there is none.
bool choose_best_run(Options& options) {
  const std::string folder = shell::kept_runs_folder();
  if (folder.empty()) {
    std::cerr << "torvane: no folder for kept runs (neither XDG_DATA_HOME nor HOME is set)\n";
    return false;
  }
  const shell::KeptRuns kept(folder, std::cerr);
  const std::optional<shell::KeptRun> best = kept.best(shell::level_file_hash(world::LEVEL_PATH));
  if (!best) {
    std::cerr << "torvane: --watch-best: no run kept on this level yet\n";
    return false;
  }
  options.replay = best->replay_path;
  return true;
}

// What the loop has played so far.
struct Progress {
  uint64_t run = 1;        // runs begun in this window (play again begins another)
  uint64_t completed = 0;  // passes of the current run completed
  uint64_t total = 0;      // passes completed over all runs (--frames counts these)
};

// The frame loop with the play session stepping before each pass and the harness around it:
// scripted keys in, replay and trace out. A paused iteration runs no pass and records nothing.
// A replay watched is followed pass for pass (`follower`): the session takes the watcher's keys,
// the rules the recording's, and a pause leaves the recording's keys where they are.
Progress run_frame_loop(world::Game& game, runtime::SoftwareRuntime& rt, const Options& options,
                        shell::PlaySession& session, shell::InputScript* script,
                        HarnessFiles& files, shell::ReplayRecorder* recorder, uint32_t seed,
                        shell::ReplayFollower* follower, KeptRecording* kept) {
  std::string trace_line;
  Progress progress;
  // Ends the run being played (its end line) and begins the next, as play again does, whether
  // the player asked or a watched replay moved on to its next run.
  const auto start_next_run = [&](uint32_t next_seed) {
    if (recorder) recorder->finish(progress.completed, game);
    if (kept) kept->end(progress.completed, game, session);
    seed = next_seed;
    if (follower) {
      follower->begin_run(game, rt);
    } else {
      shell::begin_new_run(game, rt, seed);
    }
    session.run_started(rt);
    ++progress.run;
    progress.completed = 0;
    if (recorder) recorder->begin_run(progress.run, seed);
    if (kept) kept->begin(seed);
  };
  // A kept run the menu picked, watched in the window; play comes back at its end. Neither the
  // recording nor the kept runs take it: the run before has ended, the next begins after.
  std::optional<shell::ReplayFollower> chosen;
  const int display_mode = game.display_mode;
  const auto back_to_play = [&] {
    chosen.reset();
    session.set_watching(false);
    if (!script) rt.use_real_keyboard();
    seed = shell::next_run_seed(seed, options.seed.has_value());
    shell::begin_new_run(game, rt, seed);
    game.display_mode = display_mode;  // the watched run's was its own
    session.run_started(rt);
    ++progress.run;
    progress.completed = 0;
    if (recorder) recorder->begin_run(progress.run, seed);
    if (kept) kept->begin(seed);
  };
  const auto watch_chosen = [&] {
    std::vector<shell::Replay> runs;
    std::string error;
    if (!shell::load_replay_runs(session.watch_path(), runs, error)) {
      std::cerr << "torvane: " << error << "\n";
      return;
    }
    if (recorder) recorder->finish(progress.completed, game);
    if (kept) kept->end(progress.completed, game, session);
    chosen.emplace(std::move(runs), false);
    session.set_watching(true);
    rt.clear_bound_keys();
  };
  // Escape from the watcher, not a close request or a stop signal (which read as Escape too).
  const auto watcher_escape = [&rt, &game] {
    return rt.keyboard_snapshot()[runtime::SCAN_ESCAPE] && !runtime::stop_signal_received() &&
           game.last_event != runtime::EVENT_CLOSE_WINDOW;
  };
  for (uint64_t iteration = 1;; ++iteration) {
    if (chosen) {
      const shell::FollowStep follow = chosen->next(game);
      if (follow == shell::FollowStep::ENDED) {
        back_to_play();
        continue;
      }
      if (follow == shell::FollowStep::NEW_RUN) {
        chosen->begin_run(game, rt);
        session.run_started(rt);
        session.set_run_may_be_best(false);  // a kept run's loss: its best is the one kept
        progress.completed = 0;
        continue;
      }
      rt.set_watched_keys(chosen->keys());
    } else if (follower) {
      const shell::FollowStep follow = follower->next(game);
      if (follow == shell::FollowStep::ENDED) break;
      if (follow == shell::FollowStep::NEW_RUN) {
        start_next_run(follower->seed());
        continue;
      }
      rt.set_watched_keys(follower->keys());
    } else if (script) {
      rt.set_scripted_keys(script->keys_for(iteration));
    }
    const shell::SessionStep step = session.step(game, rt);
    if (step == shell::SessionStep::QUIT) {
      if (chosen) {  // Escape ends the watch; the close box or a stop signal ends the game
        const bool escape = watcher_escape();
        back_to_play();
        if (escape) continue;
        break;
      }
      if (follower) follower->stopped();
      break;
    }
    if (step == shell::SessionStep::WATCH) {
      watch_chosen();
      continue;
    }
    if (step == shell::SessionStep::PAUSED) {
      if (script && script->ended()) break;  // nothing left in the script can resume it
      continue;
    }
    if (step == shell::SessionStep::NEW_RUN && chosen) {
      back_to_play();
      continue;
    }
    if (step == shell::SessionStep::NEW_RUN) {
      start_next_run(shell::next_run_seed(seed, options.seed.has_value()));
      continue;
    }
    const uint64_t pass = progress.completed + 1;
    rt.pass_log.clear();
    const bool go_on = shell::run_frame_pass(game, rt);
    const runtime::KeySet recorded = shell::without_session_keys(rt.keyboard_snapshot());
    if (chosen) {
      if (go_on) {
        chosen->pass_completed(game);
        progress.completed = pass;
      } else {  // the recording's own end or the watcher's Escape: play again; else the game ends
        const bool recording_quits = chosen->recording_quits(game);
        const bool play_on = recording_quits || watcher_escape();
        chosen->pass_quit(game, !recording_quits);
        back_to_play();
        if (!play_on) break;
      }
      continue;
    }
    if (recorder) recorder->record_keys(pass, recorded);
    if (kept) kept->recorder().record_keys(pass, recorded);
    if (!go_on) {
      if (follower) follower->pass_quit(game, !follower->recording_quits(game));
      break;
    }
    progress.completed = pass;
    ++progress.total;
    if (follower) follower->pass_completed(game);
    if (recorder) recorder->record_completed_pass(pass, game);
    if (kept) kept->recorder().record_completed_pass(pass, game);
    if (files.trace) {
      shell::write_trace_json(trace_line, game, pass, rt.pass_log);
      files.trace << trace_line << '\n';
    }
    if (options.frames && progress.total == *options.frames) break;
  }
  if (kept) kept->end(progress.completed, game, session);  // Escape, a close request, the end
  return progress;
}

// Closes the files written during the run; false when either could not be written in full
// (each failure says so on one line).
bool close_run_files(HarnessFiles& files, const Options& options) {
  bool written = true;
  const auto close = [&written](std::ofstream& stream, const std::string& path,
                                const char* option) {
    if (!stream.is_open()) return;
    stream.close();  // the last bytes reach the file (or fail) here
    if (!stream.fail()) return;
    std::cerr << "torvane: " << option << " " << path << ": write failed\n";
    written = false;
  };
  close(files.record, options.record, "--record");
  close(files.trace, options.trace, "--trace");
  return written;
}

// False when either file could not be written (each failure says so on one line).
bool write_exit_files(const world::Game& game, const runtime::Runtime& rt, const Options& options,
                      uint64_t completed) {
  bool written = true;
  if (!options.dump_state.empty()) {
    std::ofstream dump(options.dump_state, std::ios::binary | std::ios::trunc);
    dump << shell::state_json(game, completed);
    dump.close();  // the last bytes reach the file (or fail) here
    if (dump.fail()) {
      std::cerr << "torvane: --dump-state " << options.dump_state << ": write failed\n";
      written = false;
    }
  }
  if (!options.screenshot.empty() && !runtime::write_png(options.screenshot, rt.back_buffer())) {
    std::cerr << "torvane: --screenshot " << options.screenshot << ": write failed\n";
    written = false;
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  runtime::reserve_working_memory(runtime::WORKING_MEMORY_BYTES);  // before anything large
  Options options;
  if (const int code = shell::parse_command_line(argc, argv, options); code >= 0) return code;
  if (!shell::enter_data_folder(options, argv[0])) return shell::EXIT_USAGE;
  if (!options.verify_replay.empty()) {
    return shell::verify_replay(options.verify_replay, world::LEVEL_PATH, std::cout, std::cerr);
  }
  if (options.recent_runs) return list_recent_runs();
  if (options.watch_best && !choose_best_run(options)) return shell::EXIT_USAGE;

  shell::InputScript script;
  std::optional<shell::ReplayFollower> follower;
  std::string error;
  if (!options.input.empty() && !script.load(options.input, error)) {
    std::cerr << "torvane: " << error << "\n";
    return shell::EXIT_USAGE;
  }
  if (!options.replay.empty()) {
    std::vector<shell::Replay> replay_runs;
    if (!shell::load_replay_runs(options.replay, replay_runs, error)) {
      std::cerr << "torvane: " << error << "\n";
      return shell::EXIT_USAGE;
    }
    // Its seed, display mode and keys; it quits after its last run's last pass as Escape would.
    options.seed = replay_runs.front().header.seed;
    follower.emplace(std::move(replay_runs), true);
  }
  HarnessFiles files;
  if (!open_output(files.record, options.record, "--record") ||
      !open_output(files.trace, options.trace, "--trace") ||
      !can_write_at_exit(options.dump_state, "--dump-state") ||
      !can_write_at_exit(options.screenshot, "--screenshot")) {
    return shell::EXIT_USAGE;
  }
  // The player's settings, once every usage error has had its say (none of them reads them).
  std::optional<shell::SettingsStore> settings;  // the player's, when the run may use them
  if (const std::string folder = shell::settings_folder();
      shell::uses_user_files(options) && !folder.empty()) {
    settings.emplace(folder + "/" + shell::SETTINGS_FILE, std::cerr);
    shell::take_settings(settings->file_settings(), options);
  }

  // The player's kept runs, read beside the settings; a watched replay is no run of theirs.
  std::optional<shell::KeptRuns> kept_runs;
  if (const std::string folder = shell::kept_runs_folder();
      shell::uses_user_files(options) && !folder.empty() && options.replay.empty()) {
    kept_runs.emplace(folder, std::cerr);
  }
  // The level's hash for a recording, a replay or the kept runs, taken before start-up creates
  // a missing file.
  const bool hash_needed = files.record.is_open() || !options.replay.empty() || kept_runs;
  const uint64_t level_hash = hash_needed ? shell::level_file_hash(world::LEVEL_PATH) : 0;
  if (follower && level_hash != follower->level_hash()) {
    std::cerr << "torvane: " << options.replay << ": recorded on another level\n";
  }
  runtime::catch_stop_signals();
  auto rt = shell::make_runtime(options);
  const uint32_t seed = options.seed.value_or(runtime::clock_seed());  // a replay records it
  rt->set_seed(seed);
  if (!rt->init_runtime()) {
    std::cerr << "torvane: no display can be opened (is an X server running?)\n";
    return shell::EXIT_NO_DISPLAY;
  }

  auto game = std::make_unique<world::Game>();  // large: the level map alone is half a megabyte
  uint64_t completed = 0;
  // A replay is watched in the display mode it was recorded in: it decides whether a pass
  // takes the window's events.
  const int display = follower ? follower->display_answer() : shell::display_answer(options);
  const bool started = shell::start_up(*game, *rt, display);
  if (started) {
    if (const std::string fault = rt->display_fault(); !fault.empty()) {
      std::cerr << "torvane: the display cannot show the picture (" << fault << ")\n";
      rt->shutdown_runtime();
      return shell::EXIT_NO_DISPLAY;
    }
  }
  std::optional<shell::ReplayRecorder> recorder;
  if (files.record.is_open()) {
    recorder.emplace(files.record);
    recorder->write_header(
        {.seed = seed, .display_mode = started ? game->display_mode : 0, .level_hash = level_hash});
  }
  const bool nothing_to_play = options.frames == 0u;
  if (started && !nothing_to_play) {
    const bool scripted = !options.input.empty() || !options.replay.empty();
    // A scripted run never pauses by itself: its keys, not the player's, would have to resume it;
    // a watch goes on as a film does until the watcher pauses it.
    shell::PlaySession session(
        {.auto_pause = !options.no_auto_pause && !scripted,
         .volume = options.volume,
         .menu = options.replay.empty(),  // a watched replay's keys are the rules' already
         .settings =
             shell::run_settings(settings ? settings->file_settings() : shell::Settings{}, options),
         .keeper = settings ? &*settings : nullptr,
         .keeps_runs = kept_runs.has_value(),
         .kept_runs = kept_runs ? &*kept_runs : nullptr,
         .level_hash = level_hash});
    session.begin(*rt);
    std::optional<KeptRecording> kept;
    if (kept_runs) {
      session.set_best(kept_runs->best(level_hash));
      kept.emplace(*kept_runs, level_hash, game->display_mode);
      kept->begin(seed);
    }
    completed =
        run_frame_loop(*game, *rt, options, session, options.input.empty() ? nullptr : &script,
                       files, recorder ? &*recorder : nullptr, seed,
                       follower ? &*follower : nullptr, kept ? &*kept : nullptr)
            .completed;
  }
  // A watch that went its own way says where, as the verifier would, and so does its exit code.
  const bool desync = follower && (follower->outcome().end == shell::FollowEnd::DESYNC ||
                                   follower->outcome().end == shell::FollowEnd::FAULT);
  if (desync) std::cerr << shell::outcome_words(options.replay, *follower) << "\n";
  if (recorder) recorder->finish(completed, *game);
  const bool run_files_written = close_run_files(files, options);
  const bool exit_files_written = write_exit_files(*game, *rt, options, completed);
  rt->shutdown_runtime();
  if (!run_files_written || !exit_files_written) return shell::EXIT_WRITE_FAILED;
  return desync ? shell::EXIT_DESYNC : shell::EXIT_OK;
}
