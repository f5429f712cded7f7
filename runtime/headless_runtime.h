// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The headless backend: no window, display, audio device or message box. The software back
// buffer, sprites, level file and audio work as in a window; flip_buffers never waits.
#pragma once

#include <utility>

#include "runtime/software_runtime.h"

namespace runtime {

constexpr int HEADLESS_FRAME_RATE = 60;  // flips per second of music time

class HeadlessRuntime : public SoftwareRuntime {
 public:
  HeadlessRuntime() { mixer().play_unheard(); }  // no device: the mix is never heard
  int init_runtime() override { return 1; }
  void shutdown_runtime() override { release_resources(); }
  // Writes `TITLE: TEXT` to stderr; OK for an OK-only box, Cancel for any question.
  int message_box(const std::string& title, const std::string& text, int style) override;

  // Opening succeeds without a device; the back buffer takes the asked size.
  int open_game_window(int, int, int, int, int, const std::string&, int) override { return 1; }
  Handle window_handle(int number) override { return number + 1; }
  int open_windowed_screen(Handle, int, int, int w, int h) override;
  int open_fullscreen(int w, int h, int, const std::string&, bool) override;
  // Nothing to show and no wait; the music and the clock move on by one frame of time.
  void flip_buffers() override;

  // No event comes but those a test sends: without one the whole wait passes, on the runtime's
  // own clock; with one it ends at once.
  int wait_window_event(int ms) override {
    if (pending_event_ != 0) return window_event();
    clock_ms_ += ms;
    return 0;
  }
  int window_event() override { return std::exchange(pending_event_, 0); }
  // As if the window manager sent an event (uncovered, resized...) for the next wait to take.
  void send_window_event(int code) { pending_event_ = code; }
  // A clock of its own, moved only by the waits and the flips, so that a run repeats exactly.
  int64_t clock_ms() override { return clock_ms_; }

  // The play session's comforts, with nothing to show or hear: each is kept, for tests to see.
  void pause_audio(bool paused) override { audio_paused_ = paused; }
  void present_again() override { ++presented_again_; }
  void toggle_fullscreen() override { fullscreen_shown_ = !fullscreen_shown_; }
  void set_scaling(Scaling scaling) override { scaling_ = scaling; }
  bool has_input_focus() override { return input_focus_; }
  bool pointer_on_picture(int& x, int& y, bool& clicked) override {
    x = pointer_x_, y = pointer_y_, clicked = pointer_clicked_;
    pointer_clicked_ = false;  // a click is taken once
    return pointer_shown_;
  }
  // As if the pointer moved to (x, y) of the picture, and clicked there when `clicked`.
  void set_pointer(int x, int y, bool clicked) {
    pointer_shown_ = true;
    pointer_x_ = x, pointer_y_ = y, pointer_clicked_ = clicked;
  }
  bool audio_paused() const { return audio_paused_; }
  int presented_again() const { return presented_again_; }
  bool fullscreen_shown() const { return fullscreen_shown_; }
  Scaling scaling() const { return scaling_; }  // as the player last chose it
  // As if the player moved to another window (false) or back (true).
  void set_input_focus(bool focus) { input_focus_ = focus; }

 protected:
  KeySet read_keyboard() override { return {}; }  // no keyboard: every key up

 private:
  bool audio_paused_ = false;
  int presented_again_ = 0;
  bool fullscreen_shown_ = false;
  Scaling scaling_ = Scaling::AUTO;
  bool input_focus_ = true;
  int64_t clock_ms_ = 0;
  int pending_event_ = 0;
  bool pointer_shown_ = false;
  int pointer_x_ = 0, pointer_y_ = 0;
  bool pointer_clicked_ = false;
};

}  // namespace runtime
