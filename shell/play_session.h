// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The play session: what the player can do around the rules, between their passes. Pause and
// resume (P, the pad's Start, by itself when the window loses the focus), play again after the
// ship is lost (Enter, Start), the sound level (- + M), the full-screen toggle (Alt+Enter, F11),
// the menu the pause opens (where the player's settings change), the player's keys turned into
// the rules' keys by their bindings, and what is shown over the picture for all of it. The rules
// never see any of it: a paused loop iteration runs no pass, and a new run starts from the
// tables of a fresh start.
//
// One step per loop iteration, before any pass; the native loop (shell/main.cpp) and the page's
// animation frame (web/web_main.cpp) both drive it. No SDL here: the platform is reached only
// through runtime::Runtime.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/overlay.h"
#include "runtime/runtime.h"
#include "runtime/software_runtime.h"
#include "shell/bindings.h"
#include "shell/kept_runs.h"
#include "shell/menu.h"
#include "shell/settings.h"
#include "world/game.h"

namespace shell {

// What the loop does after a step.
enum class SessionStep {
  PASS,      // run one pass of the rules
  PAUSED,    // run none: the game is paused (the step has already waited a little)
  NEW_RUN,   // begin a new run (begin_new_run), then step again
  QUIT,      // end the game (close request or Escape while paused)
  WATCH,     // end the run and watch the kept run watch_path() names, then play again
  PRACTICE,  // end the run and take the best kept run over where practice_column() is reached
};

constexpr int VOLUME_STEP = 10;  // - and + move the sound level by a tenth
constexpr int FULL_VOLUME = 100;
constexpr int PAUSE_WAIT_MS = 25;          // a paused step sleeps at most this long for events
constexpr int PLAY_STEP_MS = 1000 / 60;    // a step in play lasts one frame (the pass paces it)
constexpr int LEVEL_SHOWN_MS = 1000;       // the sound level's indicator stays this long
constexpr int HINT_DELAY_PASSES = 3 * 60;  // the play-again hint, 3 s after the ship is lost
constexpr int PAUSED_REDRAW_MS = 2000;     // ... and again this often, besides on events

constexpr char PAUSED_TITLE[] = "PAUSED";
constexpr char PAUSED_KEYS[] = "P: resume \u00b7 Enter: play again \u00b7 Esc: quit";
constexpr char PAUSED_MORE_KEYS[] = "- +: sound \u00b7 M: mute \u00b7 F11: full screen";
constexpr char PLAY_AGAIN_HINT[] = "Enter: play again \u00b7 R: rewind \u00b7 Esc: quit";
// While a replay is watched in the game's window: its keys and the pad's buttons.
constexpr char WATCH_HINT[] = "T or Back: take over \u00b7 Esc or B: end \u00b7 P or Start: pause";
constexpr char WATCH_PAUSED_KEYS[] = "P or Start: watch on \u00b7 Esc or B: end the watch";
// The same in a browser tab: Escape ends the run (the page offers another) and the page's own
// button switches to full screen.
constexpr char PAGE_PAUSED_KEYS[] = "P: resume \u00b7 Enter: play again \u00b7 Esc: end the run";
constexpr char PAGE_PAUSED_MORE_KEYS[] = "- +: sound \u00b7 M: mute";
constexpr char PAGE_PLAY_AGAIN_HINT[] = "Enter: play again \u00b7 Esc: end the run";
// On a touch screen: the page's buttons of those names.
constexpr char TOUCH_PAUSED_KEYS[] = "Tap Resume to play on, or Play again";
constexpr char TOUCH_PAUSED_MORE_KEYS[] = "";
constexpr char TOUCH_PLAY_AGAIN_HINT[] = "Tap Play again";

// Which controls the texts over the picture name: the ones the player has at hand.
enum class ControlWords {
  KEYBOARD,       // the game's keys in its own window
  PAGE_KEYBOARD,  // the keys in a browser tab
  TOUCH,          // the page's touch buttons
};

struct SessionChoices {
  bool auto_pause = true;    // pause when the window loses the input focus
  int volume = FULL_VOLUME;  // the sound level at start, percent
  ControlWords words = ControlWords::KEYBOARD;
  // The pause opens the menu (else the pause screen of keys only), and the player's keys pass
  // through `settings.bindings`: false while a replay is watched, whose keys are the rules'.
  bool menu = false;
  Settings settings{};  // bindings, turbo, the music's and effects' levels, the display's
  SettingsKeeper* keeper = nullptr;  // told of every change made in the menu; may be none
  bool keeps_runs = false;           // the player's runs are kept: the hint speaks of the best
  // The kept runs the menu offers to watch (Watch best run, Recent runs), on the level of this
  // hash; none where runs are not kept.
  const KeptRuns* kept_runs = nullptr;
  uint64_t level_hash = 0;
};

// The best so far on the level, as the hint tells it.
struct BestSoFar {
  bool kept = false;    // runs are kept (else the hint says nothing of a best)
  bool known = false;   // a best has been kept on this level
  int64_t columns = 0;  // its distance
  int64_t date = 0;     // its date
};

// The words of how far a run went, e.g. "Column 143 of 512 · 2:23 · best: column 190
// (12 Dec)", or "... · New best" when the run went further; `may_be_best` is false for a run
// taken over from another, which is never a best.
void distance_words(runtime::LineText& out, const RunDistance& run, const BestSoFar& best,
                    bool may_be_best);

// A kept run's row of the Recent runs page, "12 Dec  Column 143 of 512 · 2:23"; a time too
// long for the row (a kept file may tell of any) is cut at the row's end.
void recent_run_row(runtime::MenuText& row, const KeptRun& run);

class PlaySession {
 public:
  explicit PlaySession(const SessionChoices& choices);

