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
    SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
    SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION, SDL_DOLLARGESTURE, SDL_MULTIGESTURE,
    SDL_JOYAXISMOTION, SDL_JOYBALLMOTION, SDL_JOYHATMOTION, SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP,
    SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP,
    SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED, SDL_CONTROLLERDEVICEADDED,
    SDL_CONTROLLERDEVICEREMOVED, SDL_CONTROLLERDEVICEREMAPPED,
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
}

bool SdlRuntime::has_input_focus() {
  return screen_ != nullptr && SDL_GetKeyboardFocus() == screen_->window;
}

void SdlRuntime::pump_system_messages() {
  // Full screen fetches no events in the frame loop; they are handled, and dropped, here.
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
  }
}

int SdlRuntime::wait_window_event(int ms) {
  if (!video_ready_) return 0;
  SDL_Event event;
  return SDL_WaitEventTimeout(&event, ms) != 0 ? event_code(event) : 0;
}

int SdlRuntime::window_event() {
  if (!video_ready_) return 0;
  SDL_Event event;
  return SDL_PollEvent(&event) != 0 ? event_code(event) : 0;
}

KeySet SdlRuntime::read_keyboard() {
  finish_frame();  // the keys as late as the frame's pace allows
  // Keys pressed in other windows are none of the game's business; the pad's presses follow the
  // same rule inside SDL, which lets only its releases through while the game has no focus.
  const KeySet pad = gamepad_.keys();
  if (screen_ == nullptr || SDL_GetKeyboardFocus() != screen_->window) return pad;
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  return keys_from_sdl_state(state, count) | pad;  // down while either holds it
}

}  // namespace runtime
