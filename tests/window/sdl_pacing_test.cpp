// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Frame pacing on a made-up clock of 1000 ticks per second: each hold ends only when more than
// 1/(fps+1) s has passed since the end of the previous one.
#include "runtime/sdl_pacing.h"

#include <gtest/gtest.h>

namespace runtime {
namespace {

constexpr uint64_t TICKS_PER_SECOND = 1000;

TEST(FramePacer, FirstHoldNeverWaits) {
  FramePacer pacer(TICKS_PER_SECOND);
  pacer.set_frame_rate(60);
  EXPECT_EQ(pacer.ticks_left(12345), 0u);
}

TEST(FramePacer, WaitsUntilMoreThanAPeriodHasPassed) {
  FramePacer pacer(TICKS_PER_SECOND);
  pacer.set_frame_rate(60);  // period 1000 / 61 = 16 ticks
  pacer.end_hold(1000);
  struct Case {
    uint64_t now;
    uint64_t left;
  };
  const Case cases[] = {{1000, 17}, {1005, 12}, {1015, 2}, {1016, 1}, {1017, 0}, {1100, 0}};
  for (const Case& c : cases) EXPECT_EQ(pacer.ticks_left(c.now), c.left) << "at " << c.now;
}

TEST(FramePacer, PeriodCountsFromTheEndOfTheLastHold) {
  FramePacer pacer(TICKS_PER_SECOND);
  pacer.set_frame_rate(60);
  pacer.end_hold(1000);
  pacer.end_hold(1040);  // a slow frame: the next one is not hurried to catch up
  EXPECT_EQ(pacer.ticks_left(1041), 16u);
  EXPECT_EQ(pacer.ticks_left(1057), 0u);
}

TEST(FramePacer, ZeroRateNeverHolds) {
  FramePacer pacer(TICKS_PER_SECOND);
  pacer.set_frame_rate(0);
  pacer.end_hold(1000);
  EXPECT_EQ(pacer.ticks_left(1000), 0u);
}

TEST(FramePacer, CounterWrapStillMeasuresTheGap) {
  FramePacer pacer(TICKS_PER_SECOND);
  pacer.set_frame_rate(60);
  pacer.end_hold(UINT64_MAX - 4);
  EXPECT_EQ(pacer.ticks_left(UINT64_MAX), 13u);  // 4 ticks passed
  EXPECT_EQ(pacer.ticks_left(11), 1u);           // 16 ticks passed: not yet more than a period
  EXPECT_EQ(pacer.ticks_left(12), 0u);
}

}  // namespace
}  // namespace runtime
