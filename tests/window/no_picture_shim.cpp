// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Loaded into the game with LD_PRELOAD: SDL's renderer or streaming texture cannot be made, as
// NO_PICTURE=renderer or NO_PICTURE=texture asks. Everything else is SDL's own.
#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace {

bool broken(const char* part) {
  const char* asked = std::getenv("NO_PICTURE");
  return asked != nullptr && std::strcmp(asked, part) == 0;
}

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
  if (broken("renderer")) {
    SDL_SetError("no renderer in this test");
    return nullptr;
  }
  using Create = SDL_Renderer* (*)(SDL_Window*, int, Uint32);
  return real<Create>("SDL_CreateRenderer")(window, index, flags);
}

extern "C" SDL_Texture* SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w,
                                          int h) {
  if (broken("texture")) {
    SDL_SetError("no texture in this test");
    return nullptr;
  }
  using Create = SDL_Texture* (*)(SDL_Renderer*, Uint32, int, int, int);
  return real<Create>("SDL_CreateTexture")(renderer, format, access, w, h);
}
