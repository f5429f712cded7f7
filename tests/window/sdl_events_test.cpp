// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Window events reach the game as codes: a close request (close box or quit) as
// EVENT_CLOSE_WINDOW, anything else as some other non-zero code.
#include <gtest/gtest.h>

#include "runtime/sdl_runtime.h"

namespace runtime {
namespace {

SDL_Event window_event_of(Uint8 what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  return event;
}

TEST(SdlEvents, CloseBoxIsACloseRequest) {
  EXPECT_EQ(event_code(window_event_of(SDL_WINDOWEVENT_CLOSE)), EVENT_CLOSE_WINDOW);
}

TEST(SdlEvents, QuitIsACloseRequest) {
  SDL_Event event{};
  event.type = SDL_QUIT;
  EXPECT_EQ(event_code(event), EVENT_CLOSE_WINDOW);
}

TEST(SdlEvents, OtherEventsHaveOtherNonZeroCodes) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  const SDL_Event others[] = {window_event_of(SDL_WINDOWEVENT_EXPOSED),
                              window_event_of(SDL_WINDOWEVENT_MINIMIZED),
                              window_event_of(SDL_WINDOWEVENT_FOCUS_LOST), key};
  for (const SDL_Event& event : others) {
    EXPECT_NE(event_code(event), 0);
    EXPECT_NE(event_code(event), EVENT_CLOSE_WINDOW);
  }
}

}  // namespace
}  // namespace runtime
