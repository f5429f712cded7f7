// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The browser's program entry. The page prepares a run as soon as the files are in: start-up
// runs as in the native game with the window chosen (the level read, the pictures cut, the
// sounds decoded), so the player's click only starts the loop and the sound (browsers start
// sound only after a gesture). Then the browser's animation frame drives the frame loop, one
// pass per 1/60 s, with the play session stepping before each pass as in the native loop (P
// pauses, Enter plays again once the ship is lost, - + M the sound). The page pauses the game
// when it is hidden or left (torvane_pause). Escape ends the run: the runtime shuts down and
// the page is told, so it can offer another.
//
// Every run is recorded as the native --record records it, into a file of the page's own file
// system: several runs in one file when the player plays again. torvane_save_replay hands the
// page the recording so far, its current run closed with an end line, for "Save replay". A
// replay the page is given is watched as the native --replay watches one, its runs one after
// another at 60 passes a second, each check compared as the verifier compares it; a run that
// goes its own way ends the watching, and the page says where.
//
// The pause opens the game's menu, worked with the keys, the pad, the mouse and touch (the page
// hands over where the pointer is on the picture). The player's settings are kept in the
// browser's storage as the native game keeps its settings.conf: the same text, read with the
// same reader, written whole after each change in the menu.
//
// The player's runs are kept as the native game keeps them (the menu's Watch best run, Recent
// runs and Practice; the page's own buttons for the first two). A run still going when the page
// is closed is handed to the page as a kept run's text to put in the browser's storage at once;
// the next visit keeps it.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/clock_seed.h"
#include "runtime/runtime.h"
#include "shell/frame_loop.h"
#include "shell/harness.h"
#include "shell/kept_runs.h"
#include "shell/key_names.h"
#include "shell/play_session.h"
#include "shell/replay_follow.h"
#include "shell/replay_read.h"
#include "shell/replay_record.h"
#include "shell/settings.h"
#include "shell/state_digest.h"
#include "shell/take_over.h"
#include "web/pass_clock.h"
#include "web/web_runtime.h"
#include "world/game.h"
#include "world/level_map.h"

namespace {

constexpr char RECORDING_PATH[] = "/recording.replay";  // in the page's own file system

// What the browser's storage is called in the lines that name a bad setting.
constexpr char SETTINGS_PLACE[] = "settings.conf (the browser's storage)";
// ... and the run kept aside there when the page was closed mid-run.
constexpr char LEFT_OPEN_PLACE[] =
    "the run left open when the page was closed (the browser's storage)";

// The settings' text kept in the browser's storage, "" when there is none (or no storage).
std::string stored_settings_text() {
  // clang-format off
  const int length = EM_ASM_INT({
    Module.torvaneSettingsText = Module.torvaneLoadSettings ? Module.torvaneLoadSettings() : '';
    return lengthBytesUTF8(Module.torvaneSettingsText);
  });
  std::string text(static_cast<size_t>(length) + 1, '\0');
  EM_ASM({ stringToUTF8(Module.torvaneSettingsText, $0, $1); }, text.data(), length + 1);
  // clang-format on
  text.resize(static_cast<size_t>(length));
  return text;
}

// The page's line of keys names the player's own: one line per action, its name then its keys
// ("fire J"), for page.js to write into the line under the picture.
void tell_page_keys(const shell::Bindings& bindings) {
  std::string text;
  for (int a = 0; a < shell::ACTION_COUNT; ++a) {
    const shell::Action action = shell::action_at(a);
    text += shell::action_info(action).name;
    for (const int key : bindings.of(action).keys) {
      if (key == shell::NO_KEY) continue;
      text += ' ';
      text += shell::key_name(key);
    }
    text += '\n';
  }
  // clang-format off
  EM_ASM({ if (Module.torvaneKeys) Module.torvaneKeys(UTF8ToString($0)); }, text.c_str());
  // clang-format on
}

// The player's settings in the browser's storage: read when a run is prepared, written whole
// (one storage item, set at once) after each change in the menu.
class PageSettings : public shell::SettingsKeeper {
 public:
  void read() {
    std::ostringstream errors;
    file_.parse(stored_settings_text(), SETTINGS_PLACE, errors);
    std::fputs(errors.str().c_str(), stderr);
    tell_page_keys(file_.settings().bindings);
  }
  const shell::Settings& settings() const { return file_.settings(); }