  // Once, after start-up: the chosen sound level takes effect and the overlay font is read.
  void begin(runtime::Runtime& rt);
  // Once per loop iteration, before any pass (scripted keys, if any, already set): reads the
  // keys and the focus, steps pause / play again / sound / display, tells the runtime what to
  // show over the picture, and says what the loop does. A paused step first waits up to
  // PAUSE_WAIT_MS for window events, so that a paused game sleeps; a close request quits.
  SessionStep step(const world::Game& game, runtime::Runtime& rt);
  // After the loop has begun the new run a NEW_RUN step asked for.
  void run_started(runtime::Runtime& rt);
  // After the loop has begun a run taken over from another (a watch, a rewind, practice) and
  // followed it to where the player drives: never a best, and its time counts the
  // `passes_lived` the ship was alive in the passes followed.
  void run_taken_over(runtime::Runtime& rt, uint64_t passes_lived);
  // Pauses from outside the keys (the page hidden or left), the overlay shown at once; only
  // the player resumes it.
  void pause(runtime::Runtime& rt);
  // Resumes from outside the keys (the page's resume control), as P would.
  void resume(runtime::Runtime& rt);
  // A watched replay taken over: from now on the player's keys drive, through the bindings, and
  // the pause opens the menu.
  void take_over(runtime::Runtime& rt);
  // The controls the texts name from the next step on (the page: touch or keys, as last used).
  void set_words(ControlWords words);
  // The best on the level so far (at start, and after each run is kept).
  void set_best(const std::optional<KeptRun>& best);
  // Whether this run can become a best: false once it has been taken over from another run
  // (reset to true by run_started).
  void set_run_may_be_best(bool may_be_best) { may_be_best_ = may_be_best; }
  // The kept replay a WATCH step picked.
  const std::string& watch_path() const { return watch_path_; }
  // The column where the stretch a PRACTICE step picked begins.
  int practice_column() const { return menu_.practice_column(); }
  // While a replay is watched (a kept run picked in the menu, or --replay): its keys are the
  // rules', the menu is shut (P pauses, Escape ends the watch, T takes it over) and the watch's
  // keys are named over the picture; false again when play comes back or takes it over.
  void set_watching(bool watching) {
    watching_ = watching;
    menu_on_ = menu_offered_ && !watching;
  }
  // How far the run being played went: the columns scrolled and the passes the ship lived.
  RunDistance run_distance(const world::Game& game) const {
    return {.columns = columns_scrolled(game), .passes = alive_passes_};
  }

  ControlWords words() const { return words_; }
  bool paused() const { return paused_; }
  int volume() const { return settings_.volume; }
  bool muted() const { return settings_.muted; }
  bool hint_shown() const { return lost_passes_ >= HINT_DELAY_PASSES; }
  const runtime::Overlay& overlay() const { return shown_; }
  const Settings& settings() const { return settings_; }
  const Menu& menu() const { return menu_; }

