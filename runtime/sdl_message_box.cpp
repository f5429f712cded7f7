// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The SDL2 backend's message and question boxes, which work before any window exists.
#include <cstdio>

#include "runtime/sdl_runtime.h"

namespace runtime {

int SdlRuntime::message_box(const std::string& title, const std::string& text, int style) {
  const bool question = (style & BOX_BUTTONS_MASK) == BOX_YES_NO_CANCEL;
  const SDL_MessageBoxButtonData question_buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, ANSWER_YES, "Yes"},
      {0, ANSWER_NO, "No"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_CANCEL, "Cancel"},
  };
  const SDL_MessageBoxButtonData ok_button[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_OK,
       "OK"},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  if ((style & BOX_ICON_MASK) == BOX_ICON_INFORMATION) box.flags |= SDL_MESSAGEBOX_INFORMATION;
  box.window = screen_ != nullptr ? screen_->window : nullptr;
  box.title = title.c_str();
  box.message = text.c_str();
  box.numbuttons = question ? 3 : 1;
  box.buttons = question ? question_buttons : ok_button;

  const auto show = [&box, &title, &text] {
    int pressed = -1;  // a box closed without a button
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
      // No box can be shown (no dialog font, say): the words go to stderr and the default
      // button answers, as if the player had pressed Return.
      std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
      pressed = ANSWER_YES;
    }
    return pressed;
  };
  // SDL draws an X11 box from a forked copy of the game that would inherit the stop handlers
  // and outlive a stop signal; shown this way, a signal ends the box and answers Cancel.
  const int answer = ask_unless_stopped(show, ANSWER_CANCEL);
  if (!question) return ANSWER_OK;
  return answer == ANSWER_YES || answer == ANSWER_NO ? answer : ANSWER_CANCEL;
}

}  // namespace runtime
