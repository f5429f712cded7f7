// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The play session's steps: keys to pause, play again, sound level and display, and the
// overlay that shows them.
#include "shell/play_session.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "runtime/clock_seed.h"
#include "shell/frame_loop.h"
#include "shell/key_names.h"
#include "shell/take_over.h"

namespace shell {

namespace {

using runtime::KeySet;

// Turns key presses, focus changes and elapsed time into one verdict per loop iteration, and keeps
// the runtime's audio, window and overlay in line with it. step() samples the input first, then
// handles sound, full screen, a new run and pausing in that order, and ends in show(), which hands
// on an overlay when it differs from shown_. After NEW_RUN the loop must call begin_new_run() and
// then run_started(), because step() returns early there with the overlay and the loss count still
// those of the old run.
constexpr char FONT_PATH[] = "img/font.png";
constexpr uint32_t NEXT_SEED_MULTIPLIER = 1664525u;  // a full-period 32-bit LCG step
constexpr uint32_t NEXT_SEED_INCREMENT = 1013904223u;

// Both step() and without_session_keys() work from this list, so a key added here is edge-detected
// for the session and also stripped from recordings. Alt and Escape are left out: step() reads
// them from the full snapshot, and they stay in what a recording keeps.
constexpr int SESSION_KEYS[] = {
    runtime::SCAN_P,
    runtime::SCAN_ENTER,
    runtime::SCAN_KEYPAD_ENTER,
    runtime::SCAN_M,
    runtime::SCAN_MINUS,
    runtime::SCAN_EQUALS,
    runtime::SCAN_KEYPAD_MINUS,
    runtime::SCAN_KEYPAD_PLUS,
    runtime::SCAN_F11,
    runtime::SCAN_PAD_START,
};

KeySet session_key_mask() {
  KeySet mask;
  for (int code : SESSION_KEYS) mask.set(static_cast<size_t>(code));
  return mask;
}

bool any_of(const KeySet& keys, std::initializer_list<int> codes) {
  return std::any_of(codes.begin(), codes.end(),
                     [&keys](int code) { return keys[static_cast<size_t>(code)]; });
}

// The texts of the pause screen and the hint, in the words of the controls at hand.
struct SessionTexts {
  const char* paused_keys;
  const char* paused_more_keys;
  const char* play_again_hint;
};

SessionTexts texts_in(ControlWords words) {
  switch (words) {
    case ControlWords::PAGE_KEYBOARD:
      return {PAGE_PAUSED_KEYS, PAGE_PAUSED_MORE_KEYS, PAGE_PLAY_AGAIN_HINT};
    case ControlWords::TOUCH:
      return {TOUCH_PAUSED_KEYS, TOUCH_PAUSED_MORE_KEYS, TOUCH_PLAY_AGAIN_HINT};
    case ControlWords::KEYBOARD:
      break;
  }
  return {PAUSED_KEYS, PAUSED_MORE_KEYS, PLAY_AGAIN_HINT};
}

// The key the player presses for `action`: its first bound key (a binding always keeps one).
std::string_view bound_key(const Bindings& bindings, Action action) {
  const Binding& binding = bindings.of(action);
  return key_name(binding.keys[0] != NO_KEY ? binding.keys[0] : binding.keys[1]);
}

// `words` with the player's own key in place of each whole word "Enter" (play again) and "P"
// (pause) where they are bound elsewhere, so that the hints never name a key that does nothing.
void name_bound_keys(std::string_view words, const Bindings& bindings, runtime::LineText& out) {
  const std::string_view play_again = bound_key(bindings, Action::PLAY_AGAIN);
  const std::string_view pause = bound_key(bindings, Action::PAUSE);
  const auto is_letter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  size_t at = 0;
  const auto put = [&](std::string_view part) {
    const size_t room = out.size() - 1 - at;  // the closing NUL always fits
    const size_t n = std::min(part.size(), room);
    std::memcpy(out.data() + at, part.data(), n);
    at += n;
  };
  for (size_t i = 0; i < words.size();) {
    size_t end = i;
    while (end < words.size() && is_letter(words[end])) ++end;
    if (end == i) {
      put(words.substr(i, 1));
      ++i;
      continue;
    }
    const std::string_view word = words.substr(i, end - i);
    put(word == "Enter" && play_again != "ENTER" ? play_again
        : word == "P" && pause != "P"            ? pause
                                                 : word);
    i = end;
  }
  out[at] = '\0';
}

}  // namespace

PlaySession::PlaySession(const SessionChoices& choices)
    : auto_pause_(choices.auto_pause),
      words_(choices.words),
      menu_on_(choices.menu),
      settings_(choices.settings),
      keeper_(choices.keeper),
      kept_runs_(choices.kept_runs),
      level_hash_(choices.level_hash),
      menu_offered_(choices.menu) {
  best_.kept = choices.keeps_runs;
  settings_.volume = std::clamp(choices.volume, 0, FULL_VOLUME);
  settings_.auto_pause = choices.auto_pause;
  set_words(choices.words);
}

void PlaySession::set_words(ControlWords words) {
  words_ = words;
  menu_.set_place(words == ControlWords::KEYBOARD ? MenuPlace::WINDOW
                  : words == ControlWords::TOUCH  ? MenuPlace::TOUCH
                                                  : MenuPlace::PAGE);
  name_keys();
}

// The hints' words, once for the words at hand and the player's bindings (never in a step).
void PlaySession::name_keys() {
  const SessionTexts texts = texts_in(words_);
  name_bound_keys(texts.paused_keys, settings_.bindings, words_shown_.paused_keys);
  name_bound_keys(texts.play_again_hint, settings_.bindings, words_shown_.play_again_hint);
  name_bound_keys(WATCH_HINT, settings_.bindings, words_shown_.watch_hint);
  name_bound_keys(WATCH_PAUSED_KEYS, settings_.bindings, words_shown_.watch_paused_keys);
}

void PlaySession::begin(runtime::Runtime& rt) {
  apply_sound(rt);
  if (menu_on_) rt.set_pad_as_buttons(true);  // the bindings give the pad's buttons their keys
  rt.load_overlay_font(FONT_PATH);            // without it the overlays show without their texts
}

SessionStep PlaySession::step(const world::Game& game, runtime::Runtime& rt) {
  bool redraw = false;
  if (paused_ && !wait_while_paused(rt, redraw)) return SessionStep::QUIT;
  const StepKeys keys = read_keys(rt);
  const bool lost_focus = focus_lost(rt);
  count_time(rt);
  if (paused_ && runtime::stop_signal_received()) return SessionStep::QUIT;
  if (paused_ && menu_on_) return step_in_menu(keys, game, rt, redraw);
  if (paused_ && keys.rules[runtime::SCAN_ESCAPE]) return SessionStep::QUIT;  // in play, the pass's
  step_sound(keys.pressed, rt);
  redraw = step_display(keys, rt) || redraw;
  const bool lost = ship_lost(game);
  if (play_again_asked(keys, lost)) {
    set_paused(false, rt);
    return SessionStep::NEW_RUN;
  }
  step_pause(keys, lost_focus, rt);
  if (!paused_ && lost) {
    if (lost_passes_ == 0) distance_words(distance_, run_distance(game), best_, may_be_best_);
    lost_passes_ = std::min(lost_passes_ + 1, HINT_DELAY_PASSES);
  }
  return after_step(keys, game, rt, redraw);
}

// A step with the menu open: the menu takes the player's keys first; the sound keys, F11 and
// P (resume) go on working beside it, but not while it waits for a key to bind.
SessionStep PlaySession::step_in_menu(const StepKeys& keys, const world::Game& game,
                                      runtime::Runtime& rt, bool& redraw) {
  const bool binding = menu_.waiting_for_key();
  const SessionStep after_menu = step_menu(keys, rt, redraw);
  if (after_menu != SessionStep::PAUSED) return after_menu;
  if (paused_ && !binding && !menu_.waiting_for_key()) {
    step_sound(keys.pressed, rt);
    redraw = step_display(keys, rt) || redraw;
    if (keys.pressed[runtime::SCAN_P]) set_paused(false, rt);
  }
  return after_step(keys, game, rt, redraw);
}

SessionStep PlaySession::after_step(const StepKeys& keys, const world::Game& game,
                                    runtime::Runtime& rt, bool redraw) {
  if (paused_ && since_redraw_ms_ >= PAUSED_REDRAW_MS) redraw = true;
  show(rt, redraw);
  return paused_ ? SessionStep::PAUSED : to_pass(keys, game, rt);
}

// Asleep until an event comes or the wait ends; then every waiting event is taken. False for a
// close request.
bool PlaySession::wait_while_paused(runtime::Runtime& rt, bool& redraw) {
  for (int event = rt.wait_window_event(PAUSE_WAIT_MS); event != 0; event = rt.window_event()) {
    if (event == runtime::EVENT_CLOSE_WINDOW) return false;
    redraw = true;  // uncovered, resized, moved to full screen...
  }
  return true;
}

// The player's keys through the bindings (a watched replay's are the rules' already), handed
// to the runtime for the pass to read; the presses are those since the last step.
PlaySession::StepKeys PlaySession::read_keys(runtime::Runtime& rt) {
  const KeySet player = rt.player_keys();
  if (menu_on_) rt.set_bound_keys(settings_.bindings.rules_keys(player));
  rt.poll_keyboard();
  StepKeys keys;
  keys.rules = rt.keyboard_snapshot();
  const KeySet now = keys.rules & session_key_mask();
  keys.pressed = now & ~held_;
  held_ = now;
  KeySet own = menu_on_ ? player : keys.rules;
  if (keys.rules[runtime::SCAN_ESCAPE]) own.set(runtime::SCAN_ESCAPE);  // a stop signal too
  keys.player_pressed = own & ~player_held_;
  player_held_ = own;
  return keys;
}

// How long the step lasted, by the clock: a paused step's wait ends early on an event.
void PlaySession::count_time(runtime::Runtime& rt) {
  const int64_t now = rt.clock_ms();
  const int64_t since = last_step_ms_ < 0 ? 0 : now - last_step_ms_;
  last_step_ms_ = now;
  const int step_ms =
      paused_ ? static_cast<int>(std::min<int64_t>(since, PAUSED_REDRAW_MS)) : PLAY_STEP_MS;
  level_shown_ms_ = std::max(level_shown_ms_ - step_ms, 0);
  if (paused_) since_redraw_ms_ += step_ms;
}

bool PlaySession::focus_lost(runtime::Runtime& rt) {
  const bool focus = rt.has_input_focus();
  const bool lost = had_focus_ && !focus;
  had_focus_ = focus;
  return lost;
}

// The menu over the pause: its keys and the pointer. QUIT or NEW_RUN when it asks for either,
// else PAUSED (the step goes on, and runs a pass when the menu resumed the game).
SessionStep PlaySession::step_menu(const StepKeys& keys, runtime::Runtime& rt, bool& redraw) {
  const Settings before = settings_;
  bool changed = false;
  MenuOutcome outcome = menu_.step(menu_keys(keys.player_pressed), settings_, changed);
  int x = 0, y = 0;
  bool clicked = false;
  const bool over = rt.pointer_on_picture(x, y, clicked);
  // The pointer chooses a row when it moves onto it or clicks, not by resting where it was left.
  const bool moved = over && (x != pointer_x_ || y != pointer_y_);
  if (over) pointer_x_ = x, pointer_y_ = y;
  if (outcome == MenuOutcome::STAY && !changed && (moved || (over && clicked))) {
    const runtime::Picture& picture = rt.back_buffer();
    const int row = runtime::menu_row_at(shown_, picture.width, picture.height, x, y);
    outcome = menu_.point(row, clicked, settings_, changed);
  }
  if (changed) settings_changed(before, rt);
  redraw = redraw || changed;
  switch (outcome) {
    case MenuOutcome::RESUME:
    case MenuOutcome::PLAY_AGAIN:
    case MenuOutcome::PRACTICE:
      set_paused(false, rt);
      // The key that picked it (Space, the pad's A or B) is not a press for the rules: it
      // counts only once it has been let go.
      swallowed_ = settings_.bindings.rules_keys(keys.player_pressed) & ~session_key_mask();
      if (outcome == MenuOutcome::PLAY_AGAIN) return SessionStep::NEW_RUN;
      if (outcome == MenuOutcome::PRACTICE) return SessionStep::PRACTICE;
      break;  // the step goes on to its pass
    case MenuOutcome::QUIT:
      return SessionStep::QUIT;
    case MenuOutcome::WATCH:
      return watch_picked(rt);
    case MenuOutcome::FULL_SCREEN:
      rt.toggle_fullscreen();
      redraw = true;
      break;
    case MenuOutcome::STAY:
      break;
  }
  return SessionStep::PAUSED;
}

// Alt+Enter or F11: full screen or a window. True when the picture must be shown again.
bool PlaySession::step_display(const StepKeys& keys, runtime::Runtime& rt) {
  const bool alt = any_of(keys.rules, {runtime::SCAN_LEFT_ALT, runtime::SCAN_RIGHT_ALT});
  const bool enter = any_of(keys.pressed, {runtime::SCAN_ENTER, runtime::SCAN_KEYPAD_ENTER});
  if (!(enter && alt) && !keys.pressed[runtime::SCAN_F11]) return false;
  rt.toggle_fullscreen();
  return true;
}

// Enter on the pause screen or once the ship is lost; Start once it is lost. With the menu,
// the pause's Enter picks a row instead.
bool PlaySession::play_again_asked(const StepKeys& keys, bool lost) const {
  const bool alt = any_of(keys.rules, {runtime::SCAN_LEFT_ALT, runtime::SCAN_RIGHT_ALT});
  const bool enter = any_of(keys.pressed, {runtime::SCAN_ENTER, runtime::SCAN_KEYPAD_ENTER});
  const bool start = keys.pressed[runtime::SCAN_PAD_START];
  const bool on_pause = paused_ && !menu_on_;
  return (enter && !alt && (on_pause || (lost && !paused_))) || (start && lost && !paused_);
}

// P or Start pause and resume; losing the focus pauses, when the player wants it.
void PlaySession::step_pause(const StepKeys& keys, bool lost_focus, runtime::Runtime& rt) {
  const bool start = keys.pressed[runtime::SCAN_PAD_START];
  const bool toggle = keys.pressed[runtime::SCAN_P] || (start && !(paused_ && menu_on_));
  if (toggle) {
    set_paused(!paused_, rt);
  } else if (lost_focus && auto_pause_ && !paused_) {
    set_paused(true, rt);
  }
}

// A pass runs: turbo fire turns a held fire key into presses for it.
SessionStep PlaySession::to_pass(const StepKeys& keys, const world::Game& game,
                                 runtime::Runtime& rt) {
  if (!ship_lost(game)) ++alive_passes_;
  if (!menu_on_) return SessionStep::PASS;
  swallowed_ &= keys.rules;  // a key let go counts again
  KeySet rules = keys.rules & ~swallowed_;
  if (settings_.turbo) rules[runtime::SCAN_SPACE] = turbo_.step(rules[runtime::SCAN_SPACE], game);
  if (rules != keys.rules) {
    rt.set_bound_keys(rules);
    rt.poll_keyboard();
  }
  return SessionStep::PASS;
}

void PlaySession::settings_changed(const Settings& before, runtime::Runtime& rt) {
  auto_pause_ = settings_.auto_pause;
  if (!(settings_.bindings == before.bindings)) name_keys();
  apply_sound(rt);
  rt.set_scaling(settings_.scaling);
  if (keeper_ != nullptr) keeper_->settings_changed(before, settings_);
}

void PlaySession::apply_sound(runtime::Runtime& rt) {
  rt.set_master_volume(settings_.volume, settings_.muted);
  rt.set_part_levels(settings_.music, settings_.effects);
}

void PlaySession::set_best(const std::optional<KeptRun>& best) {
  best_.known = best.has_value();
  best_.columns = best ? best->columns : 0;
  best_.date = best ? best->date : 0;
}

void PlaySession::run_started(runtime::Runtime& rt) {
  lost_passes_ = 0;
  alive_passes_ = 0;
  may_be_best_ = true;
  distance_ = {};
  show(rt, false);
}

void PlaySession::run_taken_over(runtime::Runtime& rt, uint64_t passes_lived) {
  run_started(rt);
  may_be_best_ = false;  // a run taken over from another is never a best
  alive_passes_ = passes_lived;
  swallow_take_over_button(rt);
}

void PlaySession::take_over(runtime::Runtime& rt) {
  may_be_best_ = false;  // a run taken over from another is never a best
  watching_ = false;
  swallow_take_over_button(rt);
  if (menu_on_) return;
  menu_on_ = true;
  rt.set_pad_as_buttons(true);
  player_held_ = rt.player_keys();  // the keys held now are no presses for the menu
}

// The pad's Back, which takes a watch over, is Escape in play: held on from the take-over it
// would end the run at once, so it counts only once it has been let go.
void PlaySession::swallow_take_over_button(runtime::Runtime& rt) {
  if (rt.player_keys()[TAKE_OVER_PAD_BUTTON]) swallowed_.set(runtime::SCAN_ESCAPE);
}

void PlaySession::pause(runtime::Runtime& rt) {
  set_paused(true, rt);
  show(rt, true);
}

void PlaySession::resume(runtime::Runtime& rt) {
  set_paused(false, rt);
  show(rt, false);
}

// The kept run the menu picked: the session resumes, and the loop ends the run and watches it.
SessionStep PlaySession::watch_picked(runtime::Runtime& rt) {
  const int choice = menu_.watch_choice();
  const std::vector<KeptRun>& recent = kept_runs_->recent();
  if (choice < 0) {
    watch_path_ = kept_runs_->best(level_hash_)->replay_path;  // offered only when there is one
  } else {
    watch_path_ = recent[static_cast<size_t>(choice)].replay_path;
  }
  set_paused(false, rt);
  return SessionStep::WATCH;
}

// The menu's rows of the kept runs, as they are now: "12 DEC  COLUMN 143 OF 512 · 2:23".
void PlaySession::offer_kept_runs() {
  if (kept_runs_ == nullptr) return;
  std::array<runtime::MenuText, RECENT_ROWS> rows{};
  const std::vector<KeptRun>& recent = kept_runs_->recent();
  const int count = static_cast<int>(std::min(recent.size(), rows.size()));
  for (int i = 0; i < count; ++i) {
    recent_run_row(rows[static_cast<size_t>(i)], recent[static_cast<size_t>(i)]);
  }
  const std::optional<KeptRun> best = kept_runs_->best(level_hash_);
  menu_.offer_kept_runs(best.has_value(), rows.data(), count);
  menu_.offer_practice(best ? furthest_column(best->columns) : 0);
}

void PlaySession::set_paused(bool paused, runtime::Runtime& rt) {
  if (paused == paused_) return;
  paused_ = paused;
  if (paused_ && menu_on_) offer_kept_runs();
  if (paused_) menu_.open();
  rt.pause_audio(paused);
}

void PlaySession::step_sound(const KeySet& pressed, runtime::Runtime& rt) {
  const bool down = any_of(pressed, {runtime::SCAN_MINUS, runtime::SCAN_KEYPAD_MINUS});
  const bool up = any_of(pressed, {runtime::SCAN_EQUALS, runtime::SCAN_KEYPAD_PLUS});
  const bool mute = pressed[runtime::SCAN_M];
  if (!down && !up && !mute) return;
  if (mute) {
    settings_.muted = !settings_.muted;
  } else {
    // A step unmutes: the player wants to hear the level being chosen.
    settings_.muted = false;
    settings_.volume =
        std::clamp(settings_.volume + (up ? VOLUME_STEP : -VOLUME_STEP), 0, FULL_VOLUME);
  }
  rt.set_master_volume(settings_.volume, settings_.muted);
  level_shown_ms_ = LEVEL_SHOWN_MS;
}

runtime::Overlay PlaySession::wanted_overlay() {
  runtime::Overlay overlay;
  const SessionTexts texts = texts_in(words_);
  if (paused_ && menu_on_) {
    menu_.describe(overlay, settings_);
  } else if (paused_) {
    overlay.dimmed = true;
    overlay.title = PAUSED_TITLE;
    overlay.keys_line =
        watch_named() ? words_shown_.watch_paused_keys.data() : words_shown_.paused_keys.data();
    overlay.keys_line2 = texts.paused_more_keys;
  } else if (watch_named()) {  // the watched ship lost, its distance over the watch's keys
    overlay.hint = words_shown_.watch_hint.data();
    if (hint_shown()) overlay.distance = distance_;
  } else if (hint_shown()) {
    overlay.hint = words_shown_.play_again_hint.data();
    overlay.distance = distance_;
  }
  if (level_shown_ms_ > 0) {
    overlay.level = settings_.volume;
    overlay.muted = settings_.muted;
  }
  return overlay;
}

void PlaySession::show(runtime::Runtime& rt, bool redraw) {
  const runtime::Overlay wanted = wanted_overlay();
  // The hints are views of this session's own words: a session moved or assigned tells the
  // runtime where its words are now, even when they read the same.
  const bool moved = wanted.hint.data() != shown_.hint.data() ||
                     wanted.keys_line.data() != shown_.keys_line.data();
  const bool changed = moved || !(wanted == shown_);
  if (changed) {
    shown_ = wanted;
    rt.set_overlay(shown_);
  }
  if (paused_ && (changed || redraw)) {
    rt.present_again();
    since_redraw_ms_ = 0;
  }
}

namespace {

// "Column 143 of 512", or "Loop 2, column 12 of 512" after the first time through the map;
// the best's part in lower case and without the map's width ("best: column 190").
int put_column(char* out, size_t size, int64_t columns, bool run) {
  const int64_t loop = distance_loop(columns);
  const int32_t column = distance_column(columns);
  const int at = loop > 1 ? std::snprintf(out, size, "%s %lld, column %d", run ? "Loop" : "loop",
                                          static_cast<long long>(loop), column)
                          : std::snprintf(out, size, "%s %d", run ? "Column" : "column", column);
  if (!run || at < 0 || static_cast<size_t>(at) >= size) return at;
  return at + std::snprintf(out + at, size - static_cast<size_t>(at), " of %d", world::MAP_COLUMNS);
}

}  // namespace

void distance_words(runtime::LineText& out, const RunDistance& run, const BestSoFar& best,
                    bool may_be_best) {
  char* at = out.data();
  size_t left = out.size();
  const auto advance = [&](int written) {
    const size_t n = written < 0 ? 0 : std::min(static_cast<size_t>(written), left - 1);
    at += n;
    left -= n;
  };
  advance(put_column(at, left, run.columns, true));
  char time[16];
  format_time(run.passes, time, sizeof time);
  advance(std::snprintf(at, left, " \u00b7 %s", time));
  if (!best.kept) return;
  const bool beaten = !best.known || run.columns > best.columns;
  if (beaten && may_be_best) {
    advance(std::snprintf(at, left, " \u00b7 New best"));
    return;
  }
  if (!best.known) return;
  advance(std::snprintf(at, left, " \u00b7 best: "));
  advance(put_column(at, left, best.columns, false));
  char day[16];
  format_day(best.date, day, sizeof day);
  advance(std::snprintf(at, left, " (%s)", day));
}

void recent_run_row(runtime::MenuText& row, const KeptRun& run) {
  runtime::LineText words{};
  distance_words(words, {.columns = run.columns, .passes = run.passes}, BestSoFar{}, false);
  char day[16];
  format_day(run.date, day, sizeof day);
  std::array<char, sizeof day + runtime::LINE_TEXT_CHARS> whole{};  // room for both, whole
  const int length = std::snprintf(whole.data(), whole.size(), "%-7s %s", day, words.data());
  // Only the time's digits can pass the row's end: the date and the distance before the dot
  // take at most 51 bytes.
  const size_t fits = std::min(static_cast<size_t>(std::max(length, 0)), row.size() - 1);
  std::copy_n(whole.begin(), fits, row.begin());
  row[fits] = '\0';
}

void begin_new_run(world::Game& game, runtime::SoftwareRuntime& rt, uint32_t seed) {
  build_new_game_tables(game);
  rt.set_seed(seed);
  rt.start_audio_over();
}

// The unsigned arithmetic wraps modulo 2^32 by design: a given seed of 1 is followed by
// 1015568748.
uint32_t next_run_seed(uint32_t seed, bool seed_given) {
  return seed_given ? seed * NEXT_SEED_MULTIPLIER + NEXT_SEED_INCREMENT : runtime::clock_seed();
}

KeySet without_session_keys(const KeySet& keys) { return keys & ~session_key_mask(); }

}  // namespace shell
