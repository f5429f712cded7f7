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
#include "shell/take_over.h"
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
  uint64_t run = 1;        // runs begun in this window (play again and a rewind begin another)
  uint64_t completed = 0;  // passes of the current run completed
  uint64_t total = 0;    // passes played over all runs (--frames counts these, not those followed)
  uint64_t lost_at = 0;  // the passes of the current run completed when the ship was lost; 0 before
};

// The passes of the run being played that the ship began alive.
uint64_t passes_lived(const Progress& progress) {
  return shell::passes_lived(progress.lost_at, progress.completed);
}

// Keeps each run the player played (a watch's own runs are not theirs) as it ends: among the last
// runs, and as the level's best when it went further, unless it was taken over.
struct RunKeeper {
  shell::KeptRuns* store = nullptr;  // none when the run may not touch the player's files
  uint64_t level_hash = 0;
  shell::PlaySession* session = nullptr;  // told the best once a run is kept

  void keep(const shell::RunRecording& recording, const Progress& progress,
            const world::Game& game) const {
    if (store == nullptr || progress.completed == 0) return;
    store->keep_run(level_hash, recording.ended_text(progress.completed, game),
                    shell::columns_scrolled(game), passes_lived(progress),
                    recording.current_taken_over());
    if (session != nullptr) session->set_best(store->best(level_hash));
  }
};

// The replay of the best run kept on the level, or nothing.
std::string best_kept_replay(const shell::KeptRuns* kept, uint64_t level_hash) {
  if (kept == nullptr) return {};
  const auto best = kept->best(level_hash);
  return best ? best->replay_path : std::string{};
}

// The menu's Practice: the best kept run on the level (`file`) and the first pass after which it
// reached `column`. False with `error` when there is none or it never reaches the column.
bool best_reaching_column(const RunKeeper& keeper, int column, std::string& file,
                          shell::Replay& run, uint64_t& pass, std::string& error) {
  file = best_kept_replay(keeper.store, keeper.level_hash);
  if (file.empty()) {
    error = "practice: no best run kept on this level";
    return false;
  }
  std::vector<shell::Replay> runs;
  if (!shell::load_replay_runs(file, runs, error)) return false;
  int furthest = 0;
  const auto reached =
      shell::pass_reaching_column(runs.front(), world::LEVEL_PATH, column, furthest);
  if (!reached) {
    error = file + ": the run never reaches column " + std::to_string(column);
    return false;
  }
  run = std::move(runs.front());
  pass = *reached;
  return true;
}

// The passes completed when the ship was first found lost in the run being played.
void note_loss(Progress& progress, const world::Game& game) {
  if (progress.lost_at == 0 && shell::ship_lost(game)) progress.lost_at = progress.completed;
}

// A key of the player's own pressed since the last look: the rules never see it.
class KeyPress {
 public:
  explicit KeyPress(int code) : code_(static_cast<size_t>(code)) {}
  bool pressed(const runtime::KeySet& keys) { return pressed(keys[code_]); }
  bool pressed(bool down) {
    const bool press = down && !held_;
    held_ = down;
    return press;
  }

 private:
  size_t code_;
  bool held_ = false;
};

// R after the ship was lost: the run begins again with its own seed, its own keys are followed
// headless to ten seconds before the ship was lost (however long the hint was read first; R
// again while the ship flies: before the pass shown), and the player drives from there. The run
// lost stays in the recording as a run of its own.
void rewind_run(world::Game& game, runtime::SoftwareRuntime& rt, shell::RunRecording& recording,
                Progress& progress, uint32_t seed, const RunKeeper& keeper) {
  shell::Replay run;
  std::string error;
  if (!recording.current_run(progress.completed, game, run, error)) {
    std::cerr << "torvane: cannot rewind (" << error << ")\n";
    return;
  }
  const uint64_t back_to = shell::rewind_pass(passes_lived(progress));
  keeper.keep(recording, progress, game);
  recording.finish(progress.completed, game);
  ++progress.run;
  recording.begin_run(progress.run, seed);
  shell::begin_new_run(game, rt, seed);
  const uint64_t lost_at = progress.lost_at;
  progress.completed = shell::follow_headless(game, rt, run, back_to, recording);
  // The same course up to there: lost where it was lost, if that came before.
  progress.lost_at = lost_at <= progress.completed ? lost_at : 0;
  recording.taken_over(progress.completed, "run " + std::to_string(progress.run - 1));
}

