// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The page's touch controls as the keyboard the game knows: the stick holds W, A, S or D (two
// of them on a diagonal), Fire holds Space, Bomb holds E and Play again holds Enter. The page
// hands over which are held as one bit mask; the runtime reads them beside the real keyboard and
// the pad, so a recording shows the keys the rules saw, whichever hand pressed them (Enter, the
// play session's, it never shows).
#pragma once

#include "runtime/runtime.h"

namespace web {

// The bits of the page's mask (touch.js names them alike).
constexpr int TOUCH_UP = 1;
constexpr int TOUCH_LEFT = 2;
constexpr int TOUCH_DOWN = 4;
constexpr int TOUCH_RIGHT = 8;
constexpr int TOUCH_FIRE = 16;
constexpr int TOUCH_BOMB = 32;
constexpr int TOUCH_PLAY_AGAIN = 64;

// The keys a mask holds; bits beyond these are ignored.
runtime::KeySet keys_from_touch(int held);

}  // namespace web
