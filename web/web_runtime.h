// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The browser's backend: the SDL2 one on emscripten's canvas. The page's animation frame paces
// the loop, so nothing here ever waits, and a message box becomes a line on the page.
#pragma once

#include <string>

#include "runtime/sdl_runtime.h"
#include "web/touch_keys.h"

namespace web {

class WebRuntime : public runtime::SdlRuntime {
 public:
  WebRuntime();

  // SDL's software renderer onto a canvas of exactly the game's pixels: the page scales it.
  int init_runtime() override;
  // The title and text go to the browser's console and to the page; a question is answered
  // Yes (the window), as the page has already chosen it.
  int message_box(const std::string& title, const std::string& text, int style) override;
  // The browser delivers events only between animation frames: a wait could never end sooner.
  int wait_window_event(int ms) override;
  // What is shown over the picture, and the page told its texts (for anyone looking inside).
  void set_overlay(const runtime::Overlay& overlay) override;

  // The keys the page's touch controls hold from now on (a mask of TOUCH_* bits).
  void set_touch_keys(int held) { touch_keys_ = keys_from_touch(held); }
  // Where the mouse or a finger is over the picture, in the picture's pixels (the page undoes
  // its own scaling of the canvas); `over` false once it has left. A press counts as a click,
  // taken by the next pointer_on_picture.
  void set_pointer(int x, int y, bool over, bool pressed);
  bool pointer_on_picture(int& x, int& y, bool& clicked) override;

 protected:
  // The keyboard and the pad, and the touch controls beside them: a key is down while any holds it.
  runtime::KeySet read_keyboard() override;

 private:
  void tell_menu(const runtime::Overlay& overlay);

  runtime::KeySet touch_keys_;
  int pointer_x_ = 0;
  int pointer_y_ = 0;
  bool pointer_over_ = false;
  bool click_pending_ = false;
};

}  // namespace web
