// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The pacing period and the time left to wait, in performance-counter ticks.
#include "runtime/sdl_pacing.h"

#include <errno.h>
#include <time.h>

namespace runtime {

uint64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * NANOSECONDS_PER_SECOND +
         static_cast<uint64_t>(now.tv_nsec);
}

void sleep_until_ns(uint64_t deadline) {
  timespec until{};
  until.tv_sec = static_cast<time_t>(deadline / NANOSECONDS_PER_SECOND);
  until.tv_nsec = static_cast<long>(deadline % NANOSECONDS_PER_SECOND);
  // An absolute deadline: a signal that cuts the sleep short does not lengthen the frame.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

void FramePacer::set_frame_rate(int fps) {
  period_ = fps > 0 ? ticks_per_second_ / (static_cast<uint64_t>(fps) + 1) : 0;
}

uint64_t FramePacer::ticks_left(uint64_t now) const {
  if (period_ == 0 || !started_) return 0;
  const uint64_t elapsed = now - last_end_;
  return elapsed > period_ ? 0 : period_ - elapsed + 1;  // "more than" a period
}

}  // namespace runtime
