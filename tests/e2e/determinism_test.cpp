// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Determinism: a seeded replay of the real level always ends in the same state. The golden hash
// changes only when a rule, the level or the dump format changes on purpose; the commit that
// changes it says why.
#include <gtest/gtest.h>

#include <cstdint>

#include "e2e/e2e_support.h"

namespace {

// The real level, a pilot weaving, firing, charging and bombing, 3000 passes.
const char PILOT[] =
    "1 D\n40 D SPACE\n41 D\n90 S SPACE\n91 S\n140 SPACE\n141\n200 W SPACE\n201 W\n"
    "260 SPACE\n300 E\n301\n360 A SPACE\n361 A\n420 SPACE\n421\n480 S SPACE\n481 S\n"
    "540 SPACE\n600 W\n660 SPACE\n661 D\n720 SPACE E\n721\n800 SPACE\n801\n900 S SPACE\n901\n"
    "1000 W SPACE\n1001 W\n1100 SPACE\n1101\n1200 D SPACE\n1201 A\n1300 SPACE\n1301\n"
    "1400 S SPACE\n1401 S\n1500 SPACE\n1501\n1600 W SPACE\n1601\n1700 SPACE E\n1701\n"
    "1800 SPACE\n1801 D\n1900 SPACE\n1901 A\n2000 SPACE\n2001\n2200 S SPACE\n2201\n"
    "2400 W SPACE\n2401\n2600 SPACE\n2601\n2800 SPACE\n2801\n";

constexpr uint64_t GOLDEN_STATE_HASH = 9448667962762123884ull;

uint64_t fnv1a(const std::string& text) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

e2e::GameRun replay() {
  return e2e::run_game({.args = {"--frames", "3000", "--seed", "20221"},
                        .input_script = PILOT,
                        .trace = false,
                        .dump = true});
}

TEST(Determinism, SeededReplayOfTheRealLevelEndsInTheGoldenState) {
  const auto first = replay();
  const auto second = replay();
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const std::string state = e2e::read_file(first.dir + "/dump.json");
  EXPECT_EQ(state, e2e::read_file(second.dir + "/dump.json"));
  EXPECT_EQ(fnv1a(state), GOLDEN_STATE_HASH) << "state hash " << fnv1a(state);
}

}  // namespace
