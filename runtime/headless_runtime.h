// The headless backend: no window, display, audio device or message box. The software back
// buffer, sprites, level file and audio work as in a window; flip_buffers never waits.
#pragma once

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
  // Nothing to show and no wait; the music moves on by one frame of time.
  void flip_buffers() override;

  int wait_window_event(int) override { return 0; }
  int window_event() override { return 0; }

 protected:
  KeySet read_keyboard() override { return {}; }  // no keyboard: every key up
};

}  // namespace runtime
