// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The browser's pacing: the page's animation frames come at the display's rate, whatever it is,
// and the game takes one pass per 1/60 s of their clock. A frame that arrives late runs the
// passes it owes, up to a few; time lost beyond that (a hidden tab, a stalled machine) is
// skipped, not caught up in a burst.
#pragma once

#include <cstdint>

namespace web {

constexpr double PASSES_PER_SECOND = 60.0;
constexpr double PASS_PERIOD_MS = 1000.0 / PASSES_PER_SECOND;
constexpr int MAX_PASSES_PER_FRAME = 4;

class PassClock {
 public:
  // The passes to run for an animation frame at `now_ms` (the page's clock, never going back).
  int passes_due(double now_ms);

 private:
  // The pass boundaries lie half a period off the first frame's time, so a 60 Hz display's
  // frames, late or early by anything less than half a period, fall one per pass.
  double origin_ms_ = 0.0;
  bool started_ = false;
  uint64_t counted_ = 0;  // passes handed out since the first frame
};

}  // namespace web