 private:
  // The keys of one step: the rules' (through the bindings) and the player's own.
  struct StepKeys {
    runtime::KeySet rules;           // what the pass will read (the session's keys among them)
    runtime::KeySet pressed;         // the session's keys pressed in this step
    runtime::KeySet player_pressed;  // the player's own keys pressed in this step (the menu's)
  };
  bool wait_while_paused(runtime::Runtime& rt, bool& redraw);
  StepKeys read_keys(runtime::Runtime& rt);
  void count_time(runtime::Runtime& rt);
  bool focus_lost(runtime::Runtime& rt);
  SessionStep step_in_menu(const StepKeys& keys, const world::Game& game, runtime::Runtime& rt,
                           bool& redraw);
  SessionStep step_menu(const StepKeys& keys, runtime::Runtime& rt, bool& redraw);
  SessionStep after_step(const StepKeys& keys, const world::Game& game, runtime::Runtime& rt,
                         bool redraw);
  bool step_display(const StepKeys& keys, runtime::Runtime& rt);
  bool play_again_asked(const StepKeys& keys, bool lost) const;
  void step_pause(const StepKeys& keys, bool focus_lost, runtime::Runtime& rt);
  SessionStep to_pass(const StepKeys& keys, const world::Game& game, runtime::Runtime& rt);
  void set_paused(bool paused, runtime::Runtime& rt);
  SessionStep watch_picked(runtime::Runtime& rt);
  void offer_kept_runs();
  void step_sound(const runtime::KeySet& pressed, runtime::Runtime& rt);
  void apply_sound(runtime::Runtime& rt);
  void settings_changed(const Settings& before, runtime::Runtime& rt);
  runtime::Overlay wanted_overlay();
  void name_keys();
  void show(runtime::Runtime& rt, bool redraw);

  bool auto_pause_;
  ControlWords words_;
  bool menu_on_;
  Settings settings_;
  SettingsKeeper* keeper_;
  Menu menu_;
  TurboFire turbo_;
  bool paused_ = false;
  bool had_focus_ = false;
  runtime::KeySet held_;         // the session's keys held at the last step
  runtime::KeySet player_held_;  // the player's own keys held at the last step
  runtime::KeySet swallowed_;    // rules' keys that picked Resume (or took a watch over), kept
                                 // from the rules until let go
  int64_t last_step_ms_ = -1;    // the clock at the last step; -1 before the first
  int pointer_x_ = -1;           // where the pointer was over the picture at the last look
  int pointer_y_ = -1;
  int level_shown_ms_ = 0;   // how long the sound level's indicator still shows
  int lost_passes_ = 0;      // passes since the ship was lost
  int since_redraw_ms_ = 0;  // while paused: time since the picture was last shown
  runtime::Overlay shown_;   // what the runtime was last told to show
  BestSoFar best_;
  bool may_be_best_ = true;
  uint64_t alive_passes_ = 0;     // passes of this run that the ship began alive
  runtime::LineText distance_{};  // how far the run went, once the ship is lost
  struct BoundWords {             // the hints as shown, with the player's own keys
    runtime::LineText paused_keys{}, play_again_hint{}, watch_hint{}, watch_paused_keys{};
  } words_shown_;
  const KeptRuns* kept_runs_;
  uint64_t level_hash_;
  void swallow_take_over_button(runtime::Runtime& rt);
  // The watch's keys are named in the game's window; the page has its own Take over button.
  bool watch_named() const { return watching_ && words_ == ControlWords::KEYBOARD; }

  bool menu_offered_;
  bool watching_ = false;
  std::string watch_path_;
};

// A new run in the same window: the tables of a fresh start (the level map kept), the random
// draws seeded with `seed`, every sound stopped and the music from its start.
void begin_new_run(world::Game& game, runtime::SoftwareRuntime& rt, uint32_t seed);

// The seed of the run after one played with `seed`: with --seed a fixed function of it, so a
// scripted session repeats run for run; without, drawn from the clock.
uint32_t next_run_seed(uint32_t seed, bool seed_given);

// The keys the session takes, cleared: what a recording keeps of a snapshot, so that a paused
// or restarted run records what an uninterrupted one would.
runtime::KeySet without_session_keys(const runtime::KeySet& keys);

}  // namespace shell
