// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

#include "web/web_runtime.h"

#include <emscripten.h>

#include <cstdio>
#include <string_view>

#include "runtime/overlay.h"

namespace web {

namespace {

constexpr runtime::SdlChoices PAGE_CHOICES{
    .scale = 1, .desktop_fullscreen = false, .gamepad = true};

}  // namespace

// Unpaced: the browser calls each animation frame when the display is ready for it.
WebRuntime::WebRuntime() : SdlRuntime(false, false, PAGE_CHOICES) {}

int WebRuntime::init_runtime() {
  // A 2-D canvas with one canvas pixel per game pixel, on every browser and in headless ones
  // without WebGL; the page scales it up by a whole factor, pixelated.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "1");
  return SdlRuntime::init_runtime();
}

int WebRuntime::message_box(const std::string& title, const std::string& text, int style) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  // clang-format off
  EM_ASM({
    if (Module.torvaneMessage) Module.torvaneMessage(UTF8ToString($0), UTF8ToString($1));
  }, title.c_str(), text.c_str());
  // clang-format on
  const bool question = (style & runtime::BOX_BUTTONS_MASK) == runtime::BOX_YES_NO_CANCEL;
  return question ? runtime::ANSWER_YES : runtime::ANSWER_OK;
}

int WebRuntime::wait_window_event(int /*ms*/) { return window_event(); }

void WebRuntime::set_overlay(const runtime::Overlay& overlay) {
  SdlRuntime::set_overlay(overlay);
  const auto length = [](std::string_view text) { return static_cast<int>(text.size()); };
  // clang-format off
  EM_ASM({
    if (Module.torvaneOverlay) {
      Module.torvaneOverlay([UTF8ToString($0, $1), UTF8ToString($2, $3), UTF8ToString($4, $5),
                             UTF8ToString($6, $7), UTF8ToString($8, $9)]
                               .filter((text) => text.length > 0));
    }
  }, overlay.title.data(), length(overlay.title),
     overlay.keys_line.data(), length(overlay.keys_line),
     overlay.keys_line2.data(), length(overlay.keys_line2),
     overlay.distance.data(), length(overlay.distance_text()),
     overlay.hint.data(), length(overlay.hint));
  // clang-format on
  tell_menu(overlay);
}

// The menu's rows and where they lie on the picture, for anyone looking inside (none: no rows).
void WebRuntime::tell_menu(const runtime::Overlay& overlay) {
  const runtime::Picture& picture = back_buffer();
  const runtime::MenuLayout at = runtime::menu_layout(overlay, picture.width, picture.height);
  // clang-format off
  EM_ASM({
    if (Module.torvaneMenu) {
      Module.torvaneMenu({ rows: [], selected: $0, left: $1, top: $2, width: $3, rowHeight: $4,
                           note: UTF8ToString($5) });
    }
  }, overlay.menu_selected, at.left, at.top, at.width, at.row_height, overlay.note_text().data());
  for (int row = 0; row < overlay.menu_row_count; ++row) {
    EM_ASM({ if (Module.torvaneMenuRow) Module.torvaneMenuRow(UTF8ToString($0)); },
           overlay.menu_row(row).data());
  }
  // clang-format on
}

void WebRuntime::set_pointer(int x, int y, bool over, bool pressed) {
  pointer_x_ = x;
  pointer_y_ = y;
  pointer_over_ = over;
  click_pending_ = click_pending_ || pressed;
}

// The page's pointer, not SDL's mouse: a finger's tap on the canvas comes the same way as a click.
bool WebRuntime::pointer_on_picture(int& x, int& y, bool& clicked) {
  clicked = click_pending_;
  click_pending_ = false;
  x = pointer_x_;
  y = pointer_y_;
  return pointer_over_ || clicked;  // a tap's finger may have gone before the step looks
}

// The touch controls are the page's own, so they hold their keys whatever has the keyboard focus.
// While a replay is watched, only the watcher's keys of these come through
// (Runtime::poll_keyboard).
runtime::KeySet WebRuntime::read_keyboard() { return SdlRuntime::read_keyboard() | touch_keys_; }

}  // namespace web