  void settings_changed(const shell::Settings& before, const shell::Settings& after) override {
    if (after.bindings != before.bindings) tell_page_keys(after.bindings);
    const shell::Settings kept = shell::changed_in(file_.settings(), before, after);
    if (kept == file_.settings()) return;
    const std::string text = file_.text_with(kept);
    // clang-format off
    const int stored = EM_ASM_INT({
      return Module.torvaneStoreSettings ? Module.torvaneStoreSettings(UTF8ToString($0)) : 0;
    }, text.c_str());
    // clang-format on
    if (!stored) {
      std::fprintf(stderr, "torvane: %s: the settings cannot be kept\n", SETTINGS_PLACE);
      return;
    }
    std::ostringstream ignored;                  // the game's own text reads without a word
    file_.parse(text, SETTINGS_PLACE, ignored);  // its lines as now kept
  }

 private:
  shell::SettingsFile file_;
};

// The play session of the player's own runs: the menu over the pause, the player's settings.
// The page pauses by itself (page.js): its own focus and visibility, which the canvas's window
// never sees while the tab is hidden.
// Where the page keeps runs, the menu offers them to watch and the hint speaks of the best.
shell::PlaySession players_session(PageSettings& kept, const shell::KeptRuns* kept_runs,
                                   uint64_t level_hash) {
  return shell::PlaySession({.auto_pause = false,
                             .volume = kept.settings().volume,
                             .words = shell::ControlWords::PAGE_KEYBOARD,
                             .menu = true,
                             .settings = kept.settings(),
                             .keeper = &kept,
                             .keeps_runs = kept_runs != nullptr,
                             .kept_runs = kept_runs,
                             .level_hash = level_hash});
}

// A replay being watched, followed as the verifier follows it.
struct Watched {
  std::string name;  // the file's, for what the page says
  shell::ReplayFollower follower;
};

// Everything one run in the page owns. The page holds the pointer torvane_prepare returns and
// hands it back; nothing lives in a global.
struct PageRun {
  std::unique_ptr<world::Game> game = std::make_unique<world::Game>();
  web::WebRuntime rt;
  web::PassClock clock;
  uint64_t completed = 0;  // passes of the frame loop run to their end
  bool running = false;    // its frame loop runs (from torvane_play until it ends)
  std::string state_text;  // the last state torvane_state_json wrote, kept for the page to read

  PageSettings kept;  // before the session, which is told of every change
  shell::PlaySession session{{.auto_pause = false, .words = shell::ControlWords::PAGE_KEYBOARD}};
  uint32_t seed = 0;
  bool seed_given = false;  // ?seed= in the address: every new run's seed follows from it
  bool first_run = true;    // the page times the start of the first run only
  bool lost_told = false;   // the ship lost, as the page was last told

  // The player's kept runs in the browser's storage (the page's file system, saved to the
  // browser's database after each run kept); none when the page has no folder for them.
  std::optional<shell::KeptRuns> kept_runs;
  uint64_t level_hash = 0;

  // The recording of the runs played here (the run being played also kept in memory, for the
  // kept runs); closed (its last end line written) once the player stops playing, by Escape or
  // to watch a replay.
  std::ofstream recording;
  std::optional<shell::RunRecording> recorder;
  uint64_t recorded_run = 1;  // the run being recorded, as its "# run N" line counts
  uint64_t played = 0;        // passes played over all recorded runs
  uint64_t lost_at = 0;       // the passes of the run played when its ship was lost; 0 before
  std::string saved;          // the recording as torvane_save_replay last handed it out

