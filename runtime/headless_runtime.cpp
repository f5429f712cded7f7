// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The headless backend: message boxes to stderr, no device, no waiting.
#include "runtime/headless_runtime.h"

#include <cstdio>

namespace runtime {

int HeadlessRuntime::message_box(const std::string& title, const std::string& text, int style) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  return (style & BOX_BUTTONS_MASK) == BOX_OK ? ANSWER_OK : ANSWER_CANCEL;
}

int HeadlessRuntime::open_windowed_screen(Handle, int, int, int w, int h) {
  return resize_back_buffer(w, h) ? 1 : 0;
}

int HeadlessRuntime::open_fullscreen(int w, int h, int, const std::string&, bool) {
  return resize_back_buffer(w, h) ? 1 : 0;
}

// A null clock: each flip is one frame of a 60 Hz display, so the music moves on as in a window.
void HeadlessRuntime::flip_buffers() {
  mixer().advance(MIX_RATE / HEADLESS_FRAME_RATE);
  clock_ms_ += 1000 / HEADLESS_FRAME_RATE;
}

}  // namespace runtime
