// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The SDL2 backend's events and keyboard: the codes the game sees for window events, the input
// read as state instead of events, and the keys held on the keyboard and the pad.
#include "runtime/sdl_keyboard.h"
#include "runtime/sdl_runtime.h"

namespace runtime {

namespace {

// Input the game reads as a keyboard state, never as events. Left in the queue they would bury
// a close request behind them, since a pass takes at most two events.
// clang-format off
constexpr Uint32 UNREAD_EVENTS[] = {
    SDL_KEYDOWN, SDL_KEYUP, SDL_TEXTEDITING, SDL_TEXTINPUT, SDL_KEYMAPCHANGED,
    SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
    SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION, SDL_DOLLARGESTURE, SDL_MULTIGESTURE,
    SDL_JOYAXISMOTION, SDL_JOYBALLMOTION, SDL_JOYHATMOTION, SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP,
    SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP,
    SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED, SDL_CONTROLLERDEVICEADDED,
    SDL_CONTROLLERDEVICEREMOVED, SDL_CONTROLLERDEVICEREMAPPED,
    // The sound output's own: the device added as its opener finds it, at a pass that depends
    // on that thread. The rules see only the window's events.
    SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED,
};
// clang-format on

}  // namespace

int event_code(const SDL_Event& event) {
  if (event.type == SDL_QUIT) return EVENT_CLOSE_WINDOW;
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
    return EVENT_CLOSE_WINDOW;
  }
  return static_cast<int>(event.type);
}

void SdlRuntime::ignore_unused_events() {
  for (Uint32 type : UNREAD_EVENTS) SDL_EventState(type, SDL_IGNORE);
  SDL_StopTextInput();  // no input method between the keys and the game
  // A click is too quick to be seen in the button's state between two looks of the menu: its
  // event is noted on the way in and never queued, so the rules see no more events than before.
  SDL_SetEventFilter(&SdlRuntime::take_clicks, this);
}

int SdlRuntime::take_clicks(void* self, SDL_Event* event) {
  if (event->type != SDL_MOUSEBUTTONDOWN) return 1;
  if (event->button.button == SDL_BUTTON_LEFT) {
    static_cast<SdlRuntime*>(self)->click_pending_.store(true);
  }
  return 0;
}

bool SdlRuntime::has_input_focus() {
  return screen_ != nullptr && SDL_GetKeyboardFocus() == screen_->window;
}

void SdlRuntime::pump_system_messages() {
  // Full screen fetches no events in the frame loop; they are handled, and dropped, here. A
  // close request among them (the close box after the toggle to a window, the window manager's
  // close) is kept: it quits as Escape does.
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (event_code(event) == EVENT_CLOSE_WINDOW) close_requested_ = true;
  }
}

int SdlRuntime::wait_window_event(int ms) {
  if (!video_ready_ || following_) return 0;
  SDL_Event event;
  return SDL_WaitEventTimeout(&event, ms) != 0 ? event_code(event) : 0;
}

int SdlRuntime::window_event() {
  if (!video_ready_ || following_) return 0;
  SDL_Event event;
  return SDL_PollEvent(&event) != 0 ? event_code(event) : 0;
}

KeySet SdlRuntime::read_keyboard() {
  finish_frame();  // the keys as late as the frame's pace allows
  // Keys pressed in other windows are none of the game's business; the pad's presses follow the
  // same rule inside SDL, which lets only its releases through while the game has no focus.
  KeySet keys = gamepad_.keys(pad_as_buttons_);
  if (screen_ != nullptr && SDL_GetKeyboardFocus() == screen_->window) {
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    keys |= keys_from_sdl_state(state, count);  // down while either holds it
  }
  // A close request the rules do not read ends the game as a stop signal does.
  if (close_requested_) keys.set(SCAN_ESCAPE);
  return keys;
}

// The mouse is read as a state as well: where it is over the window, turned into the picture's
// own pixels by undoing the window's scaling, and its main button's presses.
bool SdlRuntime::pointer_on_picture(int& x, int& y, bool& clicked) {
  int window_x = 0;
  int window_y = 0;
  SDL_GetMouseState(&window_x, &window_y);
  clicked = click_pending_.exchange(false);
  if (screen_ == nullptr || screen_->renderer == nullptr ||
      SDL_GetMouseFocus() != screen_->window) {
    return false;
  }
  if (!screen_->scaled) {  // a logical size: SDL undoes its own scaling
    float logical_x = 0.0f;
    float logical_y = 0.0f;
    SDL_RenderWindowToLogical(screen_->renderer, window_x, window_y, &logical_x, &logical_y);
    x = static_cast<int>(logical_x) - screen_rect_.x;
    y = static_cast<int>(logical_y) - screen_rect_.y;
  } else {
    int window_w = 0, window_h = 0, out_w = 0, out_h = 0;
    SDL_GetWindowSize(screen_->window, &window_w, &window_h);
    if (SDL_GetRendererOutputSize(screen_->renderer, &out_w, &out_h) != 0 || window_w <= 0 ||
        window_h <= 0) {
      return false;
    }
    const SDL_Rect area = picture_area();  // in the drawable's pixels (more on high DPI)
    const int drawable_x = window_x * out_w / window_w;
    const int drawable_y = window_y * out_h / window_h;
    if (area.w <= 0 || area.h <= 0) return false;
    x = (drawable_x - area.x) * screen_rect_.w / area.w;
    y = (drawable_y - area.y) * screen_rect_.h / area.h;
  }
  return x >= 0 && y >= 0 && x < screen_rect_.w && y < screen_rect_.h;
}

}  // namespace runtime