  std::optional<Watched> watched;  // while a replay is watched instead
  bool take_over_held = false;     // T, as the last watched pass saw it
  // The picture of a frame's last pass is shown as the frame ends, so the browser puts it on
  // the screen in that frame; false (the page's ?present=next-frame): only at the next
  // frame's first flip, a frame later, as before.
  bool shown_at_frame_end = true;
  std::string kept_text;  // the kept runs as torvane_kept_runs last handed them out
  std::string left_text;  // the run as torvane_run_left_open last handed it out
};

// The passes of the run being played that the ship began alive.
uint64_t passes_lived(const PageRun& run) {
  return shell::passes_lived(run.lost_at, run.completed);
}

// The page offers "Save replay" once the ship is lost.
void tell_page_ship_lost(PageRun& run) {
  const bool lost = shell::ship_lost(*run.game);
  if (lost == run.lost_told) return;
  run.lost_told = lost;
  // clang-format off
  EM_ASM({ if (Module.torvaneShipLost) Module.torvaneShipLost($0 !== 0); }, lost ? 1 : 0);
  // clang-format on
}

// The watching ended (or never began): what the page shows.
void tell_page_watch_ended(const std::string& text) {
  // clang-format off
  EM_ASM({ if (Module.torvaneWatchEnded) Module.torvaneWatchEnded(UTF8ToString($0)); },
         text.c_str());
  // clang-format on
}

// The kept runs written to the browser's database (the page's file system is in memory).
void save_kept_runs() {
  // clang-format off
  EM_ASM({
    FS.syncfs(false, function(error) {
      if (error) console.error('torvane: the kept runs cannot be saved in the browser: ' + error);
      if (Module.torvaneKeptRunsSaved) Module.torvaneKeptRunsSaved(!error);
    });
  });
  // clang-format on
}

// The run the player played, as it ends, among the kept runs (and as the level's best when it
// went further and was not taken over); the session is told the best.
void keep_run(PageRun& run) {
  if (!run.kept_runs || !run.recorder || run.watched || run.completed == 0) return;
  run.kept_runs->keep_run(run.level_hash, run.recorder->ended_text(run.completed, *run.game),
                          shell::columns_scrolled(*run.game), passes_lived(run),
                          run.recorder->current_taken_over());
  run.session.set_best(run.kept_runs->best(run.level_hash));
  save_kept_runs();
}

// The recording's last end line: the player plays no more in this run.
void close_recording(PageRun& run) {
  if (!run.recorder) return;
  keep_run(run);
  run.recorder->finish(run.completed, *run.game);
  run.recorder.reset();
}

// The first pass of a run has run: the page times the start from the click to here.
void tell_page_first_pass() {
  // clang-format off
  EM_ASM({ if (Module.torvaneFirstPass) Module.torvaneFirstPass(); });
  // clang-format on
}

// The page says how far the run went, in the words of the hint: its column and its time.
void tell_page_run_ended(const PageRun& run) {
  const shell::RunDistance distance = run.session.run_distance(*run.game);
  runtime::LineText words{};
  shell::distance_words(words, distance, shell::BestSoFar{}, false);
  // clang-format off
  EM_ASM({ if (Module.torvaneRunEnded) Module.torvaneRunEnded(UTF8ToString($0)); },
         words.data());
  // clang-format on
}

void stop_run(PageRun& run) {
  emscripten_cancel_main_loop();
  run.running = false;
  close_recording(run);
  run.rt.shutdown_runtime();
}

void end_watching(PageRun& run);

void end_run(PageRun& run) {
  if (run.watched) {
    end_watching(run);
    return;
  }
  stop_run(run);
  tell_page_run_ended(run);
}

// The page shows its resume control while the game is paused.
void tell_page_paused(bool paused) {
  // clang-format off
  EM_ASM({ if (Module.torvanePaused) Module.torvanePaused($0 !== 0); }, paused ? 1 : 0);
  // clang-format on
}

// Play again: the run played ends in the recording and the next begins there, as the native
// loop begins one.
void play_again(PageRun& run) {
  keep_run(run);
  if (run.recorder) run.recorder->finish(run.completed, *run.game);
  run.seed = shell::next_run_seed(run.seed, run.seed_given);
  shell::begin_new_run(*run.game, run.rt, run.seed);
  run.session.run_started(run.rt);
  run.completed = run.lost_at = 0;
  run.first_run = false;
  if (run.recorder) run.recorder->begin_run(++run.recorded_run, run.seed);
}

// ---- practice and the run left open ----

void open_recording(PageRun& run, uint64_t level_hash);

// The menu's Practice: the run being played ends (and is kept), the best kept run is taken over
// where it first reached `column`, and the player drives from there, as in the native game.
void practise(PageRun& run, int column) {
  const std::optional<shell::KeptRun> best =
      run.kept_runs ? run.kept_runs->best(run.level_hash) : std::nullopt;
  std::vector<shell::Replay> runs;
  std::string error = "practice: no best run kept";
  if (!best || !shell::load_replay_runs(best->replay_path, runs, error)) {
    std::fprintf(stderr, "torvane: %s\n", error.c_str());
    return;
  }
  keep_run(run);
  if (run.recorder) run.recorder->finish(run.completed, *run.game);
  if (!run.recorder) open_recording(run, run.level_hash);
  run.seed = runs.front().header.seed;
  shell::begin_new_run(*run.game, run.rt, run.seed);
  run.recorder->begin_run(++run.recorded_run, run.seed);
  run.completed =
      shell::follow_headless_to_column(*run.game, run.rt, runs.front(), column, *run.recorder);
  run.recorder->taken_over(run.completed,
                           best->replay_path.substr(best->replay_path.rfind('/') + 1));
  run.played += run.completed;
  run.lost_at = shell::ship_lost(*run.game) ? run.completed : 0;
  run.first_run = false;
  run.session.run_taken_over(run.rt, passes_lived(run));  // practice is a run taken over
}

// The run being played as a kept run's file ended now, for the page to keep aside as it is
// closed (its storage is written at once, the browser's database maybe never); "" for none.
std::string run_left_open(const PageRun& run) {
  if (!run.kept_runs || !run.recorder || run.watched || run.completed == 0) return {};
  const shell::KeptRun kept{.level_hash = run.level_hash,
                            .columns = shell::columns_scrolled(*run.game),
                            .passes = passes_lived(run),
                            .date = shell::seconds_now(),
                            .taken_over = run.recorder->current_taken_over(),
                            .replay_path = {}};
  return shell::kept_file_text(run.recorder->ended_text(run.completed, *run.game), kept);
}

// A run the page kept aside when it was last closed mid-run: kept now among the kept runs (and
// written to the browser's database), or, damaged, refused with one line; the page then forgets
// it or sets it aside.
void keep_run_left_open(shell::KeptRuns& kept_runs) {
  // clang-format off
  const int length = EM_ASM_INT({
    Module.torvaneLeftText = Module.torvaneRunLeftOpen ? Module.torvaneRunLeftOpen() : '';
    return lengthBytesUTF8(Module.torvaneLeftText);
  });
  if (length == 0) return;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  EM_ASM({ stringToUTF8(Module.torvaneLeftText, $0, $1); Module.torvaneLeftText = ''; },
         text.data(), length + 1);
  // clang-format on
  text.resize(static_cast<size_t>(length));
  const bool kept = kept_runs.keep_text(text, LEFT_OPEN_PLACE);
  if (kept) save_kept_runs();
  // clang-format off
  EM_ASM({ if (Module.torvaneRunLeftOpenKept) Module.torvaneRunLeftOpenKept($0 !== 0); },
         kept ? 1 : 0);
  // clang-format on
}

// ---- watching a replay ----

// "2:23": the time of so many passes, as the player reads it.
std::string time_words(uint64_t passes) {
  char time[24];
  shell::format_time(passes, time, sizeof time);
  return time;
}

// What the page says of a watching that ended: in the time the player watched, but a replay
// that went its own way is told as the verifier tells it, at its pass (the file's own count).
std::string watch_end_words(const Watched& watched) {
  const shell::ReplayFollower& follower = watched.follower;
  const shell::FollowOutcome& outcome = follower.outcome();
  const bool several = follower.runs() > 1;
  const std::string of_run = several ? " of run " + std::to_string(outcome.run + 1) : "";
  switch (outcome.end) {
    case shell::FollowEnd::VERIFIED:
      return "The replay was watched to its end: " +
             (several ? std::to_string(follower.runs()) + " runs, " : std::string{}) +
             time_words(follower.total()) + ".";
    case shell::FollowEnd::DESYNC:
      return "This replay does not match this game: it went its own way at pass " +
             std::to_string(outcome.pass) + of_run + " (" + outcome.what + ").";
    case shell::FollowEnd::FAULT:
      return "This replay does not match this game: " + outcome.what +
             (several ? " in run " + std::to_string(outcome.run + 1) : "") + ".";
    case shell::FollowEnd::STOPPED:
    case shell::FollowEnd::FOLLOWING:
      break;
  }
  return "Watching stopped at " + time_words(outcome.pass) + of_run + ".";
}

void end_watching(PageRun& run) {
  stop_run(run);
  tell_page_watch_ended(watch_end_words(*run.watched));
}

void open_recording(PageRun& run, uint64_t level_hash);

// The player's own session again once a watch is taken over: the menu with the kept runs, the
// player's bindings and settings, in the words the watch had.
void back_to_players_session(PageRun& run) {
  const shell::ControlWords words = run.session.words();
  const shell::KeptRuns* kept_runs = run.kept_runs ? &*run.kept_runs : nullptr;
  run.session = players_session(run.kept, kept_runs, run.level_hash);
  run.session.set_words(words);
  run.session.begin(run.rt);
  if (kept_runs != nullptr) run.session.set_best(kept_runs->best(run.level_hash));
}

// The replay being watched taken over at the pass shown: the watched run begun again and its
// keys followed headless to that pass into a new recording (so that it holds them and verifies
// like any other), then the player's keys drive. The page is told. False when no run of it is
// being shown.
bool take_over_watch(PageRun& run, uint64_t at_pass = 0) {
  if (!run.watched || run.watched->follower.ended() || run.completed == 0) return false;
  const shell::Replay replay = run.watched->follower.current_run();  // the watch goes
  const std::string name = run.watched->name;
  const uint64_t pass = at_pass != 0 ? at_pass : run.completed;
  run.watched->follower.stopped();
  run.watched.reset();
  run.seed = replay.header.seed;
  shell::begin_new_run(*run.game, run.rt, run.seed);  // the display mode stays the recorded one
  open_recording(run, replay.header.level_hash);
  run.recorded_run = 1;
  run.completed = shell::follow_headless(*run.game, run.rt, replay, pass, *run.recorder);
  run.recorder->taken_over(run.completed, name);
  run.played = run.completed;
  run.lost_at = shell::ship_lost(*run.game) ? run.completed : 0;  // taken over after the loss
  run.first_run = false;
  back_to_players_session(run);
  run.session.run_taken_over(run.rt, passes_lived(run));  // never a best, timed from its start
  // clang-format off
  EM_ASM({ if (Module.torvaneTakenOver) Module.torvaneTakenOver(); });
  // clang-format on
  return true;
}

// T (or the pad's Back) while a replay is watched, on the real keyboard: the rules never see it.
bool take_over_pressed(PageRun& run) {
  const bool down = shell::take_over_held(run.rt.real_keys());
  const bool pressed = down && !run.take_over_held;
  run.take_over_held = down;
  return pressed && !run.session.paused();
}

// Before a watched pass: the next run begun once one is shown to its end (the first too), and
// the keys of the pass set. False once the watching has ended.
bool follow_to_next_pass(PageRun& run) {
  shell::ReplayFollower& follower = run.watched->follower;
  for (;;) {
    const shell::FollowStep step = follower.next(*run.game);
    if (step == shell::FollowStep::PASS) break;
    if (step == shell::FollowStep::ENDED) {
      end_watching(run);
      return false;
    }
    follower.begin_run(*run.game, run.rt);
    run.session.run_started(run.rt);
    run.completed = 0;
    run.first_run = false;
  }
  run.rt.set_watched_keys(follower.keys());
  return true;
}

// A step of the play session, a new run begun when it asks for one.
shell::SessionStep step_session(PageRun& run) {
  for (;;) {
    const shell::SessionStep step = run.session.step(*run.game, run.rt);
    if (step != shell::SessionStep::NEW_RUN) return step;
    play_again(run);
  }
}

void watch_kept_run(PageRun& run, const std::string& path);

// One animation frame: the passes its time owes, each one whole, each after a step of the play
// session. A paused game steps once a frame (its keys can resume it) and runs no pass; the time
// it stood still is not owed afterwards.
void animation_frame(void* arg) {
  PageRun& run = *static_cast<PageRun*>(arg);
  const int due = run.clock.passes_due(emscripten_get_now());
  const bool was_paused = run.session.paused();
  const int steps = was_paused ? 1 : due;
  for (int i = 0; i < steps && run.running; ++i) {
    if (run.watched && take_over_pressed(run)) take_over_watch(run);
    if (run.watched && !follow_to_next_pass(run)) return;
    const shell::SessionStep step = step_session(run);
    if (step == shell::SessionStep::QUIT) {
      if (run.watched) run.watched->follower.stopped();
      end_run(run);
      return;
    }
    if (step == shell::SessionStep::PAUSED) break;
    if (step == shell::SessionStep::WATCH) {
      watch_kept_run(run, run.session.watch_path());  // its first pass at the next frame
      break;
    }
    if (step == shell::SessionStep::PRACTICE) {
      practise(run, run.session.practice_column());  // the player drives from the next frame
      break;
    }
    const uint64_t pass = run.completed + 1;
    run.rt.pass_log.clear();
    const bool go_on = shell::run_frame_pass(*run.game, run.rt);
    if (run.recorder) {
      run.recorder->record_keys(pass, shell::without_session_keys(run.rt.keyboard_snapshot()));
    }
    if (!go_on) {
      if (run.watched) {
        shell::ReplayFollower& follower = run.watched->follower;
        follower.pass_quit(*run.game, !follower.recording_quits(*run.game));
      }
      end_run(run);
      return;
    }
    run.completed = pass;
    if (run.watched) {
      run.watched->follower.pass_completed(*run.game);
      if (run.watched->follower.ended()) {
        end_watching(run);
        return;
      }
    } else {
      ++run.played;
      if (run.lost_at == 0 && shell::ship_lost(*run.game)) run.lost_at = pass;
      if (run.recorder) run.recorder->record_completed_pass(pass, *run.game);
    }
    if (pass == 1 && run.first_run) tell_page_first_pass();
  }
  if (run.shown_at_frame_end) run.rt.show_drawn_picture();
  if (run.session.paused() != was_paused) tell_page_paused(run.session.paused());
  tell_page_ship_lost(run);
}

// The recording of the runs played, opened with its header; a page that cannot write its own
// file system keeps the run being played in memory alone (for the kept runs).
void open_recording(PageRun& run, uint64_t level_hash) {
  if (run.recording.is_open()) run.recording.close();  // the one a watch ended, taken over
  run.recording.clear();
  run.recording.open(RECORDING_PATH, std::ios::binary | std::ios::trunc);
  run.recorder.emplace(
      run.recording ? &run.recording : nullptr,
      shell::ReplayHeader{
          .seed = run.seed, .display_mode = run.game->display_mode, .level_hash = level_hash});
}

// Why `runs` cannot be watched in this game, or nothing.
std::optional<std::string> unwatchable(const std::string& name,
                                       const std::vector<shell::Replay>& runs) {
  if (shell::level_file_hash(world::LEVEL_PATH) != runs.front().header.level_hash)
    return name + ": recorded on another level";
  if (shell::replay_display_answer(runs.front()) == runtime::ANSWER_CANCEL)
    return name + ": a recording of a game that never started";
  return std::nullopt;
}

// Watches the replay `bytes` named `name` in place of the player's run (its recording closed,
// the run kept), from the next animation frame on; the page is told. False when it cannot be
// watched: the page is told why and the player's run goes on as it was.
bool watch_replay(PageRun& run, const std::string& name, const std::string& bytes) {
  std::vector<shell::Replay> runs;
  std::string error;
  if (!shell::parse_replay_runs(bytes, name, runs, error)) {
    tell_page_watch_ended(error);
    return false;
  }
  if (const auto why = unwatchable(name, runs)) {
    tell_page_watch_ended(*why);
    return false;
  }
  close_recording(run);
  // Its first run begins at the next animation frame, as play again begins one. Its keys are
  // the rules' already: no menu, no bindings, the pad's fixed layout, the sound as it was.
  run.watched.emplace(Watched{name, shell::ReplayFollower(std::move(runs), false)});
  const shell::ControlWords words = run.session.words();
  run.session.resume(run.rt);
  const shell::KeptRuns* kept_runs = run.kept_runs ? &*run.kept_runs : nullptr;
  run.session = shell::PlaySession({.auto_pause = false,
                                    .volume = run.session.volume(),
                                    .words = words,
                                    .settings = run.session.settings(),
                                    .keeps_runs = kept_runs != nullptr});  // for a take-over
  if (kept_runs != nullptr) run.session.set_best(kept_runs->best(run.level_hash));
  run.rt.set_overlay(runtime::Overlay{});  // the new session shows its own: not the run's hint
  run.rt.unbind_keys();
  run.rt.set_pad_as_buttons(false);
  run.session.begin(run.rt);
  tell_page_paused(false);
  // clang-format off
  EM_ASM({ if (Module.torvaneWatchStarted) Module.torvaneWatchStarted(UTF8ToString($0)); },
         name.c_str());
  // clang-format on
  if (!run.running) {
    run.running = true;
    emscripten_set_main_loop_arg(&animation_frame, &run, 0, 0);
  }
  return true;
}

// The kept run the menu picked, watched through the page's own watch.
void watch_kept_run(PageRun& run, const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  const std::string name = path.substr(path.find_last_of('/') + 1);
  if (!file) {
    tell_page_watch_ended(name + ": cannot be read");
    return;
  }
  watch_replay(run, name, bytes.str());
}

}  // namespace

