// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Frame pacing for the SDL backend: after each presentation the loop is held until more than
// 1/(fps+1) s has passed since the end of the previous hold. The period is a little shorter
// than a frame, so a presentation already held by the retrace is never held again.
#pragma once

#include <cstdint>

namespace runtime {

constexpr uint64_t NANOSECONDS_PER_SECOND = 1000000000;

// The monotonic clock in nanoseconds: the clock the SDL backend paces by.
uint64_t monotonic_ns();
// Sleeps until the monotonic clock reads at least `deadline` (never wakes before it).
void sleep_until_ns(uint64_t deadline);

class FramePacer {
 public:
  explicit FramePacer(uint64_t ticks_per_second) : ticks_per_second_(ticks_per_second) {}

  // A rate of 0 or less never holds.
  void set_frame_rate(int fps);
  // Ticks still to wait at `now` before the hold may end; 0 once more than a period has passed
  // since the last hold ended, and always 0 before the first one.
  uint64_t ticks_left(uint64_t now) const;
  // The hold ended at `now`: the next period counts from here.
  void end_hold(uint64_t now) {
    last_end_ = now;
    started_ = true;
  }

 private:
  uint64_t ticks_per_second_;
  uint64_t period_ = 0;  // ticks; 0 = no pacing
  uint64_t last_end_ = 0;
  bool started_ = false;
};

}  // namespace runtime
