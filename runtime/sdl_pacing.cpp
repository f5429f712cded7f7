// The pacing period and the time left to wait, in performance-counter ticks.
#include "runtime/sdl_pacing.h"

namespace runtime {

void FramePacer::set_frame_rate(int fps) {
  period_ = fps > 0 ? ticks_per_second_ / (static_cast<uint64_t>(fps) + 1) : 0;
}

uint64_t FramePacer::ticks_left(uint64_t now) const {
  if (period_ == 0 || !started_) return 0;
  const uint64_t elapsed = now - last_end_;
  return elapsed > period_ ? 0 : period_ - elapsed + 1;  // "more than" a period
}

}  // namespace runtime
