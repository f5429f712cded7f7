// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// random_between: bounds, the reversed range, and exact replay from a seed.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "runtime/headless_runtime.h"

namespace {

using runtime::HeadlessRuntime;

TEST(RandomBetween, StaysWithinBothBoundsAndReachesThem) {
  HeadlessRuntime rt;
  rt.set_seed(1);
  bool saw_min = false, saw_max = false;
  // With eight possible values, 2000 draws miss a given bound with a chance of (7/8)^2000, and the
  // fixed seed makes the outcome repeatable.
  for (int i = 0; i < 2000; ++i) {
    const int v = rt.random_between(-3, 4);
    ASSERT_GE(v, -3);
    ASSERT_LE(v, 4);
    saw_min |= v == -3;
    saw_max |= v == 4;
  }
  EXPECT_TRUE(saw_min);
  EXPECT_TRUE(saw_max);
}

TEST(RandomBetween, FollowsTheSeededGeneratorOneDrawPerCall) {
  HeadlessRuntime rt;
  rt.set_seed(12345);
  std::mt19937 reference(12345);
  struct Case {
    int min, max;
  };
  for (const Case c : {Case{0, 10}, Case{5, 5}, Case{-100, 100}, Case{10, 0}, Case{0, 799},
                       Case{INT_MIN, INT_MAX}, Case{INT_MAX, INT_MIN}, Case{-1, 0}}) {
    // One reference draw per case, even for 5..5 and the reversed ranges, which give max. A call
    // that drew no number or two would put the later cases out of step.
    const uint32_t draw = reference();
    // The span needs 64 bits: INT_MIN..INT_MAX holds 2^32 values.
    const int expected =
        c.min <= c.max
            ? static_cast<int>(c.min + static_cast<int64_t>(draw % (int64_t{c.max} - c.min + 1)))
            : c.max;
    EXPECT_EQ(rt.random_between(c.min, c.max), expected) << c.min << ".." << c.max;
  }
}

TEST(RandomBetween, SameSeedSameSequence) {
  HeadlessRuntime a, b;
  a.set_seed(99);
  b.set_seed(99);
  // The calls alternate, so a generator shared by the two runtimes would fail here.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.random_between(0, 1000), b.random_between(0, 1000));
}

}  // namespace
