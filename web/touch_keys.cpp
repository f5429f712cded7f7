// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

#include "web/touch_keys.h"

namespace web {

// Builds the whole set afresh from the mask, so a cleared bit leaves its key up; a mask of 9 (1 +
// 8) holds W and D together.
runtime::KeySet keys_from_touch(int held) {
  runtime::KeySet keys;
  keys[runtime::SCAN_W] = (held & TOUCH_UP) != 0;
  keys[runtime::SCAN_A] = (held & TOUCH_LEFT) != 0;
  keys[runtime::SCAN_S] = (held & TOUCH_DOWN) != 0;
  keys[runtime::SCAN_D] = (held & TOUCH_RIGHT) != 0;
  keys[runtime::SCAN_SPACE] = (held & TOUCH_FIRE) != 0;
  keys[runtime::SCAN_E] = (held & TOUCH_BOMB) != 0;
  keys[runtime::SCAN_ENTER] = (held & TOUCH_PLAY_AGAIN) != 0;
  return keys;
}

}  // namespace web