// The frame loop with the play session stepping before each pass and the harness around it:
// scripted keys in, replay and trace out. A paused iteration runs no pass and records nothing.
// A replay watched is followed pass for pass (`follower`): the session takes the watcher's keys,
// the rules the recording's, and a pause leaves the recording's keys where they are; T takes it
// over, as it does a kept run the menu picked to watch. The menu's Practice takes the best kept
// run over. `progress` holds what was followed before the loop (practice).
Progress run_frame_loop(world::Game& game, runtime::SoftwareRuntime& rt, const Options& options,
                        shell::PlaySession& session, shell::InputScript* script,
                        HarnessFiles& files, shell::RunRecording& recording, uint32_t seed,
                        shell::ReplayFollower* follower, Progress progress,
                        const RunKeeper& keeper) {
  std::string trace_line;
  KeyPress take_over_key(shell::TAKE_OVER_KEY);
  KeyPress rewind_key(shell::REWIND_KEY);
  std::optional<uint64_t> rewound_at;  // the passes played when the last rewind came
  // Ends the run being played (its end line) and begins the next, as play again does, whether
  // the player asked or a watched replay moved on to its next run.
  const auto start_next_run = [&](uint32_t next_seed) {
    if (!follower) keeper.keep(recording, progress, game);
    recording.finish(progress.completed, game);
    seed = next_seed;
    if (follower) {
      follower->begin_run(game, rt);
    } else {
      shell::begin_new_run(game, rt, seed);
    }
    session.run_started(rt);
    ++progress.run;
    progress.completed = progress.lost_at = 0;
    recording.begin_run(progress.run, seed);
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
    progress.completed = progress.lost_at = 0;
    recording.begin_run(progress.run, seed);
  };
  // A new run of the recording taken over from `run` at `pass`: its seed, the window's display
  // mode, its keys followed headless to the pass, then the player drives. Never a best.
  const auto take_over_at = [&](const shell::Replay& run, uint64_t pass, const std::string& from) {
    seed = run.header.seed;
    shell::begin_new_run(game, rt, seed);
    game.display_mode = display_mode;
    ++progress.run;
    progress.completed = progress.lost_at = 0;
    recording.begin_run(progress.run, seed);
    progress.completed = shell::follow_headless(game, rt, run, pass, recording);
    note_loss(progress, game);
    recording.taken_over(progress.completed, from);
    session.run_taken_over(rt, passes_lived(progress));
  };
  // T during a watch from the menu: the watched run taken over at the pass shown.
  const auto take_chosen_over = [&] {
    const shell::Replay run = chosen->current_run();
    const uint64_t pass = progress.completed;
    chosen->stopped();
    chosen.reset();
    session.set_watching(false);
    if (!script) rt.use_real_keyboard();
    take_over_at(run, pass, session.watch_path());
  };
  // Practice picked in the menu: the run being played ends (and is kept), the best is taken over
  // where the stretch begins.
  const auto practise = [&](int column) {
    std::string file;
    std::string error;
    shell::Replay best;
    uint64_t pass = 0;
    if (!best_reaching_column(keeper, column, file, best, pass, error)) {
      std::cerr << "torvane: " << error << "\n";
      return;
    }
    keeper.keep(recording, progress, game);
    recording.finish(progress.completed, game);
    take_over_at(best, pass, file);
  };
  const auto watch_chosen = [&] {
    std::vector<shell::Replay> runs;
    std::string error;
    if (!shell::load_replay_runs(session.watch_path(), runs, error)) {
      std::cerr << "torvane: " << error << "\n";
      return;
    }
    keeper.keep(recording, progress, game);
    recording.finish(progress.completed, game);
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
      if (take_over_key.pressed(shell::take_over_held(rt.real_keys())) && !session.paused() &&
          progress.completed > 0) {
        take_chosen_over();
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
      if (take_over_key.pressed(shell::take_over_held(rt.real_keys())) && !session.paused()) {
        follower->stopped();
        follower = nullptr;  // from this pass on the player's keys drive
        rt.use_real_keys();
        session.take_over(rt);
        recording.taken_over(progress.completed, options.replay);
      }
    } else if (script) {
      rt.set_scripted_keys(script->keys_for(iteration));
    }
    if (!follower && !chosen && rewind_key.pressed(rt.player_keys()) && !session.paused() &&
        (shell::ship_lost(game) ||
         (rewound_at && progress.total - *rewound_at < shell::REWIND_AGAIN_PASSES))) {
      rewind_run(game, rt, recording, progress, seed, keeper);
      session.run_taken_over(rt, passes_lived(progress));  // from the one lost
      rewound_at = progress.total;
      continue;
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
    if (step == shell::SessionStep::PRACTICE) {
      practise(session.practice_column());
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
    recording.record_keys(pass, recorded);
    if (!go_on) {
      if (follower) follower->pass_quit(game, !follower->recording_quits(game));
      break;
    }
    progress.completed = pass;
    ++progress.total;
    note_loss(progress, game);
    if (follower) follower->pass_completed(game);
    recording.record_completed_pass(pass, game);
    if (files.trace) {
      shell::write_trace_json(trace_line, game, pass, rt.pass_log);
      files.trace << trace_line << '\n';
    }
    if (options.frames && progress.total == *options.frames) break;
  }
  if (!follower) keeper.keep(recording, progress, game);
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

// The first run of the recording --practice takes over (`file`: the one it names, or the best
// kept run's).
bool load_practice(const std::string& words, const std::string& file,
                   std::optional<shell::Replay>& run, std::string& error) {
  if (file.empty()) {
    error =
        "--practice " + words + ": no best run kept on this level (name a recording: FILE:COLUMN)";
    return false;
  }
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(file, ignored)) {
    error = "--practice " + words + ": no such file";
    return false;
  }
  std::vector<shell::Replay> runs;
  if (!shell::load_replay_runs(file, runs, error)) return false;
  run = std::move(runs.front());
  return true;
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
  // Practice: the recording to take over (the best kept run when none is named), the column.
  int practice_column = 0;
  std::string practice_file;
  if (!options.practice.empty() &&
      !shell::parse_practice(options.practice, practice_file, practice_column, error)) {
    std::cerr << "torvane: " << error << "\n";
    return shell::EXIT_USAGE;
  }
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

  // The level's hash for the recording (every run is kept in memory, for a rewind) and a replay,
  // taken before start-up creates a missing file.
  const uint64_t level_hash = shell::level_file_hash(world::LEVEL_PATH);
  // The player's kept runs, under the same rule as the settings.
  std::optional<shell::KeptRuns> kept;
  if (const std::string folder = shell::kept_runs_folder();
      shell::uses_user_files(options) && !folder.empty()) {
    kept.emplace(folder, std::cerr);
  }
  std::optional<shell::Replay> practised;
  if (!options.practice.empty()) {
    if (practice_file.empty())
      practice_file = best_kept_replay(kept ? &*kept : nullptr, level_hash);
    if (!load_practice(options.practice, practice_file, practised, error)) {
      std::cerr << "torvane: " << error << "\n";
      return shell::EXIT_USAGE;
    }
    options.seed = practised->header.seed;  // its seed and display mode, as a watch takes them
  }
  if (follower && level_hash != follower->level_hash()) {
    std::cerr << "torvane: " << options.replay << ": recorded on another level\n";
  }
  uint64_t practice_pass = 0;  // where the practised run first reached the column
  if (practised) {
    if (level_hash != practised->header.level_hash) {
      std::cerr << "torvane: " << practice_file << ": recorded on another level\n";
      return shell::EXIT_USAGE;
    }
    int furthest = 0;
    const auto pass =
        shell::pass_reaching_column(*practised, world::LEVEL_PATH, practice_column, furthest);
    if (!pass) {
      std::cerr << "torvane: " << practice_file << ": the run never reaches column "
                << practice_column;
      if (furthest > 0)
        std::cerr << " (its stretches begin at " << shell::practice_stretches(furthest) << ")";
      std::cerr << "\n";
      return shell::EXIT_USAGE;
    }
    practice_pass = *pass;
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
  const int display = follower    ? follower->display_answer()
                      : practised ? shell::replay_display_answer(*practised)
                                  : shell::display_answer(options);
  const bool started = shell::start_up(*game, *rt, display);
  if (started) {
    if (const std::string fault = rt->display_fault(); !fault.empty()) {
      std::cerr << "torvane: the display cannot show the picture (" << fault << ")\n";
      rt->shutdown_runtime();
      return shell::EXIT_NO_DISPLAY;
    }
  }
  shell::RunRecording recording(
      files.record.is_open() ? &files.record : nullptr,
      {.seed = seed, .display_mode = started ? game->display_mode : 0, .level_hash = level_hash});
  const bool nothing_to_play = options.frames == 0u;
  Progress followed;
  if (started && practised) {
    // Start-up began the run with its seed and display mode; its keys lead up to the column.
    followed.completed = shell::follow_headless(*game, *rt, *practised, practice_pass, recording);
    note_loss(followed, *game);
    recording.taken_over(followed.completed, practice_file);
  }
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
         .keeps_runs = kept.has_value(),
         .kept_runs = kept ? &*kept : nullptr,
         .level_hash = level_hash});
    session.begin(*rt);
    if (follower) {  // the watcher's pad gives its buttons: Back takes over, B ends, Start pauses
      rt->set_pad_as_buttons(true);
      session.set_watching(true);
    }
    if (kept) session.set_best(kept->best(level_hash));
    if (practised) session.run_taken_over(*rt, passes_lived(followed));  // practice is one
    const RunKeeper keeper{
        .store = kept ? &*kept : nullptr, .level_hash = level_hash, .session = &session};
    completed =
        run_frame_loop(*game, *rt, options, session, options.input.empty() ? nullptr : &script,
                       files, recording, seed, follower ? &*follower : nullptr, followed, keeper)
            .completed;
  }
  // A watch that went its own way says where, as the verifier would, and so does its exit code.
  const bool desync = follower && (follower->outcome().end == shell::FollowEnd::DESYNC ||
                                   follower->outcome().end == shell::FollowEnd::FAULT);
  if (desync) std::cerr << shell::outcome_words(options.replay, *follower) << "\n";
  recording.finish(completed, *game);
  const bool run_files_written = close_run_files(files, options);
  const bool exit_files_written = write_exit_files(*game, *rt, options, completed);
  rt->shutdown_runtime();
  if (!run_files_written || !exit_files_written) return shell::EXIT_WRITE_FAILED;
  return desync ? shell::EXIT_DESYNC : shell::EXIT_OK;
}