extern "C" {

// Prepares a run up to its first pass: seed < 0 seeds from the clock. Returns the run, or null
// when the page's canvas cannot be used (the reason is on the console and the page).
EMSCRIPTEN_KEEPALIVE PageRun* torvane_prepare(double seed) {
  auto run = std::make_unique<PageRun>();
  run->seed_given = seed >= 0;
  run->seed = run->seed_given ? static_cast<uint32_t>(seed) : runtime::clock_seed();
  run->rt.set_seed(run->seed);
  if (!run->rt.init_runtime()) {
    run->rt.message_box("torvane", "no display can be opened: " + run->rt.video_error(),
                        runtime::BOX_OK);
    return nullptr;
  }
  // The level's hash for the recording, taken before start-up creates a missing file.
  const uint64_t level_hash = shell::level_file_hash(world::LEVEL_PATH);
  if (!shell::start_up(*run->game, run->rt, runtime::ANSWER_YES)) return nullptr;
  if (const std::string fault = run->rt.display_fault(); !fault.empty()) {
    run->rt.message_box("torvane", "the display cannot show the picture (" + fault + ")",
                        runtime::BOX_OK);
    run->rt.shutdown_runtime();
    return nullptr;
  }
  // The start-up picture shown now: the canvas's drawing is set up before the click, not in
  // the first pass.
  run->rt.flip_buffers();
  run->kept.read();
  run->level_hash = level_hash;
  if (const std::string folder = shell::kept_runs_folder(); !folder.empty()) {
    run->kept_runs.emplace(folder, std::cerr);
    keep_run_left_open(*run->kept_runs);
  }
  const shell::KeptRuns* kept_runs = run->kept_runs ? &*run->kept_runs : nullptr;
  run->session = players_session(run->kept, kept_runs, level_hash);
  run->session.begin(run->rt);
  if (kept_runs != nullptr) run->session.set_best(kept_runs->best(level_hash));
  open_recording(*run, level_hash);
  return run.release();  // the page owns it until torvane_free
}

// The kept runs' folder mounted on the browser's database and read from it, before the first
// run is prepared; Module.torvaneKeptRunsLoaded is called once they are in (or cannot be).
EMSCRIPTEN_KEEPALIVE void torvane_load_kept_runs() {
  const std::string folder = shell::kept_runs_folder();
  // clang-format off
  EM_ASM({
    const folder = UTF8ToString($0);
    const loaded = function(error) {
      if (error) console.error('torvane: the kept runs cannot be read from the browser: ' + error);
      if (Module.torvaneKeptRunsLoaded) Module.torvaneKeptRunsLoaded();
    };
    try {
      FS.mkdirTree(folder);
      FS.mount(IDBFS, {}, folder);
      FS.syncfs(true, loaded);
    } catch (error) {
      loaded(error);
    }
  }, folder.c_str());
  // clang-format on
}

// Starts the frame loop of a prepared run (once).
EMSCRIPTEN_KEEPALIVE void torvane_play(PageRun* run) {
  if (!run || run->running) return;
  run->running = true;
  // 0 frames per second: the browser's animation frame calls it; no simulated infinite loop,
  // so torvane_play returns to the page's click handler.
  emscripten_set_main_loop_arg(&animation_frame, run, 0, 0);
}

// The pictures shown a frame later, at the next frame's first flip, as before they were shown
// as their frame ended (the page's ?present=next-frame, to measure the two beside each other).
EMSCRIPTEN_KEEPALIVE void torvane_show_at_next_frame(PageRun* run) {
  if (run) run->shown_at_frame_end = false;
}

// Pauses a run in play (the page hidden or left); only the player resumes it.
EMSCRIPTEN_KEEPALIVE void torvane_pause(PageRun* run) {
  if (!run || !run->running || run->session.paused()) return;
  run->session.pause(run->rt);
  tell_page_paused(true);
}

// Resumes a paused run (the page's resume control), as P would.
EMSCRIPTEN_KEEPALIVE void torvane_resume(PageRun* run) {
  if (!run || !run->running || !run->session.paused()) return;
  run->session.resume(run->rt);
  tell_page_paused(false);
}

// The keys the page's touch controls hold from the next pass on (TOUCH_* bits of touch_keys.h).
EMSCRIPTEN_KEEPALIVE void torvane_set_touch_keys(PageRun* run, int held) {
  if (run) run->rt.set_touch_keys(held);
}

// Passes of the frame loop completed so far.
EMSCRIPTEN_KEEPALIVE double torvane_pass_count(const PageRun* run) {
  return run ? static_cast<double>(run->completed) : 0.0;
}

// The recording of the runs played so far, its current run closed with an end line as if it
// ended now (the recording itself goes on): its bytes at the returned address, as many as
// torvane_saved_size says (0 when no pass was played). Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* torvane_save_replay(PageRun* run) {
  if (!run) return "";
  run->saved.clear();
  if (run->played == 0) return "";
  if (run->recorder) run->recording.flush();
  std::ifstream file(RECORDING_PATH, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (run->recorder && !run->watched) {
    shell::ReplayRecorder(text).finish(run->completed, *run->game);
  }
  run->saved = text.str();
  return run->saved.c_str();
}

EMSCRIPTEN_KEEPALIVE double torvane_saved_size(const PageRun* run) {
  return run ? static_cast<double>(run->saved.size()) : 0.0;
}

// Watches the replay whose text is `size` bytes at `text`, named `name` (the file's name):
// the player's own run ends (its recording closed) and the replay's runs are shown from the
// next animation frame on. Returns 1, or 0 when the file cannot be watched: the page is told
// why and the run of the player's own goes on as it was.
EMSCRIPTEN_KEEPALIVE int torvane_watch(PageRun* run, const char* name, const char* text,
                                       double size) {
  return run && watch_replay(*run, name, std::string(text, static_cast<size_t>(size))) ? 1 : 0;
}

// The page's take-over control while a replay is watched, as T: 1 when it was taken over. At
// `pass` (0: the pass shown), which the page's benchmark takes far into the run.
EMSCRIPTEN_KEEPALIVE int torvane_take_over(PageRun* run, double pass) {
  return run && take_over_watch(*run, static_cast<uint64_t>(pass)) ? 1 : 0;
}

// The page's buttons of the kept runs: one line a run, "best" or "recent", its day and its
// distance and time in words, tab-separated, the best first, the recent ones newest first;
// valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* torvane_kept_runs(PageRun* run) {
  if (!run) return "";
  run->kept_text.clear();
  if (!run->kept_runs) return "";
  const auto put = [run](const char* which, const shell::KeptRun& kept) {
    runtime::LineText words{};
    shell::distance_words(words, {.columns = kept.columns, .passes = kept.passes},
                          shell::BestSoFar{}, false);
    char day[16];
    shell::format_day(kept.date, day, sizeof day);
    run->kept_text += std::string(which) + '\t' + day + '\t' + words.data() + '\n';
  };
  if (const auto best = run->kept_runs->best(run->level_hash)) put("best", *best);
  for (const shell::KeptRun& kept : run->kept_runs->recent()) put("recent", kept);
  return run->kept_text.c_str();
}

