// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The keyboard as the game knows it: SDL's key state turned into PC set-1 scan codes (extended
// keys as 128 + their second byte, so every key fits the 256 codes of a snapshot).
#pragma once

#include <SDL2/SDL_scancode.h>

#include "runtime/runtime.h"

namespace runtime {

constexpr int SCAN_NONE = 0;  // an SDL key the game's keyboard has no code for

// The set-1 scan code of an SDL key, or SCAN_NONE.
int set1_scan_code(SDL_Scancode key);

// The snapshot for an SDL key state array of `count` entries (SDL_GetKeyboardState).
KeySet keys_from_sdl_state(const Uint8* state, int count);

}  // namespace runtime
