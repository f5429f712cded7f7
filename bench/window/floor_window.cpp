// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The floor of the first picture: the least an SDL2 program does to show one. It opens an
// 800 x 576 window (or, with --desktop-fullscreen, the desktop's full screen), fills the window's
// own surface with one colour, sends it, and waits to be ended. Run by first_picture_bench.sh.
// usage: floor_window TITLE [--desktop-fullscreen]
#include <SDL2/SDL.h>

#include <cstring>

namespace {

constexpr int WINDOW_W = 800;
constexpr int WINDOW_H = 576;
constexpr Uint8 FILL_R = 0x40, FILL_G = 0x60, FILL_B = 0x80;  // not black: the probe sees it

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    SDL_Log("usage: floor_window TITLE [--desktop-fullscreen]");
    return 2;
  }
  const bool desktop = argc > 2 && std::strcmp(argv[2], "--desktop-fullscreen") == 0;
  // The window's own X11 pixels, not a texture drawn through OpenGL: the quickest way there is.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    SDL_Log("floor_window: %s", SDL_GetError());
    return 1;
  }
  SDL_Rect area{SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, WINDOW_W, WINDOW_H};
  Uint32 flags = 0;
  if (desktop) {
    SDL_GetDisplayBounds(0, &area);
    flags = SDL_WINDOW_FULLSCREEN_DESKTOP;
  }
  SDL_Window* window = SDL_CreateWindow(argv[1], area.x, area.y, area.w, area.h, flags);
  SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) {
    SDL_Log("floor_window: %s", SDL_GetError());
    return 1;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, FILL_R, FILL_G, FILL_B));
  SDL_UpdateWindowSurface(window);
  SDL_Event event;
  while (SDL_WaitEvent(&event) != 0 && event.type != SDL_QUIT) {
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
