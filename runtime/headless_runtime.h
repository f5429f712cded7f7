// Placeholder headless runtime: every operation does nothing. To be replaced by the real
// software back buffer, sprite store and decoders.
#pragma once

#include <random>

#include "runtime/runtime.h"

namespace runtime {

class HeadlessRuntime : public Runtime {
 public:
  int init_runtime() override { return 1; }
  void shutdown_runtime() override {}
  int message_box(const std::string&, const std::string&, int) override { return ANSWER_CANCEL; }
  int open_game_window(int, int, int, int, int, const std::string&, int) override { return 1; }
  Handle window_handle(int) override { return 0; }
  int open_windowed_screen(Handle, int, int, int, int) override { return 1; }
  int open_fullscreen(int, int, int, const std::string&, bool) override { return 1; }
  void set_frame_rate(int) override {}
  void flip_buffers() override {}
  void clear_screen(uint32_t) override {}
  int load_sprite(int, const std::string&, int) override { return 0; }
  int grab_screen_sprite(int, int, int, int, int, int) override { return 0; }
  int copy_sprite(int, int, int) override { return 0; }
  void draw_sprite(int, int, int) override {}
  int load_image(int, const std::string&, int) override { return 0; }
  int resize_image(int, int, int, int) override { return 0; }
  Handle image_handle(int) override { return 0; }
  Handle screen_target() override { return 0; }
  int start_drawing(Handle) override { return 0; }
  void stop_drawing() override {}
  void draw_image(Handle, int, int) override {}
  void plot(int, int, uint32_t) override {}
  int wait_window_event(int) override { return 0; }
  int window_event() override { return 0; }
  int load_sound(int, const std::string&) override { return 0; }
  int load_music(int, const std::string&) override { return 0; }
  void set_music_volume(int, int) override {}
  void play_music(int) override {}
  int music_position(int) override { return 0; }
  int music_loaded(int) override { return 0; }
  int open_data_file(int, const std::string&) override { return 0; }
  std::string read_text_line(int) override { return {}; }
  int64_t read_integer_line(int) override { return 0; }
  int random_between(int min, int max) override { return max; (void)min; }
  const Picture& back_buffer() const override { return buffer_; }

 protected:
  void start_sound(int, int, int) override {}
  void seek_music(int, int) override {}
  KeySet read_keyboard() override { return {}; }

 private:
  Picture buffer_;
};

}  // namespace runtime
