// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The play session's steps: keys to pause, play again, sound level and display, and the
// overlay that shows them.
#include "shell/play_session.h"

#include <algorithm>

#include "runtime/clock_seed.h"
#include "shell/frame_loop.h"

namespace shell {

namespace {

using runtime::KeySet;

constexpr char FONT_PATH[] = "img/font.png";
constexpr uint32_t NEXT_SEED_MULTIPLIER = 1664525u;  // a full-period 32-bit LCG step
constexpr uint32_t NEXT_SEED_INCREMENT = 1013904223u;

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

}  // namespace

PlaySession::PlaySession(const SessionChoices& choices)
    : auto_pause_(choices.auto_pause),
      volume_(std::clamp(choices.volume, 0, FULL_VOLUME)),
      words_(choices.words) {}

void PlaySession::begin(runtime::Runtime& rt) {
  rt.set_master_volume(volume_, muted_);
  rt.load_overlay_font(FONT_PATH);  // without it the overlays show without their texts
}

SessionStep PlaySession::step(const world::Game& game, runtime::Runtime& rt) {
  bool redraw = false;
  if (paused_) {
    // Asleep until an event comes or the wait ends; then every waiting event is taken.
    for (int event = rt.wait_window_event(PAUSE_WAIT_MS); event != 0; event = rt.window_event()) {
      if (event == runtime::EVENT_CLOSE_WINDOW) return SessionStep::QUIT;
      redraw = true;  // uncovered, resized, moved to full screen...
    }
  }
  rt.poll_keyboard();
  const KeySet keys = rt.keyboard_snapshot();
  const KeySet now = keys & session_key_mask();
  const KeySet pressed = now & ~held_;
  held_ = now;
  const bool focus = rt.has_input_focus();
  const bool focus_lost = had_focus_ && !focus;
  had_focus_ = focus;

  const int step_ms = paused_ ? PAUSE_WAIT_MS : PLAY_STEP_MS;
  level_shown_ms_ = std::max(level_shown_ms_ - step_ms, 0);
  if (paused_ && keys[runtime::SCAN_ESCAPE]) return SessionStep::QUIT;  // in play, the pass's

  step_sound(pressed, rt);
  const bool alt = any_of(keys, {runtime::SCAN_LEFT_ALT, runtime::SCAN_RIGHT_ALT});
  const bool enter = any_of(pressed, {runtime::SCAN_ENTER, runtime::SCAN_KEYPAD_ENTER});
  if ((enter && alt) || pressed[runtime::SCAN_F11]) {
    rt.toggle_fullscreen();
    redraw = true;
  }
  const bool start = pressed[runtime::SCAN_PAD_START];
  const bool lost = ship_lost(game);
  if ((enter && !alt && (paused_ || lost)) || (start && lost && !paused_)) {
    set_paused(false, rt);
    return SessionStep::NEW_RUN;
  }
  if (pressed[runtime::SCAN_P] || start) {
    set_paused(!paused_, rt);
  } else if (focus_lost && auto_pause_ && !paused_) {
    set_paused(true, rt);
  }

  if (!paused_ && lost) lost_passes_ = std::min(lost_passes_ + 1, HINT_DELAY_PASSES);
  if (paused_) {
    since_redraw_ms_ += PAUSE_WAIT_MS;
    if (since_redraw_ms_ >= PAUSED_REDRAW_MS) redraw = true;
  }
  show(rt, redraw);
  return paused_ ? SessionStep::PAUSED : SessionStep::PASS;
}

void PlaySession::run_started(runtime::Runtime& rt) {
  lost_passes_ = 0;
  show(rt, false);
}

void PlaySession::pause(runtime::Runtime& rt) {
  set_paused(true, rt);
  show(rt, true);
}

void PlaySession::resume(runtime::Runtime& rt) {
  set_paused(false, rt);
  show(rt, false);
}

void PlaySession::set_paused(bool paused, runtime::Runtime& rt) {
  if (paused == paused_) return;
  paused_ = paused;
  rt.pause_audio(paused);
}

void PlaySession::step_sound(const KeySet& pressed, runtime::Runtime& rt) {
  const bool down = any_of(pressed, {runtime::SCAN_MINUS, runtime::SCAN_KEYPAD_MINUS});
  const bool up = any_of(pressed, {runtime::SCAN_EQUALS, runtime::SCAN_KEYPAD_PLUS});
  const bool mute = pressed[runtime::SCAN_M];
  if (!down && !up && !mute) return;
  if (mute) {
    muted_ = !muted_;
  } else {
    // A step unmutes: the player wants to hear the level being chosen.
    muted_ = false;
    volume_ = std::clamp(volume_ + (up ? VOLUME_STEP : -VOLUME_STEP), 0, FULL_VOLUME);
  }
  rt.set_master_volume(volume_, muted_);
  level_shown_ms_ = LEVEL_SHOWN_MS;
}

runtime::Overlay PlaySession::wanted_overlay() const {
  runtime::Overlay overlay;
  const SessionTexts texts = texts_in(words_);
  if (paused_) {
    overlay.dimmed = true;
    overlay.title = PAUSED_TITLE;
    overlay.keys_line = texts.paused_keys;
    overlay.keys_line2 = texts.paused_more_keys;
  } else if (hint_shown()) {
    overlay.hint = texts.play_again_hint;
  }
  if (level_shown_ms_ > 0) {
    overlay.level = volume_;
    overlay.muted = muted_;
  }
  return overlay;
}

void PlaySession::show(runtime::Runtime& rt, bool redraw) {
  const runtime::Overlay wanted = wanted_overlay();
  const bool changed = !(wanted == shown_);
  if (changed) {
    shown_ = wanted;
    rt.set_overlay(shown_);
  }
  if (paused_ && (changed || redraw)) {
    rt.present_again();
    since_redraw_ms_ = 0;
  }
}

void begin_new_run(world::Game& game, runtime::SoftwareRuntime& rt, uint32_t seed) {
  build_new_game_tables(game);
  rt.set_seed(seed);
  rt.start_audio_over();
}

uint32_t next_run_seed(uint32_t seed, bool seed_given) {
  return seed_given ? seed * NEXT_SEED_MULTIPLIER + NEXT_SEED_INCREMENT : runtime::clock_seed();
}

KeySet without_session_keys(const KeySet& keys) { return keys & ~session_key_mask(); }

}  // namespace shell