// Watches a kept run from the page's buttons: -1 the best, else the recent run of that index.
EMSCRIPTEN_KEEPALIVE void torvane_watch_kept(PageRun* run, int index) {
  if (!run || !run->kept_runs) return;
  const auto best = run->kept_runs->best(run->level_hash);
  const std::vector<shell::KeptRun>& recent = run->kept_runs->recent();
  if (index < 0 && best) watch_kept_run(*run, best->replay_path);
  if (index >= 0 && static_cast<size_t>(index) < recent.size())
    watch_kept_run(*run, recent[static_cast<size_t>(index)].replay_path);
}

// The run being played as a kept run's file ended now ("" for none), for the page to keep aside
// as it is closed; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* torvane_run_left_open(PageRun* run) {
  if (!run) return "";
  run->left_text = run_left_open(*run);
  return run->left_text.c_str();
}

// The whole game state as the native --dump-state writes it; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* torvane_state_json(PageRun* run) {
  if (!run) return "";
  run->state_text = shell::state_json(*run->game, run->completed);
  return run->state_text.c_str();
}

// Ends a run that is still going or still waiting for its start (as Escape would) and frees it.
EMSCRIPTEN_KEEPALIVE void torvane_free(PageRun* run) {
  if (!run) return;
  if (run->running) emscripten_cancel_main_loop();
  run->rt.shutdown_runtime();  // a run prepared but never played has its runtime up too
  delete run;
}

// The texts over the picture name the page's touch buttons (touch 1) or the keys (0).
EMSCRIPTEN_KEEPALIVE void torvane_set_touch_words(PageRun* run, int touch) {
  if (!run) return;
  run->session.set_words(touch ? shell::ControlWords::TOUCH : shell::ControlWords::PAGE_KEYBOARD);
}

// Where the mouse or a finger is on the picture, in the picture's pixels (over 0 once it has
// left it); pressed 1 for a click or a tap there. The menu takes it at its next step.
EMSCRIPTEN_KEEPALIVE void torvane_set_pointer(PageRun* run, int x, int y, int over, int pressed) {
  if (run) run->rt.set_pointer(x, y, over != 0, pressed != 0);
}

}  // extern "C"
