// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The page's pacing: one pass per 1/60 s of the animation frames' clock, whatever the display's
// rate, a few at most per frame, and a stall skipped rather than caught up.
#include "web/pass_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using web::MAX_PASSES_PER_FRAME;
using web::PASS_PERIOD_MS;
using web::PassClock;

// The passes handed out for frames at these times.
std::vector<int> passes_at(const std::vector<double>& times) {
  PassClock clock;
  std::vector<int> passes;
  for (double t : times) passes.push_back(clock.passes_due(t));
  return passes;
}

// `count` frames every `period` ms from `start`, each moved by the next of `jitter` in turn.
std::vector<double> frames(int count, double period, double start = 1000.0,
                           const std::vector<double>& jitter = {0.0}) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) times.push_back(start + i * period + jitter[i % jitter.size()]);
  return times;
}

int total(const std::vector<int>& passes) {
  int sum = 0;
  for (int p : passes) sum += p;
  return sum;
}

struct DisplayCase {
  const char* name;
  double frame_period_ms;
  std::vector<double> jitter_ms;
  std::vector<int> first_passes;  // for the first frames
};

TEST(PassClock, EveryDisplayRateGivesSixtyPassesASecond) {
  const std::vector<DisplayCase> cases = {
      {"60 Hz, on time", PASS_PERIOD_MS, {0.0}, {1, 1, 1, 1, 1, 1}},
      {"60 Hz, frames late or early by up to 8 ms", PASS_PERIOD_MS, {0.0, 7.9, -7.9, 3.0, -8.0},
       {1, 1, 1, 1, 1, 1}},
      {"144 Hz", 1000.0 / 144, {0.0}, {1, 0, 1, 0, 1, 0}},
      {"30 Hz", PASS_PERIOD_MS * 2, {0.0}, {1, 2, 2, 2, 2, 2}},
      {"75 Hz", 1000.0 / 75, {0.0}, {1, 1, 1, 0, 1, 1}},
  };
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int frames_per_ten_seconds = static_cast<int>(10000.0 / c.frame_period_ms + 0.5);
    const std::vector<int> passes =
        passes_at(frames(frames_per_ten_seconds, c.frame_period_ms, 1000.0, c.jitter_ms));
    EXPECT_EQ(std::vector<int>(passes.begin(), passes.begin() + c.first_passes.size()),
              c.first_passes);
    EXPECT_NEAR(total(passes), 600, 1);
  }
}

TEST(PassClock, AStallIsSkippedNotCaughtUp) {
  PassClock clock;
  EXPECT_EQ(clock.passes_due(0.0), 1);
  EXPECT_EQ(clock.passes_due(PASS_PERIOD_MS), 1);
  // A hidden tab: no frame for five seconds, then a few passes only.
  const double back = PASS_PERIOD_MS + 5000.0;
  EXPECT_EQ(clock.passes_due(back), MAX_PASSES_PER_FRAME);
  // From there one pass per frame again, not the 300 owed.
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(clock.passes_due(back + i * PASS_PERIOD_MS), 1) << i;
}

TEST(PassClock, TwoFramesAtOneTimeRunItsPassOnce) {
  PassClock clock;
  EXPECT_EQ(clock.passes_due(500.0), 1);
  EXPECT_EQ(clock.passes_due(500.0), 0);
  EXPECT_EQ(clock.passes_due(500.0 + PASS_PERIOD_MS), 1);
}

}  // namespace
