// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// A part of the picture copied into a larger pixel buffer (a window's own surface) with every
// pixel a factor x factor block: the screen's share of presenting when the picture goes
// straight to the window.
#pragma once

#include <cstdint>

#include "runtime/changed_rects.h"
#include "runtime/runtime.h"

namespace runtime {

// Where the copies go: 32-bit pixels, `pitch` pixels from one row to the next; the picture's
// corner lands on (x, y), and the whole scaled picture fits inside.
struct ScaledTarget {
  uint32_t* pixels = nullptr;
  int pitch = 0;
  int x = 0, y = 0;
  int factor = 1;
};

// Copies `part` of `picture` (inside it) to the target, scaled; the copy's place on the target.
PixelRect copy_scaled(const Picture& picture, const PixelRect& part, const ScaledTarget& target);

}  // namespace runtime
