// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The headless runtime with nothing to show or hear, for running the rules alone: verifying a
// replay and the test pilot's look-ahead. The rules never look at a picture or a sound, so none
// is loaded and nothing is drawn; the level comes from a path of the caller's choosing and the
// random draws are the headless runtime's own.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "runtime/headless_runtime.h"

namespace runtime {

class RulesOnlyRuntime : public HeadlessRuntime {
 public:
  explicit RulesOnlyRuntime(std::string level_path) : level_path_(std::move(level_path)) {}
  int open_data_file(int number, const std::string&) override {
    return HeadlessRuntime::open_data_file(number, level_path_);
  }
  int load_sprite(int, const std::string&, int) override { return 0; }
  int load_image(int, const std::string&, int) override { return 0; }
  int grab_screen_sprite(int, int, int, int, int, int) override { return 0; }
  int copy_sprite(int, int, int) override { return 0; }
  int load_sound(int, const std::string&) override { return 0; }
  int load_music(int, const std::string&) override { return 0; }
  void decode_sounds_ahead(const std::vector<std::string>&) override {}  // none is ever loaded
  void clear_screen(uint32_t) override {}
  void draw_sprite(int, int, int) override {}
  void draw_image(Handle, int, int) override {}
  void plot(int, int, uint32_t) override {}
  void flip_buffers() override {}

 private:
  std::string level_path_;
};

}  // namespace runtime
