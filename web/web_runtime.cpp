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
                             UTF8ToString($6, $7)].filter((text) => text.length > 0));
    }
  }, overlay.title.data(), length(overlay.title),
     overlay.keys_line.data(), length(overlay.keys_line),
     overlay.keys_line2.data(), length(overlay.keys_line2),
     overlay.hint.data(), length(overlay.hint));
  // clang-format on
}

// The touch controls are the page's own, so they hold their keys whatever has the keyboard focus.
// While a replay is watched, only the watcher's keys of these come through
// (Runtime::poll_keyboard).
runtime::KeySet WebRuntime::read_keyboard() { return SdlRuntime::read_keyboard() | touch_keys_; }

}  // namespace web
