// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

#include "web/pass_clock.h"

#include <cmath>

namespace web {

int PassClock::passes_due(double now_ms) {
  if (!started_) {
    // The first frame has half a period elapsed, so it owes floor(0.5) + 1 = 1 pass.
    origin_ms_ = now_ms - PASS_PERIOD_MS / 2;
    started_ = true;
  }
  const double elapsed = now_ms - origin_ms_;
  if (elapsed < 0) return 0;
  const auto owed_in_all = static_cast<uint64_t>(std::floor(elapsed / PASS_PERIOD_MS)) + 1;
  if (owed_in_all <= counted_) return 0;
  uint64_t owed = owed_in_all - counted_;
  if (owed > MAX_PASSES_PER_FRAME) {
    // Moving the origin forgets the surplus for good: with 10 owed, it advances 6 periods and 4
    // passes run.
    origin_ms_ += static_cast<double>(owed - MAX_PASSES_PER_FRAME) * PASS_PERIOD_MS;
    owed = MAX_PASSES_PER_FRAME;
  }
  counted_ += owed;
  return static_cast<int>(owed);
}

}  // namespace web
